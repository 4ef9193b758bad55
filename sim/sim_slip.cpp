/*
 * Undoes and applies SLIP escaping for one frame. Decoding takes bytes already cut at END, and
 * framing appends the END itself.
 */
#include "sim/sim_slip.h"

namespace qv {

namespace {

constexpr uint8_t ESC = 0xDB;
constexpr uint8_t ESC_END = 0xDC;
constexpr uint8_t ESC_ESC = 0xDD;

}  // namespace

std::optional<std::vector<uint8_t>> sim_slip_decode(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    // Unescaping never lengthens the data, so size bytes are always enough room.
    out.reserve(size);
    bool escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (escaped) {
            // An escaped byte that is neither ESC_END nor ESC_ESC is kept as it is.
            out.push_back(b == ESC_END ? SIM_SLIP_END : b == ESC_ESC ? ESC : b);
            escaped = false;
        } else if (b == ESC) {
            escaped = true;
        } else {
            out.push_back(b);
        }
    }
    if (escaped)
        return std::nullopt;
    return out;
}

std::vector<uint8_t> sim_slip_frame(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> out;
    // Example: {0xC0, 0x01} becomes DB DC 01 C0. Escapes can make the output outgrow this reserve.
    out.reserve(message.size() + 2);
    for (uint8_t b : message) {
        if (b == SIM_SLIP_END) {
            out.push_back(ESC);
            out.push_back(ESC_END);
        } else if (b == ESC) {
            out.push_back(ESC);
            out.push_back(ESC_ESC);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(SIM_SLIP_END);
    return out;
}

}  // namespace qv
