// SLIP framing (RFC 1055) of the object-protocol messages that the later
// radio modules take through the tunnel, and the buffer their responses
// collect in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

constexpr uint8_t SLIP_END = 0xC0;
constexpr uint8_t SLIP_ESC = 0xDB;
constexpr uint8_t SLIP_ESC_END = 0xDC;
constexpr uint8_t SLIP_ESC_ESC = 0xDD;
// A response frame starts with this byte (not part of the response).
constexpr uint8_t SLIP_RESPONSE_MARK = 0x60;

// The message cut into frames of at most `frame_limit` input bytes, each
// escaped and closed with END.
std::vector<uint8_t> slip_encode(const uint8_t* data, size_t size, size_t frame_limit);
void slip_encode_append(std::vector<uint8_t>& out, const uint8_t* data, size_t size,
                        size_t frame_limit);
// One frame's bytes unescaped (the END excluded); nothing when an ESC is
// the last byte. An ESC before any other byte keeps that byte.
std::optional<std::vector<uint8_t>> slip_unescape(const uint8_t* data, size_t size);

// The received stream. take_response drops everything before the first
// response mark (all of it when there is none) and, once the frame behind
// the mark is complete, removes it and hands back its bytes unescaped.
class SlipReceiveBuffer {
public:
    void clear() { bytes_.clear(); }
    void append(const uint8_t* data, size_t size);
    std::optional<std::vector<uint8_t>> take_response();
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace qv
