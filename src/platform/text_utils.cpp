/*
 * Tests whether a text holds only ASCII decimal digits.
 */
#include "platform/text_utils.h"

namespace qv {

bool all_digits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace qv
