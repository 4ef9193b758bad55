/*
 * Builds the demo bus. It installs the bootloader, plugs in the wide programmer, and seeds the
 * unit with sample events and its factory configuration.
 */
#include "sim/sim_demo.h"

#include "sim/sim_bootloader.h"
#include "sim/sim_config.h"
#include "sim/sim_event_memory.h"

namespace qv {

std::unique_ptr<SimBus> make_demo_bus(Clock& clock)
{
    auto sim = std::make_unique<SimBus>(clock);
    install_sim_bootloader(*sim);
    sim->plug_kind(SimKind::Wide);
    sim_seed_events(sim->unit());
    sim_seed_config(sim->unit());
    return sim;
}

}  // namespace qv
