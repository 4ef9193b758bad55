#include <gtest/gtest.h>

#include "ui/key_chord.h"

namespace qv {
namespace {

// The program's two chords: Control with one of Mod1 to Mod4 and F (the
// watched folder), Control and S (the console).
TEST(KeyChord, MatchesItsLetterInEitherCaseWithItsModifiers)
{
    const KeyChord folder{'f', KEY_MASK_CONTROL, KEY_MASK_MOD1_TO_MOD4};
    const KeyChord console{'s', KEY_MASK_CONTROL};
    const uint32_t C = KEY_MASK_CONTROL, A = KEY_MASK_MOD1, M4 = KEY_MASK_MOD4;
    struct Case {
        uint32_t key, state;
        bool folder, console;
    };
    const Case cases[] = {
        {'f', C | A, true, false}, {'F', C | A, true, false},  {'f', C | M4, true, false},
        {'f', C, false, false},                             // Control alone is not enough
        {'f', A, false, false},    {'f', 0, false, false},  // F alone does nothing
        {'s', C, false, true},     {'S', C, false, true},      {'s', C | A, false, true},
        {'s', 0, false, false},    {'x', C | A, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_matches(folder, c.key, c.state), c.folder) << char(c.key) << " " << c.state;
        EXPECT_EQ(key_matches(console, c.key, c.state), c.console) << char(c.key) << " " << c.state;
    }
}

TEST(KeyChord, WithoutALetterNothingMatches)
{
    EXPECT_FALSE(key_matches(KeyChord{}, 0, 0));
    EXPECT_FALSE(key_matches(KeyChord{'1', 0}, '1', 0));
}

}  // namespace
}  // namespace qv
