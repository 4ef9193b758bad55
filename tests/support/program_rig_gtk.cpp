/*
 * Free helpers behind ProgramRig: they build an Application and its window, turn its loop until
 * the session reaches a state, and tear it down.
 */
#include "support/program_rig_gtk.h"

#include "support/gtk_helpers.h"

namespace qv::test {

std::unique_ptr<Application> make_program(HidBus& bus, Clock& clock, const AppOptions& options,
                                          std::optional<Settings> settings)
{
    auto app = settings ? std::make_unique<Application>(bus, clock, options, std::move(*settings))
                        : std::make_unique<Application>(bus, clock, options);
    app->build_window();
    return app;
}

bool turn_until(Application& app, SessionState state, int max_turns)
{
    // The state is checked before each turn, so a program already in that state returns true after
    // zero turns.
    for (int i = 0; i < max_turns && app.loop.session.session_state != state; ++i)
        app.turn();
    return app.loop.session.session_state == state;
}

void close_program(std::unique_ptr<Application>& app)
{
    if (!app)
        return;
    app.reset();
    pump_events();
}

}  // namespace qv::test
