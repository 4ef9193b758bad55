#include <gtest/gtest.h>

#include "ui/key_chord.h"

namespace qv {
namespace {

// The program's two chords: Control, Alt and F (the watched folder),
// Control and S (the console); and a chord that takes either of two
// modifiers beside Control.
TEST(KeyChord, MatchesItsLetterInEitherCaseWithItsModifiers)
{
    const uint32_t C = KEY_MASK_CONTROL, A = KEY_MASK_MOD1, M4 = KEY_MASK_MOD4;
    const KeyChord folder{'f', C | A};
    const KeyChord console{'s', C};
    const KeyChord either{'e', C, A | M4};
    struct Case {
        uint32_t key, state;
        bool folder, console, either;
    };
    const Case cases[] = {
        {'f', C | A, true, false, false},   {'F', C | A, true, false, false},
        {'f', C | M4, false, false, false},  // Alt is the one asked for
        {'f', C, false, false, false},       // Control alone is not enough
        {'f', A, false, false, false},      {'f', 0, false, false, false},  // F alone does nothing
        {'s', C, false, true, false},       {'S', C, false, true, false},
        {'s', C | A, false, true, false},   {'s', 0, false, false, false},
        {'x', C | A, false, false, false},  {'e', C | A, false, false, true},
        {'E', C | M4, false, false, true},  {'e', C, false, false, false},
        {'e', A | M4, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_matches(folder, c.key, c.state), c.folder) << char(c.key) << " " << c.state;
        EXPECT_EQ(key_matches(console, c.key, c.state), c.console) << char(c.key) << " " << c.state;
        EXPECT_EQ(key_matches(either, c.key, c.state), c.either) << char(c.key) << " " << c.state;
    }
}

TEST(KeyChord, WithoutALetterNothingMatches)
{
    EXPECT_FALSE(key_matches(KeyChord{}, 0, 0));
    EXPECT_FALSE(key_matches(KeyChord{'1', 0}, '1', 0));
}

}  // namespace
}  // namespace qv
