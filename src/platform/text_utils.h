// Small text helpers shared by the windows; none of them needs a display.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The number of characters of a UTF-8 text: the bytes that are not
// continuation bytes (10xxxxxx). Entry buffers are sized with it.
std::size_t utf8_char_count(std::string_view text);

// True when every character is "0"-"9"; true for the empty text.
bool all_digits(std::string_view text);

}  // namespace qv
