// The frames the service tools read from the unit, on any bytes (at most a
// command byte and the longest received payload, 255 bytes): byte 0 is
// the command (diagnostics 15, signal state 9, or any other), the rest the
// payload. A diagnostic frame is taken only whole and always gives seven
// rows; a signal reply changes only bits it carries, and applying the same
// reply twice changes nothing the second time.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/commands.h"
#include "link/frame_codec.h"
#include "tools/diagnostics.h"
#include "tools/signal_monitor.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    qv::RxFrame frame;
    const size_t payload = std::min(size - 1, static_cast<size_t>(qv::MAX_RECV_PAYLOAD));
    frame.buf[0] = static_cast<uint8_t>(payload + 1);
    frame.buf[1] = data[0];
    std::copy_n(data + 1, payload, frame.buf.begin() + 2);
    frame.count = static_cast<int>(payload) + 3;

    if (std::optional<qv::DiagnosticValues> v = qv::diagnostic_frame(frame)) {
        check(data[0] == qv::cmd::DIAGNOSTIC && payload >= qv::DIAGNOSTIC_FRAME_LENGTH);
        for (const qv::DiagnosticRow& row : qv::diagnostic_rows(*v))
            check(!row.text.empty());
    } else {
        check(data[0] != qv::cmd::DIAGNOSTIC || payload < qv::DIAGNOSTIC_FRAME_LENGTH);
    }

    std::bitset<qv::SIGNAL_BITS> bits;
    bits.set(qv::SIGNAL_BITS - 1);
    const auto changes = qv::apply_signal_reply(frame, bits);
    for (const qv::SignalChange& c : changes) {
        check(c.bit >= 0 && c.bit < static_cast<int>(std::min(payload, size_t{12}) * 8));
        check(bits.test(static_cast<size_t>(c.bit)) == c.on);
    }
    check(qv::apply_signal_reply(frame, bits).empty());
    return 0;
}
