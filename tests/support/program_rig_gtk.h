// The program started the way the window tests need it: the Application
// over the simulated bus on a virtual clock, its main window built, the
// main loop turned until the session reaches a state (usually SessionRunning: the
// unit found and identified).
//
// Fixtures derive from ProgramRig beside ::testing::Test (clock, bus,
// options and app are then theirs) and call stop_program() in TearDown,
// before the simulated devices they own go; a fixture that keeps its bus
// elsewhere calls the free functions.
#pragma once
#include <memory>
#include <optional>

#include "app/application_gtk.h"
#include "link/session.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "sim/sim_bus.h"

namespace qv::test {

// Turns the loop of this many turns at most before run_until gives up; a
// unit is identified within a few dozen.
constexpr int PROGRAM_MAX_TURNS = 400;

// Constructs the program over `bus` and builds its main window.
std::unique_ptr<Application> make_program(HidBus& bus, Clock& clock, const AppOptions& options = {},
                                          std::optional<Settings> settings = std::nullopt);
// Turns the main loop until the session is in `state`; false when it is
// not there after `max_turns` turns.
bool turn_until(Application& app, SessionState state, int max_turns = PROGRAM_MAX_TURNS);
// Destroys the program, then handles the events its windows left behind.
void close_program(std::unique_ptr<Application>& app);

class ProgramRig {
public:
    ProgramRig() = default;
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;
    ~ProgramRig() { stop_program(); }

    VirtualClock clock;
    SimBus bus{clock};
    AppOptions options;
    std::unique_ptr<Application> app;

    // The program constructed with `options` (and `settings` when given),
    // its window built.
    void start_program(std::optional<Settings> settings = std::nullopt)
    {
        app = make_program(bus, clock, options, std::move(settings));
    }
    // start_program(), then the loop turned until the unit is identified.
    bool start_running()
    {
        start_program();
        return run_until(SessionRunning);
    }
    bool run_until(SessionState state, int max_turns = PROGRAM_MAX_TURNS)
    {
        return turn_until(*app, state, max_turns);
    }
    void stop_program() { close_program(app); }
};

}  // namespace qv::test
