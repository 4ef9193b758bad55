// The program as the window benches run it: a fresh HOME of its own, the
// toolkit on the display, and the Application over the simulated unit on
// the real clock with its window built, turned until the unit is
// identified.
#pragma once
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/application_gtk.h"
#include "bench/temp_folder.h"
#include "link/session.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace qv::bench {

// A new folder under TMPDIR (/tmp without it), made HOME; "" when it
// cannot be made.
inline std::string fresh_home(const char* bench)
{
    const std::string home = fresh_folder(bench);
    if (!home.empty())
        setenv("HOME", home.c_str(), 1);
    return home;
}

// The toolkit on the display; false, saying so, without one.
inline bool open_display(const char* bench, int& argc, char**& argv)
{
    if (gtk_init_check(&argc, &argv))
        return true;
    std::fprintf(stderr, "%s needs a display (run it under xvfb-run)\n", bench);
    return false;
}

struct RunningProgram {
    explicit RunningProgram(const std::string& home)
    {
        bus.plug_kind(SimKind::Wide);
        AppOptions options;
        options.skip_version_check = true;
        app = std::make_unique<Application>(bus, clock, options, Settings(home + "/.quorvelix"));
        app->build_window();
    }

    // Turns the main loop until the simulated unit is identified; false,
    // saying so, when it is not.
    bool identified()
    {
        for (int i = 0; i < 500 && app->session.session_state != SessionRunning; ++i)
            app->turn();
        if (app->session.session_state == SessionRunning)
            return true;
        std::fprintf(stderr, "the simulated unit was not identified\n");
        return false;
    }

    RealClock clock;
    SimBus bus{clock};
    std::unique_ptr<Application> app;
};

}  // namespace qv::bench
