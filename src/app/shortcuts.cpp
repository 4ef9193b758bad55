/*
 * Matches a keyval and modifier state against the two window shortcuts, accepting either letter
 * case.
 */
#include "app/shortcuts.h"

namespace qv {

namespace {
constexpr uint32_t KEY_F_UPPER = 'F', KEY_F_LOWER = 'f';  // GDK keyvals of Latin letters
constexpr uint32_t KEY_S_UPPER = 'S', KEY_S_LOWER = 's';
}  // namespace

bool is_auto_flash_key(uint32_t keyval, uint32_t state)
{
    // Control+Alt is state 0x0C, which passes both mask tests.
    return (state & KEY_MASK_CONTROL) && (state & KEY_MASK_MOD1_TO_MOD4) &&
           (keyval == KEY_F_UPPER || keyval == KEY_F_LOWER);
}

bool is_console_key(uint32_t keyval, uint32_t state)
{
    return (state & KEY_MASK_CONTROL) && (keyval == KEY_S_UPPER || keyval == KEY_S_LOWER);
}

}  // namespace qv
