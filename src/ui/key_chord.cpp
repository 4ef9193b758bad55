#include "ui/key_chord.h"

namespace qv {

bool key_matches(const KeyChord& chord, uint32_t keyval, uint32_t state)
{
    if (chord.letter < 'a' || chord.letter > 'z')
        return false;
    // GDK's key values of Latin letters are their character codes.
    const uint32_t lower = static_cast<uint32_t>(chord.letter);
    const uint32_t upper = lower - 'a' + 'A';
    if (keyval != lower && keyval != upper)
        return false;
    if ((state & chord.all_of) != chord.all_of)
        return false;
    return chord.any_of == 0 || (state & chord.any_of) != 0;
}

}  // namespace qv
