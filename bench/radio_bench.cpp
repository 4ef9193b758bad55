// The radio windows against the simulated unit and radio module, at 1 ms
// and at 0 ms per HID report, on the virtual clock (which counts every
// sleep and read time-out as the real clock would spend it):
//   - opening the radio module window with 12 paired devices,
//   - downloading the 12 paired devices again (the list the window reloads),
//   - opening the radio monitor.
//
// Each prints the time it takes beside the protocol's own floor: its
// prescribed pauses (100 ms after each request text, the handshake's
// 50 ms, the 10 and 20 ms status pauses, the monitor's 200 and 50 ms) plus
// the HID reports it needed, each taking its report slot; and the ratio of
// the two. What lies above the floor is read time-outs: drains and receive
// passes that found nothing waiting. The monitor's opening prescribes two
// such reads itself: its suspend request is sent with the drain of every
// plain command, and the frames after it are received "until no more
// arrive", which only a read that finds nothing can tell; its floor counts
// those two receive turns, measured on the same link beforehand.
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/open_programmer.h"
#include "bench/sleep_counter.h"
#include "radio/radio_module.h"
#include "radio/remote_monitor.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim/sim_remote.h"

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

struct NullMonitorView final : RemoteMonitorView {
    int messages = 0;
    void show_message(const std::string&) override { ++messages; }
    void busy_on() override {}
    void busy_off() override {}
    void build() override {}
    void destroy() override {}
    void refresh() override {}
};

enum class Work { OpenWindow, DeviceList, OpenMonitor };

const char* work_name(Work w)
{
    switch (w) {
    case Work::OpenWindow: return "open radio module window, 12 paired devices";
    case Work::DeviceList: return "download the 12 paired devices again";
    case Work::OpenMonitor: return "open radio monitor";
    }
    return "";
}

bool run(Work work, uint32_t latency_ms)
{
    using Steady = std::chrono::steady_clock;
    VirtualClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = latency_ms;
    SimRadio radio(bus.unit());
    SimRemoteReceiver receiver(bus.unit());
    for (int i = 0; i < 12; ++i)
        radio.devices.push_back({1 + i % 6, 2, "DEVICE " + std::to_string(i + 1)});
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (!bench::open_quiet_programmer(link))
        return false;

    // One receive turn that finds nothing, without its report slots.
    const uint64_t turn0 = clock.now_ms(), turn_reports0 = bus.reports_written + bus.reports_read;
    link.wait_turn();
    const uint64_t empty_turn_ms =
        clock.now_ms() - turn0 -
        (bus.reports_written + bus.reports_read - turn_reports0) * latency_ms;

    SleepCounter radio_clock(clock);
    NoEventPump events;
    RadioShared shared;
    NullView view;
    RadioModule module(link, radio_clock, events, shared, view);
    NullMonitorView monitor_view;
    RemoteMonitor monitor(link, radio_clock, events, shared, monitor_view);
    if (work == Work::DeviceList) {
        module.open_radio_window();
        // The window's own turns of the main loop come between.
        link.wait_turn();
    }

    const uint64_t t0 = clock.now_ms();
    const uint64_t slept0 = radio_clock.slept;
    const uint64_t written0 = bus.reports_written, read0 = bus.reports_read;
    const uint64_t requests0 = module.tunnel.requests, attempts0 = module.tunnel.attempts;
    const auto host0 = Steady::now();
    bool done = false;
    switch (work) {
    case Work::OpenWindow:
        module.open_radio_window();
        done = module.is_open();
        break;
    case Work::DeviceList: done = module.download_device_list(); break;
    case Work::OpenMonitor:
        monitor.open_radio_monitor();
        done = monitor.is_open();
        break;
    }
    const double host_ms = std::chrono::duration<double, std::milli>(Steady::now() - host0).count();
    const uint64_t total = clock.now_ms() - t0;
    const uint64_t slept = radio_clock.slept - slept0;
    const uint64_t reports = (bus.reports_written - written0) + (bus.reports_read - read0);
    const uint64_t prescribed_turns = work == Work::OpenMonitor ? 2 : 0;
    const uint64_t floor = slept + reports * latency_ms + prescribed_turns * empty_turn_ms;

    int loaded = 0;
    for (const RadioRow& row : module.rows)
        loaded += row.loaded;
    std::printf("%s, %u ms per report\n", work_name(work), latency_ms);
    if (work == Work::OpenMonitor)
        std::printf("  monitor open            %s, %d messages\n", done ? "yes" : "NO",
                    monitor_view.messages);
    else
        std::printf("  done                    %s, %d rows loaded, %d messages\n",
                    done ? "yes" : "NO", loaded, view.messages);
    std::printf("  time                    %llu ms\n", static_cast<unsigned long long>(total));
    std::printf("  protocol's own waits    %llu ms\n", static_cast<unsigned long long>(slept));
    std::printf("  report slots            %llu ms (%llu reports x %u ms)\n",
                static_cast<unsigned long long>(reports * latency_ms),
                static_cast<unsigned long long>(reports), latency_ms);
    if (prescribed_turns)
        std::printf("  prescribed empty reads  %llu ms (%llu x %llu ms)\n",
                    static_cast<unsigned long long>(prescribed_turns * empty_turn_ms),
                    static_cast<unsigned long long>(prescribed_turns),
                    static_cast<unsigned long long>(empty_turn_ms));
    std::printf("  floor                   %llu ms\n", static_cast<unsigned long long>(floor));
    std::printf("  ratio                   %.2f\n", floor ? double(total) / double(floor) : 0.0);
    std::printf("  text requests           %llu (%llu attempts)\n",
                static_cast<unsigned long long>(module.tunnel.requests - requests0),
                static_cast<unsigned long long>(module.tunnel.attempts - attempts0));
    std::printf("  HID reports             %llu written + %llu read\n",
                static_cast<unsigned long long>(bus.reports_written - written0),
                static_cast<unsigned long long>(bus.reports_read - read0));
    std::printf("  host time               %.1f ms\n", host_ms);
    return done && (work == Work::OpenMonitor || loaded == 12);
}

}  // namespace

int main()
{
    bool ok = true;
    for (Work work : {Work::OpenWindow, Work::DeviceList, Work::OpenMonitor})
        for (uint32_t latency : {1u, 0u})
            ok = run(work, latency) && ok;
    return ok ? 0 : 1;
}
