// Time and report count of one read_unit_memory against the simulated unit,
// each HID report costing 1 ms of real time (a full-speed USB frame).
//
// The protocol's minimum for one read: send_command first drains the link
// (one poll report and a read that waits out its 25 ms time-out when nothing
// is pending), then the request's reports; the first poll after it brings
// the whole reply. Reports: 1 poll + request reports + 1 poll + reply
// reports; time: that many milliseconds plus the drain's 25 ms.
#include <chrono>
#include <cstdio>

#include "link/link.h"
#include "link/unit_memory.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace {

constexpr int RUNS = 20;
constexpr unsigned REPORT_MS = 1;
constexpr unsigned DRAIN_TIMEOUT_MS = 25;

unsigned reports_for(unsigned payload_bytes, bool wide)
{
    const unsigned chars = 2 * payload_bytes + 8;  // "!" LEN CMD payload CHK "#"
    const unsigned per_report = wide ? 62 : 7;
    return (chars + per_report - 1) / per_report;
}

struct Figures {
    double ms_mean = 0, ms_min = 1e9, ms_max = 0;
    double reports = 0;
    int failures = 0;
};

Figures run(uint16_t product, uint32_t firmware, uint16_t address, unsigned length)
{
    qv::RealClock clock;
    qv::SimBus bus{clock};
    bus.report_latency_ms = REPORT_MS;
    bus.plug_programmer(product);
    bus.unit().set_firmware_version(static_cast<uint16_t>(firmware));
    qv::Link link{bus, clock};
    Figures f;
    if (link.open_programmer() != qv::OpenResult::Programmer) {
        f.failures = RUNS;
        return f;
    }
    for (int i = 0; i < RUNS; ++i) {
        const uint64_t before = bus.reports_written + bus.reports_read;
        const auto start = std::chrono::steady_clock::now();
        if (qv::read_unit_memory(link, firmware, address, length) != qv::MemoryResult::Ok)
            ++f.failures;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        f.ms_mean += ms / RUNS;
        f.ms_min = ms < f.ms_min ? ms : f.ms_min;
        f.ms_max = ms > f.ms_max ? ms : f.ms_max;
        f.reports += static_cast<double>(bus.reports_written + bus.reports_read - before) / RUNS;
    }
    return f;
}

}  // namespace

int main()
{
    struct Case {
        const char* name;
        uint16_t product;
        uint32_t firmware;
        uint16_t address;
        unsigned length;
    };
    const Case cases[] = {
        {"wide, full address, 9 bytes", 0xF1C9, 0x41E, 0x200, 9},
        {"wide, full address, 56 bytes", 0xF1C9, 0x41E, 0x200, 56},
        {"wide, one-byte form, 9 bytes", 0xF1C9, 0x344, 0x200, 9},
        {"narrow, full address, 9 bytes", 0xF1F7, 0x41E, 0x200, 9},
        {"narrow, full address, 56 bytes", 0xF1F7, 0x41E, 0x200, 56},
    };
    std::printf(
        "read_unit_memory against the simulator, %u ms per report, real clock, %d runs each\n",
        REPORT_MS, RUNS);
    std::printf("%-34s %9s %9s %9s %8s %12s %12s %6s\n", "case", "mean ms", "min ms", "max ms",
                "reports", "min reports", "min ms", "failed");
    for (const Case& c : cases) {
        const bool wide = c.product == 0xF1C9;
        const bool extended = c.firmware > qv::MEMORY_EXTENDED_FIRMWARE;
        const unsigned request = extended ? 3 : 2;
        const unsigned reply = (extended ? 3 : 2) + c.length;
        const unsigned min_reports = 1 + reports_for(request, wide) + 1 + reports_for(reply, wide);
        const unsigned min_ms = min_reports * REPORT_MS + DRAIN_TIMEOUT_MS;
        const Figures f = run(c.product, c.firmware, c.address, c.length);
        std::printf("%-34s %9.2f %9.2f %9.2f %8.1f %12u %12u %6d\n", c.name, f.ms_mean, f.ms_min,
                    f.ms_max, f.reports, min_reports, min_ms, f.failures);
    }
    return 0;
}
