/*
 * Builds signal scripts and answers the signal request with either the fixed state or the running
 * script's value at the clock time since play. The installed handler holds a share of the
 * SimSignals, which keeps it alive.
 */
#include "sim/sim_signals.h"

#include <algorithm>

namespace qv {

SimSignalScript sim_signal_steps(std::vector<SimSignalStep> steps)
{
    return [steps = std::move(steps)](uint64_t elapsed) {
        SimSignalState state{};
        for (const SimSignalStep& step : steps) {
            // Steps at 0 and 500 ms give the first state up to 499 ms and the second from 500 ms
            // on.
            if (step.at_ms > elapsed)
                break;
            state = step.state;
        }
        return state;
    };
}

SimSignalScript sim_signal_toggle(const SimSignalState& mask, uint32_t period_ms)
{
    // A period of 0 becomes 1 so the division is never by zero. With 2000, 0-1999 ms gives mask
    // and 2000-3999 ms gives all off.
    return [mask, period = std::max<uint32_t>(period_ms, 1)](uint64_t elapsed) {
        if ((elapsed / period) % 2 == 0)
            return mask;
        return SimSignalState{};
    };
}

void SimSignals::play(SimSignalScript script)
{
    script_ = std::move(script);
    script_start_ = clock_.now_ms();
}

SimSignalState SimSignals::current() const
{
    if (!script_)
        return state;
    return script_(clock_.now_ms() - script_start_);
}

bool SimSignals::on_request(SimUnit& unit, const SimFrame& frame)
{
    if (frame.payload.size() != 1 || frame.payload[0] != 0x00) {
        ++unit.malformed_requests;
        return true;
    }
    ++requests;
    const SimSignalState now = current();
    // A reply_length above 12 is capped at the 12 state bytes.
    const size_t n = std::min(reply_length, now.size());
    unit.reply(SIM_SIGNAL_REPLY, std::vector<uint8_t>(now.begin(), now.begin() + n));
    return true;
}

std::shared_ptr<SimSignals> install_sim_signals(SimUnit& unit, Clock& clock)
{
    auto signals = std::make_shared<SimSignals>(clock);
    unit.set_handler(SIM_SIGNAL_REQUEST, [signals](SimUnit& u, const SimFrame& f) {
        return signals->on_request(u, f);
    });
    return signals;
}

}  // namespace qv
