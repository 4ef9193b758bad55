// The unit's part in the module test windows: commands 0xA5..0xA9 and 0xAC
// with scriptable replies. Each command answers with the payload set for it
// (a reply, command 1), or not at all when none is set; every request's
// payload is recorded.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

class SimModuleTests {
public:
    explicit SimModuleTests(SimUnit& unit);
    ~SimModuleTests();
    SimModuleTests(const SimModuleTests&) = delete;
    SimModuleTests& operator=(const SimModuleTests&) = delete;

    // The reply payload of each command; absent: no reply. 0xAC never
    // answers.
    std::map<uint8_t, std::vector<uint8_t>> replies;
    // Every request: command and payload, in order.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> requests;

    unsigned count(uint8_t command) const;

private:
    SimUnit& unit_;
};

}  // namespace qv
