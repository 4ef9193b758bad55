// The simulated VEV-IVADOR module behind the unit:
//   0x8E  the unit answers with a status frame 0x8E carrying `status`
//         (46 bytes, see modules/vev_ivador_status.h for the layout)
//   0x8D  a command code: recorded and acknowledged, and it changes the
//         status as the module would: 0x0A arms (lamp 2 on), 0x16 disarms,
//         0x19 opens the trunk (lamp 4), 0x12 starts the engine (lamp 7),
//         0x13 stops it, 0xFE enters remote programming (state 1), 0xFF
//         (query) leaves the status alone.
// Tests script the status bytes directly; `silent` makes 0x8E unanswered.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

class SimVevIvador {
public:
    explicit SimVevIvador(SimUnit& unit);
    ~SimVevIvador();
    SimVevIvador(const SimVevIvador&) = delete;
    SimVevIvador& operator=(const SimVevIvador&) = delete;

    // A ready module: values shown, interface present, nothing lit.
    std::vector<uint8_t> status;
    bool silent = false;

    void set_lamp(int index, bool on) { status.at(16 + static_cast<size_t>(index)) = on ? 1 : 0; }

    // What happened.
    std::vector<uint8_t> commands;
    unsigned status_requests = 0;

private:
    SimUnit& unit_;
};

}  // namespace qv
