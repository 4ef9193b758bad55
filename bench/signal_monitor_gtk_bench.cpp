// CPU share of the program with the signal monitor open, on the real clock:
// the whole application in this process (main loop, GTK windows, link) with
// the simulated unit behind it, whose eight bits of byte 0 switch every
// 100 ms. The figure includes the simulator's own work, so the program alone
// costs at most this. For comparison, the same program with no tool window
// open. Needs a display (run it under xvfb-run).
//
//   signal_monitor_gtk_bench [seconds per run]
#include <gtk/gtk.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application_gtk.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_signals.h"
#include "tools/signal_monitor_window_gtk.h"

namespace {

using Steady = std::chrono::steady_clock;

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Figures {
    double cpu_share = 0;  // per cent of one core
    double turns_per_second = 0;
    uint64_t repaints = 0;
    uint64_t requests = 0;
};

bool run(bool monitor_open, double seconds, Figures& out)
{
    qv::RealClock clock;
    qv::SimBus bus{clock};
    std::shared_ptr<qv::SimSignals> signals = qv::install_sim_signals(bus.unit(), clock);
    qv::SimSignalState mask{};
    mask[0] = 0xFF;
    signals->play(qv::sim_signal_toggle(mask, 100));
    bus.plug_kind(qv::SimKind::Wide);

    qv::Application app(bus, clock, qv::AppOptions{});
    app.build_window();
    for (int i = 0; i < 500 && app.loop.session.session_state != qv::SessionRunning; ++i)
        app.turn();
    if (app.loop.session.session_state != qv::SessionRunning) {
        std::printf("the simulated unit was never accepted\n");
        return false;
    }
    // Let the silent configuration read and the first paints settle.
    for (int i = 0; i < 50; ++i)
        app.turn();
    qv::SignalMonitorWindow* monitor = app.features.find<qv::SignalMonitorWindow>();
    if (!monitor) {
        std::printf("the signal monitor is not registered\n");
        return false;
    }
    if (monitor_open) {
        monitor->open();
        if (!monitor->is_open()) {
            std::printf("the signal monitor did not open\n");
            return false;
        }
        for (int i = 0; i < 20; ++i)
            app.turn();
    }

    const uint64_t repaints0 = monitor->tile_repaints;
    const uint64_t requests0 = signals->requests;
    const uint64_t turns0 = app.loop.turns;
    const double cpu0 = process_cpu_seconds();
    const Steady::time_point t0 = Steady::now();
    while (std::chrono::duration<double>(Steady::now() - t0).count() < seconds)
        app.turn();
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    const double cpu = process_cpu_seconds() - cpu0;

    out.cpu_share = 100.0 * cpu / wall;
    out.turns_per_second = static_cast<double>(app.loop.turns - turns0) / wall;
    out.repaints = monitor->tile_repaints - repaints0;
    out.requests = signals->requests - requests0;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "needs a display (run it under xvfb-run)\n");
        return 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: signal_monitor_gtk_bench [seconds per run]\n");
        return 2;
    }

    Figures idle, watching;
    if (!run(false, seconds, idle) || !run(true, seconds, watching))
        return 1;
    std::printf("signal monitor, 8 bits switching every 100 ms, real clock, %.0f s per run\n",
                seconds);
    std::printf("  no tool window open        %.2f %% of one core, %.0f turns/s\n", idle.cpu_share,
                idle.turns_per_second);
    std::printf("  signal monitor open        %.2f %% of one core (goal < 3 %%), %.0f turns/s\n",
                watching.cpu_share, watching.turns_per_second);
    std::printf("  requests answered          %llu (%.0f/s)\n",
                static_cast<unsigned long long>(watching.requests),
                static_cast<double>(watching.requests) / seconds);
    std::printf("  tiles repainted            %llu (%.0f/s; 80/s expected)\n",
                static_cast<unsigned long long>(watching.repaints),
                static_cast<double>(watching.repaints) / seconds);
    return 0;
}
