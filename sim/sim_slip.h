// SLIP framing (RFC 1055) as the later radio modules' object target reads
// requests and writes responses: END 0xC0 closes a frame, ESC 0xDB
// escapes END (ESC 0xDC) and ESC (ESC 0xDD).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

constexpr uint8_t SIM_SLIP_END = 0xC0;

// One frame's bytes (END excluded) unescaped; nothing when an ESC is the
// last byte. An ESC before any other byte keeps that byte.
std::optional<std::vector<uint8_t>> sim_slip_decode(const uint8_t* data, size_t size);

// `message` escaped and closed with END, as one frame.
std::vector<uint8_t> sim_slip_frame(const std::vector<uint8_t>& message);

}  // namespace qv
