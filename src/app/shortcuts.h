// The main window's keyboard shortcuts. GDK modifier bits are passed in
// as plain numbers so the matching is testable without a display.
#pragma once
#include <cstdint>

namespace qv {

constexpr uint32_t KEY_MASK_CONTROL = 1u << 2;  // GDK_CONTROL_MASK
constexpr uint32_t KEY_MASK_MOD1 = 1u << 3;     // Alt
constexpr uint32_t KEY_MASK_MOD4 = 1u << 6;
constexpr uint32_t KEY_MASK_MOD1_TO_MOD4 = 0xFu << 3;

// Control together with one of Mod1 to Mod4 and "f" or "F": choose the
// watched folder.
bool is_auto_flash_key(uint32_t keyval, uint32_t state);
// Control and "s" or "S": open the console.
bool is_console_key(uint32_t keyval, uint32_t state);

}  // namespace qv
