// The console under load, on the real clock: the simulated unit sends text
// lines at a steady rate (200 per second by default) for 30 s while the
// console window is open with a filter on (slot 1 "gps"; half the lines
// carry that tag). Prints the program's CPU share (process CPU time over
// wall time; the simulated unit runs in the same process and counts too)
// and the longest and mean main-loop turn. Needs a display (xvfb-run).
//
//   console_gtk_bench [seconds] [lines per second]
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application_gtk.h"
#include "bench/running_program.h"
#include "console/console_feature_gtk.h"
#include "link/session.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_text.h"

namespace {

using Steady = std::chrono::steady_clock;

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of this thread: the work of a turn without its waits.
double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_since(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qv;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 200.0;

    // The settings file (saved by the filter's OK) goes to a fresh folder.
    const std::string home = bench::fresh_home("console_gtk_bench");
    if (home.empty() || !bench::open_display("console_gtk_bench", argc, argv))
        return 1;
    bench::RunningProgram program(home);
    if (!program.identified())
        return 1;
    Application& app = *program.app;
    SimBus& bus = program.bus;
    RealClock& clock = program.clock;

    ConsoleFeature* feature = app.features.find<ConsoleFeature>();
    if (!feature) {
        std::fprintf(stderr, "no console registered\n");
        return 1;
    }
    ConsoleWindow& console = feature->console;
    console.open_console();
    console.run_filter_dialog = [](ConsoleFilter& f) {
        f.untagged = false;
        f.mask = 1;
        f.texts[0] = "gps";
        return true;
    };
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console.filter_button), TRUE);
    if (!console.filter.active) {
        std::fprintf(stderr, "the filter did not switch on\n");
        return 1;
    }

    SimTextStream stream(bus.unit(), clock, rate, [](uint64_t n) {
        return (n % 2 ? "* gps fix " : "engine state ") + std::to_string(n) + "\n";
    });

    const double cpu_start = cpu_seconds();
    const Steady::time_point start = Steady::now();
    double worst_ms = 0;
    double worst_work_ms = 0;
    uint64_t turns = 0;
    uint64_t turns_over_50 = 0;
    while (ms_since(start) < seconds * 1000.0) {
        const Steady::time_point t = Steady::now();
        const double work_start = thread_cpu_ms();
        app.turn();
        const double took = ms_since(t);
        worst_ms = std::max(worst_ms, took);
        worst_work_ms = std::max(worst_work_ms, thread_cpu_ms() - work_start);
        turns_over_50 += took > 50.0;
        ++turns;
    }
    const double wall = ms_since(start) / 1000.0;
    const double cpu = cpu_seconds() - cpu_start;

    const std::string shown = console.view_text();
    const long shown_lines = std::count(shown.begin(), shown.end(), '\n');
    const std::size_t log_bytes = app.console_log.text().size();

    // The drop of the oldest text and the redraw of the view through the
    // filter that follows it, with the layout it causes.
    ConsoleLog& log = app.console_log;
    while (log.text().size() <= CONSOLE_LOG_SIZE - CONSOLE_LOG_KEEP_FREE)
        log.append_log(LogReceived, std::string(75, 'x') + "\n");
    while (gtk_events_pending())
        gtk_main_iteration();
    const Steady::time_point rebuild_start = Steady::now();
    log.append_log(LogReceived, "* gps after the drop\n");
    const double rebuild_ms = ms_since(rebuild_start);
    const Steady::time_point layout_start = Steady::now();
    while (gtk_events_pending())
        gtk_main_iteration();
    const double layout_ms = ms_since(layout_start);

    std::printf("console_gtk_bench: %.0f lines/s for %.1f s, console open, filter on\n", rate,
                wall);
    std::printf("  lines sent by the unit     %llu\n",
                static_cast<unsigned long long>(stream.lines_sent()));
    std::printf("  log bytes / lines in view  %zu / %ld at the end of the run\n", log_bytes,
                shown_lines);
    std::printf("  main-loop turns            %llu (mean %.2f ms)\n",
                static_cast<unsigned long long>(turns),
                wall * 1000.0 / static_cast<double>(turns ? turns : 1));
    std::printf("  worst turn                 %.2f ms (goal: at most 50); %llu turns above 50 ms\n",
                worst_ms, static_cast<unsigned long long>(turns_over_50));
    std::printf(
        "  worst turn's own work      %.2f ms of CPU (the rest is the turn's pause and reads)\n",
        worst_work_ms);
    std::printf("  CPU share of one core      %.2f %% (goal: below 10)\n", 100.0 * cpu / wall);
    std::printf(
        "  drop of the oldest text    %.2f ms with the view's redraw, then %.2f ms of events\n",
        rebuild_ms, layout_ms);
    // Turns that wait for a busy machine's CPU take longer than their work.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("  machine load average       %.2f\n", load[0]);
    return 0;
}
