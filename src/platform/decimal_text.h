// Reading a text as a decimal number the way the settings controls do:
// optional leading white space and sign, then the digits up to the first
// other character; 0 when there are none. Values beyond the 64-bit range
// saturate instead of overflowing.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

int64_t read_decimal(std::string_view text);

// Reads one decimal number from the start of `text` the way "%f" does
// (leading white space, optional sign, digits with one decimal separator,
// optional exponent), where the separator may be "." or "," whatever the
// locale says: installers type either. The rest of the text is ignored
// ("12a" reads 12). Returns true and sets `value` when a number was read;
// false, leaving `value` alone, for a text without one ("", "abc", ",",
// "-") and for a number that double cannot hold (1e999), which no caller
// could use. "inf", "nan" and hexadecimal forms are not numbers here.
bool parse_decimal(std::string_view text, double& value);

// A text of decimal digits alone (1 to 10 of them, nothing else) whose
// value fits in 32 bits, such as a unit's serial number; nothing otherwise.
std::optional<uint32_t> parse_uint32_digits(std::string_view text);

}  // namespace qv
