// A stream of text lines from the simulated unit (frames with command 0xFF),
// at a steady rate on the simulator's clock, as a unit that reports its
// state to the console does. The lines due are sent at the programmer's
// poll requests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "sim/sim_unit.h"

namespace qv {

class SimTextStream {
public:
    // `line(n)` gives line n (from 0), line feed included.
    SimTextStream(SimUnit& unit, Clock& clock, double lines_per_second,
                  std::function<std::string(uint64_t n)> line);
    ~SimTextStream();
    SimTextStream(const SimTextStream&) = delete;
    SimTextStream& operator=(const SimTextStream&) = delete;

    // Sends every line due by now. Called at each poll request.
    void pump();

    uint64_t lines_sent() const { return sent_; }

private:
    SimUnit& unit_;
    Clock& clock_;
    double rate_;
    std::function<std::string(uint64_t)> line_;
    uint64_t start_ms_;
    uint64_t sent_ = 0;
};

}  // namespace qv
