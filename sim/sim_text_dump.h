// The simulated unit's text dump, as remote access reads it: command 0x57
// with the byte 0x01 starts at the first line, with 0x00 asks for the next.
// Each answer is a frame 6 whose payload is 0x00, the text length, 0x00 and
// the text; after the last line the length is 0. Command 0x56 (end of the
// dump) is counted and answered with the acknowledgement. Other payloads
// count as malformed and get no answer.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

class SimTextDump {
public:
    // Installs commands 0x56 and 0x57 on the unit; the unit must outlive the
    // dump.
    SimTextDump(SimUnit& unit, std::vector<std::string> lines);
    ~SimTextDump();
    SimTextDump(const SimTextDump&) = delete;
    SimTextDump& operator=(const SimTextDump&) = delete;

    std::vector<std::string> lines;
    // What happened.
    unsigned starts = 0;
    unsigned lines_sent = 0;
    unsigned ends = 0;

private:
    bool on_dump(SimUnit& unit, const SimFrame& frame);
    bool on_end(SimUnit& unit, const SimFrame& frame);

    SimUnit& unit_;
    size_t next_ = 0;
};

}  // namespace qv
