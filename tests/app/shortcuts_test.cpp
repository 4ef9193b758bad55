/*
 * Checks the two keyboard-shortcut predicates against a table of keys and modifier masks. Auto
 * flash answers only to f or F with Control plus Mod1 or Mod4. Console answers to s or S with
 * Control, and an added Mod1 still counts.
 */
#include <gtest/gtest.h>

#include "app/shortcuts.h"

namespace qv {
namespace {

TEST(Shortcuts, WatchedFolderAndConsoleKeys)
{
    const uint32_t C = KEY_MASK_CONTROL, A = KEY_MASK_MOD1, M4 = KEY_MASK_MOD4;
    struct Case {
        uint32_t key, state;
        bool flash, console;
    };
    // Each row gives a key, a mask, and what both predicates must return; 'x' with Control+Mod1
    // matches neither.
    const Case cases[] = {
        {'f', C | A, true, false}, {'F', C | A, true, false},  {'f', C | M4, true, false},
        {'f', C, false, false},                             // Control alone is not enough
        {'f', A, false, false},    {'f', 0, false, false},  // F alone does nothing
        {'s', C, false, true},     {'S', C, false, true},      {'s', C | A, false, true},
        {'s', 0, false, false},    {'x', C | A, false, false},
    };
    for (const Case& c : cases) {
        // A failure message shows the key as a character and the mask as a number.
        EXPECT_EQ(is_auto_flash_key(c.key, c.state), c.flash) << char(c.key) << " " << c.state;
        EXPECT_EQ(is_console_key(c.key, c.state), c.console) << char(c.key) << " " << c.state;
    }
}

}  // namespace
}  // namespace qv
