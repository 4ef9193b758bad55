// A configuration in the simulated unit's memory, as a unit leaves the
// factory: the built-in defaults in the five blocks and the level extension.
#pragma once
#include "sim/sim_unit.h"

namespace qv {

void sim_seed_config(SimUnit& unit);

}  // namespace qv
