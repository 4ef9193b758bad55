// Radio module firmware sent through the simulated unit's radio tunnel to
// the simulated module's update targets: a 200 KB package to the object
// target and a 32 KB ".ble" image to the block receiver, at 1 ms and at 0 ms
// per HID report, on the virtual clock (which counts every sleep and read
// time-out as the real clock would spend it).
//
// Prints the transfer time beside the protocol's own floor: the tunnel's
// bound (the HID reports the transfer needed, each taking its report slot,
// with no waiting beyond) plus the protocol's prescribed pauses (500 ms
// before each checksum, 5 ms response retries, the 3 s after a ".ble"
// image, ...), and the ratio of the two. What lies above the floor is read
// time-outs: drains and receive passes that found nothing waiting.
#include <chrono>
#include <cstdio>

#include "bench/open_programmer.h"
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

enum class Kind { Package, Ble };

bool run(Kind kind, uint32_t latency_ms)
{
    using Steady = std::chrono::steady_clock;
    VirtualClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = latency_ms;
    SimRadio radio(bus.unit());
    radio.hardware_digit = kind == Kind::Ble ? '0' : '3';
    SimRadioFlash target(radio);
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (!bench::open_quiet_programmer(link))
        return false;

    const size_t size = kind == Kind::Ble ? 32 * 1024 : 200 * 1024;
    const std::string bin = test::pattern_bytes(size, 1);
    std::optional<RadioPackage> package;
    BleImage image;
    if (kind == Kind::Package) {
        package = read_radio_package(test::build_package(test::pattern_bytes(256, 2), bin));
        if (!package) {
            std::fprintf(stderr, "package not accepted\n");
            return false;
        }
    } else {
        image = load_ble_image("BLERADIo" + bin);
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
    const bool ok = kind == Kind::Package ? flasher.flash_package(*package, bar)
                                          : flasher.flash_ble(image, bar);
    const double host_ms = std::chrono::duration<double, std::milli>(Steady::now() - host0).count();
    const uint64_t total = clock.now_ms() - t0;
    const uint64_t slept = flash_clock.slept - slept0;
    const uint64_t reports = (bus.reports_written - written0) + (bus.reports_read - read0);
    const uint64_t floor = reports * latency_ms + slept;
    const std::vector<uint8_t>& got = kind == Kind::Package ? target.image : target.ble_image;
    const bool same = ok && got.size() >= bin.size() &&
                      std::equal(bin.begin(), bin.end(), got.begin(),
                                 [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });

    if (kind == Kind::Package)
        std::printf("200 KB package through the radio tunnel, %u ms per report\n", latency_ms);
    else
        std::printf("32 KB .ble image through the radio tunnel, %u ms per report\n", latency_ms);
    std::printf("  result                  %s, image %s\n", ok ? "programmed" : "FAILED",
                same ? "equal to the file" : "DIFFERENT");
    std::printf("  transfer time           %llu ms (%.1f s)\n",
                static_cast<unsigned long long>(total), double(total) / 1000.0);
    std::printf("  tunnel's own bound      %llu ms (%llu reports x %u ms)\n",
                static_cast<unsigned long long>(reports * latency_ms),
                static_cast<unsigned long long>(reports), latency_ms);
    std::printf("  protocol's own pauses   %llu ms\n", static_cast<unsigned long long>(slept));
    std::printf("  floor                   %llu ms\n", static_cast<unsigned long long>(floor));
    std::printf("  ratio                   %.2f\n", floor ? double(total) / double(floor) : 0.0);
    if (kind == Kind::Package)
        std::printf("  pieces sent             %llu (%llu repeated)\n",
                    static_cast<unsigned long long>(flasher.pieces_sent),
                    static_cast<unsigned long long>(flasher.pieces_repeated));
    else
        std::printf("  blocks taken            %zu\n", target.block_offsets.size());
    std::printf("  throughput              %.0f bytes/s\n",
                total ? double(bin.size()) * 1000.0 / double(total) : 0.0);
    std::printf("  host time               %.1f ms\n", host_ms);
    return same;
}

}  // namespace

int main()
{
    bool ok = true;
    for (Kind kind : {Kind::Package, Kind::Ble})
        for (uint32_t latency : {1u, 0u})
            ok = run(kind, latency) && ok;
    return ok ? 0 : 1;
}
