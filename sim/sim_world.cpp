/*
 * Builds the bus first, then the bootloader and each module on the bus's unit, in declaration
 * order. Only then does it seed the unit's events, configuration, radio, modules and service
 * tools.
 */
#include "sim/sim_world.h"

#include "sim/sim_config.h"
#include "sim/sim_event_memory.h"
#include "sim/sim_service_tools.h"

namespace qv {

SimWorld::SimWorld(Clock& clock)
    : bus_(clock),
      bootloader_(install_sim_bootloader(bus_)),
      radio_(bus_.unit()),
      receiver_(bus_.unit()),
      onewire_(bus_.unit()),
      vev_ivador_(bus_.unit()),
      module_tests_(bus_.unit())
{
    SimUnit& unit = bus_.unit();
    sim_seed_events(unit);
    sim_seed_config(unit);
    sim_seed_radio(radio_);
    sim_seed_modules(onewire_);
    sim_seed_service_tools(unit, clock);
}

SimWorld::~SimWorld() = default;

}  // namespace qv
