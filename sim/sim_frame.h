// The link frame as the alarm unit speaks it. The simulated unit has its own
// encoder and decoder on purpose: the program's codec is then checked against
// an independent reading of the wire format instead of against itself.
//
// Frame layout (ASCII text):
//   "!"  start
//   LEN  2 hex digits: payload length + 1
//   CMD  2 hex digits: command byte
//   ...  2 hex digits per payload byte
//   CHK  2 hex digits: sum of (b + 0x55) over LEN, CMD and payload, mod 256
//   "#"  end
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The length byte is 8 bits wide and counts the command too.
constexpr size_t SIM_MAX_PAYLOAD = 254;

struct SimFrame {
    uint8_t command = 0;
    std::vector<uint8_t> payload;
};

uint8_t sim_checksum(const uint8_t* bytes, size_t count);

// The frame text; empty when the payload is longer than SIM_MAX_PAYLOAD.
// length_delta is added to the length byte and checksum_delta to the
// checksum, so faults can produce frames that fail one test only (the
// checksum is computed over the altered length byte).
std::string sim_encode_frame(uint8_t command, const std::vector<uint8_t>& payload,
                             int length_delta = 0, int checksum_delta = 0);

// Decode one whole frame: "!" pairs of upper-case hex digits "#". Text after
// the "#" is ignored. False when the text is not a valid frame (missing start
// or end, odd digit count, a character that is not upper-case hex, fewer than
// three bytes, wrong checksum, or a length byte that does not match).
bool sim_decode_frame(std::string_view text, SimFrame& out);

}  // namespace qv
