/*
 * Frames outgoing object-protocol messages with SLIP escaping and pulls complete responses out of
 * the received bytes. Frames are cut by input length, so an escaped frame can reach twice its
 * limit. SlipReceiveBuffer holds raw bytes until both a mark and a closing END are present.
 */
#include "radio_firmware/radio_slip.h"

#include <algorithm>

namespace qv {

void slip_encode_append(std::vector<uint8_t>& out, const uint8_t* data, size_t size,
                        size_t frame_limit)
{
    // Frames count input bytes: 100 bytes at a limit of 49 give frames of 49, 49 and 2 bytes, each
    // closed by END. Empty input appends nothing, not even an END.
    for (size_t start = 0; start < size; start += frame_limit) {
        const size_t end = std::min(size, start + frame_limit);
        for (size_t i = start; i < end; ++i) {
            if (data[i] == SLIP_END) {
                out.push_back(SLIP_ESC);
                out.push_back(SLIP_ESC_END);
            } else if (data[i] == SLIP_ESC) {
                out.push_back(SLIP_ESC);
                out.push_back(SLIP_ESC_ESC);
            } else {
                out.push_back(data[i]);
            }
        }
        out.push_back(SLIP_END);
    }
}

std::vector<uint8_t> slip_encode(const uint8_t* data, size_t size, size_t frame_limit)
{
    std::vector<uint8_t> out;
    slip_encode_append(out, data, size, frame_limit);
    return out;
}

std::optional<std::vector<uint8_t>> slip_unescape(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != SLIP_ESC) {
            out.push_back(data[i]);
            continue;
        }
        if (i + 1 == size)
            return std::nullopt;
        const uint8_t next = data[++i];
        out.push_back(next == SLIP_ESC_END ? SLIP_END : next == SLIP_ESC_ESC ? SLIP_ESC : next);
    }
    return out;
}

void SlipReceiveBuffer::append(const uint8_t* data, size_t size)
{
    bytes_.insert(bytes_.end(), data, data + size);
}

std::optional<std::vector<uint8_t>> SlipReceiveBuffer::take_response()
{
    // Bytes before the mark are discarded for good, even when no complete frame follows yet.
    const auto mark = std::find(bytes_.begin(), bytes_.end(), SLIP_RESPONSE_MARK);
    bytes_.erase(bytes_.begin(), mark);
    if (bytes_.empty())
        return std::nullopt;
    const auto end = std::find(bytes_.begin() + 1, bytes_.end(), SLIP_END);
    if (end == bytes_.end())
        return std::nullopt;
    // Counts the bytes between the mark and END: for 60 a b C0, end is at index 3 and length is 2.
    // An incomplete frame stays in the buffer for a later append to finish.
    const size_t length = static_cast<size_t>(end - bytes_.begin()) - 1;
    std::optional<std::vector<uint8_t>> response = slip_unescape(bytes_.data() + 1, length);
    if (!response)
        return std::nullopt;
    bytes_.erase(bytes_.begin(), end + 1);
    return response;
}

}  // namespace qv
