#include "sim/sim_service_tools.h"

#include "sim/sim_diagnostics.h"
#include "sim/sim_service_pin.h"
#include "sim/sim_signals.h"

namespace qv {

namespace {

constexpr uint32_t DEMO_DIAGNOSTIC_PERIOD_MS = 1000;
constexpr uint32_t DEMO_SIGNAL_PERIOD_MS = 2000;
constexpr SimPin DEMO_PIN = {1, 2, 3, 4};

}  // namespace

void sim_seed_service_tools(SimUnit& unit, Clock& clock)
{
    install_sim_diagnostics(unit, clock)->period_ms = DEMO_DIAGNOSTIC_PERIOD_MS;
    // Locked with the ignition on and the front left door open, every other
    // two seconds.
    SimSignalState mask{};
    mask[0] = 0x41;  // LOCK, LOCK_STATE
    mask[1] = 0x01;  // DOOR_FRONT_LEFT
    mask[2] = 0x01;  // GLOBAL_IGNITION
    install_sim_signals(unit, clock)->play(sim_signal_toggle(mask, DEMO_SIGNAL_PERIOD_MS));
    sim_set_pin(unit, DEMO_PIN);
}

}  // namespace qv
