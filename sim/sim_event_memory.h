// The simulated unit's event memory: the last three alarm causes, one code
// byte each at 0x280-0x282 of the unit's memory. The unit reads and erases
// them through its ordinary memory commands, so nothing more than the bytes
// is needed; these helpers set and read them by name.
#pragma once
#include <array>
#include <cstdint>

#include "sim/sim_unit.h"

namespace qv {

constexpr uint16_t SIM_EVENT_MEMORY_ADDRESS = 0x280;
constexpr int SIM_EVENT_COUNT = 3;

using SimEventCodes = std::array<uint8_t, SIM_EVENT_COUNT>;

// What a unit shows after a typical alarm: a front left door, then the
// ignition, and one slot still empty (code 0).
constexpr SimEventCodes SIM_SAMPLE_EVENTS = {0x01, 0x0A, 0x00};

void sim_set_events(SimUnit& unit, const SimEventCodes& codes);
SimEventCodes sim_events(const SimUnit& unit);

// Gives the unit SIM_SAMPLE_EVENTS, so a person trying the program without
// hardware sees a filled event memory.
inline void sim_seed_events(SimUnit& unit)
{
    sim_set_events(unit, SIM_SAMPLE_EVENTS);
}

}  // namespace qv
