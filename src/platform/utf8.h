// UTF-8 text: validation, counting and cutting at character boundaries.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The number of bytes of the UTF-8 sequence starting at text[at], 0 when
// no valid sequence starts there (stray continuation byte, overlong form,
// surrogate, beyond U+10FFFF, or cut short).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// Every byte belongs to a valid sequence.
bool valid_utf8(std::string_view text);

// The number of characters of a UTF-8 text: the bytes that are not
// continuation bytes (10xxxxxx). Entry buffers are sized with it.
std::size_t utf8_char_count(std::string_view text);

// `text` cut at its first NUL and then to at most max_bytes bytes, never in
// the middle of a UTF-8 character.
std::string cut_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace qv
