// One request and its reply over the programmer link against the simulated
// unit, with 1 ms per HID report on the real clock (full-speed USB).
//
// Prints: reports written and read per exchange, beside the minimum the
// protocol needs (the request frame, one poll, one reply report, plus the
// drain's poll before sending), and the wall time beside the protocol's own
// waits (1 ms per report and the drain's 25 ms read that finds nothing).
#include <chrono>
#include <cstdio>

#include "bench/open_programmer.h"
#include "link/commands.h"
#include "link/link.h"
#include "sim/sim_bus.h"

int main()
{
    using namespace qv;
    using Steady = std::chrono::steady_clock;
    RealClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = 1;
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (!bench::open_quiet_programmer(link))
        return 1;

    const int rounds = 200;
    int replies = 0;
    uint64_t written0 = bus.reports_written, read0 = bus.reports_read;
    auto start = Steady::now();
    for (int i = 0; i < rounds; ++i) {
        link.send_command(cmd::IDENTIFY, nullptr, 0);
        if (link.wait_for(cmd::IDENTITY, 99))
            ++replies;
    }
    double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count() / rounds;
    double written = double(bus.reports_written - written0) / rounds;
    double read = double(bus.reports_read - read0) / rounds;

    // drain: one poll and a 25 ms read that finds nothing; then the request
    // (one report), one poll and the reply (one report).
    const double min_reports = 4;
    const double protocol_ms = min_reports * 1 + 25;
    std::printf("send_command(1) + identity reply, wide reports, 1 ms per report\n");
    std::printf("  replies                 %d of %d\n", replies, rounds);
    std::printf(
        "  reports per exchange    %.2f written + %.2f read = %.2f (protocol minimum %.0f)\n",
        written, read, written + read, min_reports);
    std::printf("  wall time per exchange  %.2f ms (protocol's own waits %.1f ms, ratio %.3f)\n",
                ms, protocol_ms, ms / protocol_ms);
    return replies == rounds ? 0 : 1;
}
