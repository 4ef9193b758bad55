#include "sim/sim_text.h"

namespace qv {

SimTextStream::SimTextStream(SimUnit& unit, Clock& clock, double lines_per_second,
                             std::function<std::string(uint64_t n)> line)
    : unit_(unit),
      clock_(clock),
      rate_(lines_per_second),
      line_(std::move(line)),
      start_ms_(clock.now_ms())
{
    unit_.on_poll = [this] { pump(); };
}

SimTextStream::~SimTextStream()
{
    unit_.on_poll = nullptr;
}

void SimTextStream::pump()
{
    const uint64_t elapsed = clock_.now_ms() - start_ms_;
    const auto due = static_cast<uint64_t>(static_cast<double>(elapsed) * rate_ / 1000.0);
    // A long pause (a blocked program) does not flood the programmer with
    // everything at once beyond one second's worth; the rest is skipped.
    const uint64_t burst = static_cast<uint64_t>(rate_) + 1;
    if (due > sent_ + burst)
        sent_ = due - burst;
    while (sent_ < due)
        unit_.send_text(line_(sent_++));
}

}  // namespace qv
