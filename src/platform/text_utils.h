// Small text helpers shared by the windows; none of them needs a display.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace qv {

// True when every character is "0"-"9"; true for the empty text.
bool all_digits(std::string_view text);

}  // namespace qv
