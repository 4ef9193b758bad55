// The simulated unit's signal state: 96 bits (inputs, outputs, internal
// states), bit n in bit n % 8 of byte n / 8.
//
//   request  cmd 8: 0x00
//   reply    cmd 9: the 12 state bytes
//
// The state is either fixed (`state`) or follows a script over clock time,
// so tests and benches can make signals come and go while a window watches.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/sim_unit.h"

namespace qv {

constexpr uint8_t SIM_SIGNAL_REQUEST = 0x08;
constexpr uint8_t SIM_SIGNAL_REPLY = 0x09;
constexpr size_t SIM_SIGNAL_BYTES = 12;

using SimSignalState = std::array<uint8_t, SIM_SIGNAL_BYTES>;

// The state at a time, in clock milliseconds since the script started.
using SimSignalScript = std::function<SimSignalState(uint64_t elapsed_ms)>;

struct SimSignalStep {
    uint64_t at_ms = 0;  // since the script started
    SimSignalState state{};
};
// Steps in rising time order; before the first step every bit is off, and
// the last step reached holds.
SimSignalScript sim_signal_steps(std::vector<SimSignalStep> steps);
// The bits of `mask` all on for one period, all off for the next, and so on
// (on from the start); every other bit off.
SimSignalScript sim_signal_toggle(const SimSignalState& mask, uint32_t period_ms);

class SimSignals {
public:
    explicit SimSignals(Clock& clock) : clock_(clock) {}

    // The state answered while no script runs.
    SimSignalState state{};
    // Payload bytes of each reply: fewer than 12 sends a cut reply.
    size_t reply_length = SIM_SIGNAL_BYTES;

    // Run `script` from now on; an empty one goes back to `state`.
    void play(SimSignalScript script);
    // What the unit would answer now.
    SimSignalState current() const;

    // Command 8 with its one byte 0x00 is answered; any other payload is
    // counted as malformed and left unanswered.
    bool on_request(SimUnit& unit, const SimFrame& frame);

    uint64_t requests = 0;

private:
    Clock& clock_;
    SimSignalScript script_;
    uint64_t script_start_ = 0;
};

// A SimSignals that answers command 8 for `unit` for as long as it lives.
std::shared_ptr<SimSignals> install_sim_signals(SimUnit& unit, Clock& clock);

}  // namespace qv
