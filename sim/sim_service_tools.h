// What the service tools find in a simulated unit that a person tries
// without hardware: diagnostic frames every second, signals that come and
// go, and a stored PIN.
#pragma once
#include "platform/clock.h"
#include "sim/sim_unit.h"

namespace qv {

void sim_seed_service_tools(SimUnit& unit, Clock& clock);

}  // namespace qv
