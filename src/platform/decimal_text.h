// Reading a text as a decimal number the way the settings controls do:
// optional leading white space and sign, then the digits up to the first
// other character; 0 when there are none. Values beyond the 64-bit range
// saturate instead of overflowing.
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

int64_t read_decimal(std::string_view text);

}  // namespace qv
