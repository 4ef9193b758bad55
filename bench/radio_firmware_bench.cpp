// A 200 KB radio module package sent through the simulated unit's radio
// tunnel to the simulated module's object target, 1 ms per HID report, on
// the virtual clock (which counts every sleep and read time-out as the real
// clock would spend it).
//
// Prints the transfer time beside the tunnel's own bound: the HID reports
// the transfer needed, each taking its 1 ms slot, with no waiting beyond.
// The rest is the protocol's prescribed pauses (500 ms before each
// checksum, 5 ms response retries, ...) and receive turns that found
// nothing yet.
#include <chrono>
#include <cstdio>

#include "bench/sleep_counter.h"
#include "radio/radio_tunnel.h"
#include "radio_firmware/radio_firmware.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim/sim_radio_flash.h"
#include "tests/radio_firmware/zip_builder.h"

namespace {

using namespace qv;
using bench::SleepCounter;

struct NullBar final : RadioProgress {
    void set_progress(const std::string&, double) override {}
};

bool run(uint32_t latency_ms)
{
    using Steady = std::chrono::steady_clock;
    VirtualClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = latency_ms;
    SimRadio radio(bus.unit());
    SimRadioFlash target(radio);
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (link.open_programmer() != OpenResult::Programmer) {
        std::fprintf(stderr, "no simulated programmer\n");
        return false;
    }
    link.drain_link();

    const std::string bin = test::pattern_bytes(200 * 1024, 1);
    const std::string zip = test::build_package(test::pattern_bytes(256, 2), bin);
    const std::optional<RadioPackage> package = read_radio_package(zip);
    if (!package) {
        std::fprintf(stderr, "package not accepted\n");
        return false;
    }

    SleepCounter flash_clock(clock);
    NoEventPump events;
    RadioTunnel tunnel(link, flash_clock, events);
    RadioFlasher flasher(link, flash_clock, events, tunnel);
    NullBar bar;
    if (!flasher.enter_radio_flash_mode(FlashModeRequest::ThroughUnit)) {
        std::fprintf(stderr, "no flash mode\n");
        return false;
    }

    const uint64_t t0 = clock.now_ms();
    const uint64_t slept0 = flash_clock.slept;
    const uint64_t written0 = bus.reports_written, read0 = bus.reports_read;
    const auto host0 = Steady::now();
    const bool ok = flasher.flash_package(*package, bar);
    const double host_ms = std::chrono::duration<double, std::milli>(Steady::now() - host0).count();
    const uint64_t total = clock.now_ms() - t0;
    const uint64_t slept = flash_clock.slept - slept0;
    const uint64_t reports = (bus.reports_written - written0) + (bus.reports_read - read0);
    const bool same = ok && std::string(target.image.begin(), target.image.end()) == bin;

    std::printf("200 KB package through the radio tunnel, %u ms per report\n", latency_ms);
    std::printf("  result                  %s, image %s\n", ok ? "programmed" : "FAILED",
                same ? "equal to the bin" : "DIFFERENT");
    std::printf("  transfer time           %llu ms (%.1f s)\n",
                static_cast<unsigned long long>(total), double(total) / 1000.0);
    std::printf("  tunnel's own bound      %llu ms (%llu reports x %u ms)\n",
                static_cast<unsigned long long>(reports * latency_ms),
                static_cast<unsigned long long>(reports), latency_ms);
    std::printf("  protocol's own pauses   %llu ms\n", static_cast<unsigned long long>(slept));
    std::printf("  pieces sent             %llu (%llu repeated)\n",
                static_cast<unsigned long long>(flasher.pieces_sent),
                static_cast<unsigned long long>(flasher.pieces_repeated));
    std::printf("  throughput              %.0f bytes/s\n",
                total ? double(bin.size()) * 1000.0 / double(total) : 0.0);
    std::printf("  host time               %.1f ms\n", host_ms);
    return same;
}

}  // namespace

int main()
{
    const bool ok = run(1) && run(0);
    return ok ? 0 : 1;
}
