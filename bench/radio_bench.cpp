// Opening the radio module window with 12 paired devices against the
// simulated unit and radio module, 1 ms per HID report, on the virtual
// clock (which counts every sleep and read time-out as the real clock
// would spend it).
//
// Prints the time the opening takes, the part of it that the radio
// protocol itself prescribes (its sleeps: 100 ms after each request text,
// the handshake's 50 ms, the 10 and 20 ms status pauses), the rest spent on
// the link (report slots, read time-outs of the drains and receive turns),
// the exchanges and HID reports, and the host time the simulation took.
#include <chrono>
#include <cstdio>

#include "bench/sleep_counter.h"
#include "radio/radio_module.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"

namespace {

using namespace qv;
using bench::SleepCounter;

struct NullView final : RadioModuleView {
    int messages = 0;
    void show_message(const std::string&) override { ++messages; }
    bool ask_question(const std::string&) override { return false; }
    void busy_on() override {}
    void busy_off() override {}
    void build() override {}
    void destroy() override {}
    void refresh() override {}
    void set_name_entry(const std::string&) override {}
};

bool run(uint32_t latency_ms)
{
    using Steady = std::chrono::steady_clock;
    VirtualClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = latency_ms;
    SimRadio radio(bus.unit());
    for (int i = 0; i < 12; ++i)
        radio.devices.push_back({1 + i % 6, 2, "DEVICE " + std::to_string(i + 1)});
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (link.open_programmer() != OpenResult::Programmer) {
        std::fprintf(stderr, "no simulated programmer\n");
        return false;
    }
    link.drain_link();

    SleepCounter radio_clock(clock);
    NoEventPump events;
    RadioShared shared;
    NullView view;
    RadioModule module(link, radio_clock, events, shared, view);

    const uint64_t t0 = clock.now_ms();
    const uint64_t written0 = bus.reports_written, read0 = bus.reports_read;
    const auto host0 = Steady::now();
    module.open_radio_window();
    const double host_ms = std::chrono::duration<double, std::milli>(Steady::now() - host0).count();
    const uint64_t total = clock.now_ms() - t0;

    int loaded = 0;
    for (const RadioRow& row : module.rows)
        loaded += row.loaded;
    std::printf("open radio module window, 12 paired devices, %u ms per report\n", latency_ms);
    std::printf("  window open             %s, %d rows loaded, %d messages\n",
                module.is_open() ? "yes" : "NO", loaded, view.messages);
    std::printf("  time to open            %llu ms\n", static_cast<unsigned long long>(total));
    std::printf("  protocol's own waits    %llu ms (%.0f%%)\n",
                static_cast<unsigned long long>(radio_clock.slept),
                total ? 100.0 * double(radio_clock.slept) / double(total) : 0.0);
    std::printf("  link (reports, reads)   %llu ms\n",
                static_cast<unsigned long long>(total - radio_clock.slept));
    std::printf("  text requests           %llu (%llu attempts)\n",
                static_cast<unsigned long long>(module.tunnel.requests),
                static_cast<unsigned long long>(module.tunnel.attempts));
    std::printf("  HID reports             %llu written + %llu read\n",
                static_cast<unsigned long long>(bus.reports_written - written0),
                static_cast<unsigned long long>(bus.reports_read - read0));
    std::printf("  host time               %.1f ms\n", host_ms);
    return module.is_open() && loaded == 12;
}

}  // namespace

int main()
{
    const bool ok = run(1) && run(0);
    return ok ? 0 : 1;
}
