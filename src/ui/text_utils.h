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

// Reads one decimal number from the start of `text` the way "%f" does
// (leading white space, optional sign, digits with one decimal separator,
// optional exponent), where the separator may be "." or "," whatever the
// locale says: users type either. The rest of the text is ignored ("12a"
// reads 12). Returns true and sets `value` when a number was read; false,
// leaving `value` alone, for a text without one ("", "abc", ",", "-") and
// for a number that double cannot hold (1e999, 1e-999), which no caller
// could use.
// "inf", "nan" and hexadecimal forms are not numbers here.
bool parse_decimal(std::string_view text, double& value);

// `format` filled with `arg` as a printf format with one "%s" would be, but
// safe for translated formats: "%s" is replaced only when it is the one and
// only conversion of the format (besides "%%", which becomes "%"). Any
// other format, one without a conversion included, is returned unchanged,
// so a translation that lacks or adds conversions never reads missing
// arguments.
std::string format_with_text(std::string_view format, std::string_view arg);

}  // namespace qv
