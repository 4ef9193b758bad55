// Hexadecimal digits: the link's frames and the device-server protocol.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Which digits a reader takes: the unit sends upper case only (lower case
// in a frame is line noise); the device-server protocol takes either.
enum class HexCase { Upper, Any };

// The value of one hex digit, -1 when `c` is none.
int hex_value(char c, HexCase accepted);

// Appends two upper-case digits.
void append_hex(std::string& text, uint8_t byte);
// Appends four upper-case digits.
void append_hex16(std::string& text, uint16_t value);
// Appends eight upper-case digits.
void append_hex32(std::string& text, uint32_t value);

// Two upper-case digits per byte.
std::string hex_text(const uint8_t* data, std::size_t length);

// Two digits per byte back to the bytes, into `out` (emptied first); false
// for an odd length or a character that is not an `accepted` digit.
bool read_hex_bytes(std::string_view text, std::vector<uint8_t>& out, HexCase accepted);

}  // namespace qv
