// A key of the main window as a feature declares it: a Latin letter with
// the modifiers it needs. GDK modifier bits are plain numbers here so the
// matching is testable without a display.
#pragma once
#include <cstdint>

namespace qv {

constexpr uint32_t KEY_MASK_CONTROL = 1u << 2;  // GDK_CONTROL_MASK
constexpr uint32_t KEY_MASK_MOD1 = 1u << 3;     // Alt
constexpr uint32_t KEY_MASK_MOD4 = 1u << 6;

struct KeyChord {
    // The lower-case letter; its capital matches too.
    char letter = 0;
    // Every one of these modifiers must be held...
    uint32_t all_of = 0;
    // ...and, unless 0, at least one of these. Other modifiers do not matter.
    uint32_t any_of = 0;
};

// `state` holds the modifiers held, the lock modifiers (Caps Lock, Num
// Lock, Scroll Lock) already taken off: a lock that is on is no key held.
bool key_matches(const KeyChord& chord, uint32_t keyval, uint32_t state);

}  // namespace qv
