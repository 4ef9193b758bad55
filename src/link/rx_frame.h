// The last decoded link frame, as the receiver stores it: length byte,
// command byte, payload, checksum.
#pragma once
#include <array>
#include <cstdint>

namespace qv {

struct RxFrame {
    std::array<uint8_t, 1024> buf{};
    int count = 0;  // decoded bytes = payload length + 3

    uint8_t length() const { return buf[0]; }
    uint8_t command() const { return buf[1]; }
    void set_command(uint8_t c) { buf[1] = c; }
    const uint8_t* payload() const { return buf.data() + 2; }
    uint8_t* payload() { return buf.data() + 2; }
    int payload_len() const { return count - 3; }
};

}  // namespace qv
