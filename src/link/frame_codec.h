// Link frame codec, free of I/O.
//
// Frame layout (ASCII text):
//   "!"  1 start character
//   LEN  2 hex digits: payload length + 1
//   CMD  2 hex digits: command byte
//   ...  2 hex digits per payload byte
//   CHK  2 hex digits: sum of (b + 0x55) over LEN, CMD and payload, mod 256
//   "#"  1 end character
// Hex digits are upper case; the decoder accepts upper case only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

constexpr size_t MAX_SEND_PAYLOAD = 125;  // text + NUL must fit 260 bytes
constexpr size_t MAX_RECV_PAYLOAD = 254;  // the length byte is 8 bits wide

uint8_t frame_checksum(uint8_t length, uint8_t command, const uint8_t* payload, size_t count);

// The frame text; empty when the payload is longer than MAX_SEND_PAYLOAD.
std::string encode_frame(uint8_t command, const uint8_t* payload, size_t length);

enum class DecodeStatus { Frame, Bad };

struct DecodedFrame {
    std::vector<uint8_t> bytes;  // length, command, payload..., checksum
    size_t consumed = 0;         // characters up to and including "#" (all when none)
};

// Decode the frame at the start of text (text[0] must be "!").
DecodeStatus decode_frame(std::string_view text, DecodedFrame& out);

}  // namespace qv
