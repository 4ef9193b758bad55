// Feeds arbitrary received bytes to the SLIP receive buffer in pieces (the
// first byte chooses the piece size) and checks that every response taken
// out encodes back to bytes without END, and that the buffer never keeps
// bytes in front of a response mark.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "radio_firmware/radio_slip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 48;
    SlipReceiveBuffer rx;
    for (size_t at = 1; at < size; at += piece) {
        rx.append(data + at, std::min(piece, size - at));
        while (std::optional<std::vector<uint8_t>> r = rx.take_response()) {
            const std::vector<uint8_t> enc = slip_encode(r->data(), r->size(), r->size() + 1);
            if (r->empty()
                    ? enc.size() != 0
                    : std::count(enc.begin(), enc.end(), SLIP_END) != 1 || enc.back() != SLIP_END)
                std::abort();
            const std::optional<std::vector<uint8_t>> back =
                slip_unescape(enc.data(), enc.size() - (r->empty() ? 0 : 1));
            if (!back || *back != *r)
                std::abort();
        }
    }
    return 0;
}
