// quorvelix-cli measured from outside on the real clock, against the unitsim
// program through the device server with 1 ms per HID report:
//
// 1. flash of the largest image (499,711 bytes) into the unit's bootloader
//    (2.5 s erase): the program's time from start to exit, the transport
//    bound (reports x 1 ms + erase) and the ratio of the two; beside it the
//    same flash by the engine in-process (what flash_bench measures for the
//    window, which runs the same Flasher), with its ratio.
// 2. identify: start to exit, through the device server with 1 ms per
//    report and with --simulate.
//
// The report count of the command line's flash is taken from the same run
// in-process on the virtual clock (the flow is deterministic), so the bound
// counts every report the program exchanges, identification included.
//
//   cli_bench [path to quorvelix-cli] [path to unitsim]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/largest_image.h"
#include "bench/temp_folder.h"
#include "bench/unitsim_server.h"
#include "cli/cli_program.h"
#include "firmware/firmware_file.h"
#include "firmware/flasher.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_firmware_image.h"

namespace {

using qv::bench::Server;
using qv::bench::spawn;
using qv::bench::start_server;
using qv::bench::wait_exit;
using Steady = std::chrono::steady_clock;
constexpr uint32_t ERASE_MS = 2500;
constexpr size_t IMAGE_SIZE = qv::bench::LARGEST_IMAGE_SIZE;

double ms_since(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// One command-line run in-process on the virtual clock against the
// simulated bootloader with 1 ms per report: the reports it exchanges.
uint64_t cli_flash_reports(const std::string& file)
{
    qv::VirtualClock clock;
    qv::SimBus bus(clock);
    bus.report_latency_ms = 1;
    auto state = qv::install_sim_bootloader(bus);
    state->erase_ms = ERASE_MS;
    bus.plug_kind(qv::SimKind::Bootloader);
    qv::NoEventPump events;
    qv::CliStreams streams;
    streams.out = [](std::string_view) {};
    streams.err = [](std::string_view) {};
    struct Borrowed final : qv::HidBus {
        qv::HidBus& b;
        explicit Borrowed(qv::HidBus& bus) : b(bus) {}
        int init() override { return 0; }
        std::unique_ptr<qv::HidDevice> open(uint16_t v, uint16_t p) override
        {
            return b.open(v, p);
        }
    };
    const int code =
        qv::cli_main({"flash", file}, "/nowhere/bin/quorvelix-cli", streams, clock, events,
                     [&bus](const qv::CliOptions&) { return std::make_unique<Borrowed>(bus); });
    if (code != 0)
        std::printf("  (in-process count run ended with status %d)\n", code);
    return bus.reports_written + bus.reports_read;
}

// The window's engine flash in-process on the real clock (as flash_bench).
struct EngineFlash {
    double wall_ms = 0;
    uint64_t reports = 0;
    bool ok = false;
};

EngineFlash engine_flash(const std::string& file)
{
    struct View final : qv::FlashView {
        std::string file;
        std::optional<std::string> choose_file() override { return file; }
        void show_message(const std::string&) override {}
        void wait_message_closed() override {}
        void close_tool_windows() override {}
        void empty_unit_labels() override {}
        void open_progress() override {}
        void set_progress_label(const std::string&) override {}
        void set_progress_text(const std::string&) override {}
        void set_progress_fraction(double) override {}
        void close_progress() override {}
    };
    qv::RealClock clock;
    qv::SimBus bus(clock);
    bus.report_latency_ms = 1;
    auto state = qv::install_sim_bootloader(bus);
    state->erase_ms = ERASE_MS;
    bus.plug_kind(qv::SimKind::Bootloader);
    qv::Link link(bus, clock);
    qv::NoEventPump events;
    View view;
    view.file = file;
    qv::Flasher flasher(link, clock, events, view);
    const auto start = Steady::now();
    flasher.flash_firmware(qv::FlashInBootloader);
    EngineFlash e;
    e.wall_ms = ms_since(start);
    e.reports = bus.reports_written + bus.reports_read;
    e.ok = flasher.last_outcome == qv::FlashOutcome::Programmed;
    return e;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : QV_CLI;
    const std::string unitsim = argc > 2 ? argv[2] : QV_UNITSIM;

    const std::string dir = qv::bench::fresh_folder("cli_bench");
    if (dir.empty())
        return 1;
    const std::string file = dir + "/largest.bin";
    const std::string socket = dir + "/unit.sock";
    if (!qv::bench::write_largest_firmware_file(file))
        return 1;

    bool ok = true;
    std::printf(
        "quorvelix-cli flash of %zu image bytes, 1 ms per report, %u ms erase, real clock\n",
        IMAGE_SIZE, ERASE_MS);
    const uint64_t reports = cli_flash_reports(file);
    {
        Server server;
        if (!start_server(server, unitsim, socket,
                          {"--kind", "bootloader", "--erase-ms", std::to_string(ERASE_MS)})) {
            std::printf("  unitsim did not start\n");
            return 1;
        }
        const auto start = Steady::now();
        const int code = wait_exit(spawn(cli, {"--device-server", socket, "flash", file}, true));
        const double wall = ms_since(start);
        const double bound = double(reports) + ERASE_MS;
        ok = ok && code == 0;
        std::printf("  command line (process, device server)\n");
        std::printf("    exit status           %d\n", code);
        std::printf("    start to exit         %.0f ms\n", wall);
        std::printf("    reports               %llu\n", static_cast<unsigned long long>(reports));
        std::printf("    transport bound       %.0f ms (reports x 1 ms + erase)\n", bound);
        std::printf("    ratio total / bound   %.4f\n", wall / bound);
    }
    {
        const EngineFlash e = engine_flash(file);
        ok = ok && e.ok;
        const double bound = double(e.reports) + ERASE_MS;
        std::printf("  the window's engine (in-process, as flash_bench)\n");
        std::printf("    result                %s\n", e.ok ? "programmed" : "FAILED");
        std::printf("    total                 %.0f ms\n", e.wall_ms);
        std::printf("    reports               %llu\n", static_cast<unsigned long long>(e.reports));
        std::printf("    transport bound       %.0f ms\n", bound);
        std::printf("    ratio total / bound   %.4f\n", e.wall_ms / bound);
    }

    std::printf("quorvelix-cli identify, start to exit (10 runs each)\n");
    for (const bool simulate : {false, true}) {
        Server server;
        std::vector<std::string> args = {"identify"};
        if (simulate) {
            args.insert(args.begin(), "--simulate");
        } else {
            if (!start_server(server, unitsim, socket, {})) {
                std::printf("  unitsim did not start\n");
                return 1;
            }
            args.insert(args.begin(), {"--device-server", socket});
        }
        std::vector<double> times;
        for (int i = 0; i < 10; ++i) {
            const auto start = Steady::now();
            const int code = wait_exit(spawn(cli, args, true));
            times.push_back(ms_since(start));
            ok = ok && code == 0;
        }
        std::sort(times.begin(), times.end());
        std::printf("  %-36s median %.0f ms, min %.0f ms, max %.0f ms\n",
                    simulate ? "--simulate" : "--device-server, 1 ms per report", times[5],
                    times[0], times.back());
    }
    unlink(file.c_str());
    unlink(socket.c_str());
    rmdir(dir.c_str());
    return ok ? 0 : 1;
}
