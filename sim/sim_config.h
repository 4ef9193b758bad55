// A configuration in the simulated unit's memory, as a unit leaves the
// factory: the five configuration blocks and the high byte of the CAN level
// extension, byte for byte as a new unit holds them. Everything else stays
// erased (0xFF).
#pragma once
#include <cstdint>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

// One stretch of the factory configuration.
struct SimFactoryBytes {
    uint16_t address;
    std::vector<uint8_t> bytes;
};

// What a factory-fresh unit holds, by address.
const std::vector<SimFactoryBytes>& sim_factory_config();

void sim_seed_config(SimUnit& unit);

}  // namespace qv
