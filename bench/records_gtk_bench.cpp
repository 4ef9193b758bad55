// The units' records at workshop size, in the real program on the real
// clock: a unit with 10,000 history lines in the local store.
//   - the Unit history window opened and drawn (median and worst of seven
//     openings; each closes before the next);
//   - what a record adds to a save: one history line written to the store
//     that already holds them, and the pending save written and dropped
//     around it (median, 95th percentile and worst of 200 each). The store
//     lives under TMPDIR (/tmp without it): put it on the disk to measure.
// Needs a display (xvfb-run).
//
//   records_gtk_bench [records]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "bench/running_program.h"
#include "i18n/text_ids.h"
#include "platform/clock.h"
#include "records/record_ids.h"
#include "safety/history_window_gtk.h"
#include "safety/safety_feature_gtk.h"

namespace {

using Steady = std::chrono::steady_clock;

double ms_since(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

void settle()
{
    gdk_window_process_all_updates();
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
}

struct Figures {
    double median = 0, p95 = 0, worst = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qv;
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    const std::string home = bench::fresh_home("records_gtk_bench");
    if (home.empty())
        return 1;
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    unsetenv("QUORVELIX_RECORDS_SERVER");
    if (!bench::open_display("records_gtk_bench", argc, argv))
        return 1;
    bench::RunningProgram program(home);
    if (!program.identified())
        return 1;
    Application& app = *program.app;
    RealClock& clock = program.clock;
    const uint32_t serial = program.bus.unit().serial;
    SafetyFeature* safety = app.features.find<SafetyFeature>();
    HistoryWindow* history = app.features.find<HistoryWindow>();
    if (!safety || !history) {
        std::fprintf(stderr, "the safety feature is not registered\n");
        return 1;
    }
    RecordStore& store = safety->store.records();

    // The unit's lines: saves and flashes over the past years.
    const Steady::time_point fill = Steady::now();
    if (!store.begin_write()) {
        std::fprintf(stderr, "the store cannot be written\n");
        return 1;
    }
    const int64_t now = clock.wall_time();
    for (int i = 0; i < count; ++i) {
        HistoryLine line;
        line.time = now - static_cast<int64_t>(count - i) * 600;
        line.serial = serial;
        line.device_type = 7;
        line.firmware_before = 0x41E;
        line.firmware_after = i % 10 == 0 ? 0x41F : 0x41E;
        line.variant_before = line.variant_after = 'A';
        line.action = i % 10 == 0 ? "flash" : "save";
        line.file_name = i % 10 == 0 ? "ru612_4_31.bin" : "customer-" + std::to_string(i) + ".cfg";
        line.file_crc32 = static_cast<uint32_t>(i) * 2654435761u;
        line.result = i % 10 == 0 ? "Firmware programmed." : "Configuration saved.";
        UnitRecord r;
        r.id = new_record_id();
        r.serial = serial;
        r.time = line.time;
        r.bench = store.bench();
        r.firmware = 0x41E;
        r.body = history_tsv_line(line);
        store.add(r);
    }
    if (!store.commit()) {
        std::fprintf(stderr, "the store cannot be written\n");
        return 1;
    }
    std::printf("%d history lines of unit %u stored in %.0f ms\n", count, serial, ms_since(fill));

    std::vector<double> opening;
    for (int round = 0; round < 7; ++round) {
        settle();
        const Steady::time_point t = Steady::now();
        history->open(serial);
        settle();
        opening.push_back(ms_since(t));
        if (gtk_tree_model_iter_n_children(GTK_TREE_MODEL(history->rows), nullptr) != count) {
            std::fprintf(stderr, "the window shows %d lines, not %d\n",
                         gtk_tree_model_iter_n_children(GTK_TREE_MODEL(history->rows), nullptr),
                         count);
            return 1;
        }
        history->close();
    }
    const Figures open_figures = figures(opening);
    std::printf("history window, %d lines, opened and drawn: median %.1f ms, worst %.1f ms\n",
                count, open_figures.median, open_figures.worst);

    // What a save adds: its history line, and the pending save around it.
    std::vector<double> line_ms, pending_ms;
    HistoryLine line;
    line.serial = serial;
    line.action = "save";
    line.result = "Configuration saved.";
    const std::string cfg(4000, 'x');
    for (int i = 0; i < 200; ++i) {
        line.time = clock.wall_time();
        Steady::time_point t = Steady::now();
        safety->store.begin_save(serial, cfg);
        safety->store.end_save(serial);
        pending_ms.push_back(ms_since(t));
        t = Steady::now();
        safety->store.append_history(line);
        line_ms.push_back(ms_since(t));
    }
    const Figures line_figures = figures(line_ms);
    const Figures pending_figures = figures(pending_ms);
    std::printf("a save's history line: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n",
                line_figures.median, line_figures.p95, line_figures.worst);
    std::printf(
        "a save's pending save, written and dropped: median %.2f ms, 95th percentile %.2f ms, "
        "worst %.2f ms\n",
        pending_figures.median, pending_figures.p95, pending_figures.worst);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
