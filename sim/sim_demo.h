// The simulated hardware behind --simulate: a wide programmer with a unit
// that holds its factory configuration and a few events, and whose restart
// into the bootloader works.
#pragma once
#include <memory>

#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace qv {

std::unique_ptr<SimBus> make_demo_bus(Clock& clock);

}  // namespace qv
