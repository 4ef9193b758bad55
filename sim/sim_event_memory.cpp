/*
 * Copies the three event code bytes to and from fixed consecutive addresses in the unit's memory;
 * it holds no state of its own.
 */
#include "sim/sim_event_memory.h"

namespace qv {

void sim_set_events(SimUnit& unit, const SimEventCodes& codes)
{
    for (int i = 0; i < SIM_EVENT_COUNT; ++i)
        unit.memory[SIM_EVENT_MEMORY_ADDRESS + i] = codes[i];
}

SimEventCodes sim_events(const SimUnit& unit)
{
    SimEventCodes codes{};
    for (int i = 0; i < SIM_EVENT_COUNT; ++i)
        codes[i] = unit.memory[SIM_EVENT_MEMORY_ADDRESS + i];
    return codes;
}

}  // namespace qv
