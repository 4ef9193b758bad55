// A whole load_configuration and write_configuration (the headless flows
// over controls without widgets) against the simulated unit, each HID
// report costing 1 ms of real time (a full-speed USB frame).
//
// The protocol's own waits are the clock sleeps of the exchange: report
// latency and the read time-outs that end each drain of the link. They are
// measured as the real time spent asleep; whatever else the wall time holds
// is what the program (and the simulator behind it) adds.
//
// The protocol's minimum, per exchange (send_command drains the link first:
// one poll report and a read that waits out its 25 ms time-out when nothing
// is pending):
//   read:   1 poll + request reports + 1 poll + reply reports, one drain
//   write:  1 poll + write reports; then the read-back request, whose drain
//           collects the write's acknowledgement (1 poll + its report, 1
//           poll), + request reports + 1 poll + reply reports; two drains
//   command 9: 1 poll + 1 report, one drain
#include <chrono>
#include <cstdio>

#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "link/link.h"
#include "link/unit_memory.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace {

constexpr int RUNS = 5;
constexpr unsigned REPORT_MS = 1;
constexpr unsigned DRAIN_TIMEOUT_MS = 25;

using Steady = std::chrono::steady_clock;

double ms_since(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The real clock, noting how long its sleeps really took.
class TimedClock final : public qv::Clock {
public:
    uint64_t now_ms() const override { return real_.now_ms(); }
    int64_t wall_time() const override { return real_.wall_time(); }
    void sleep_ms(uint32_t ms) override
    {
        const auto start = Steady::now();
        real_.sleep_ms(ms);
        asleep_ms += ms_since(start);
        requested_ms += ms;
    }
    double asleep_ms = 0;
    double requested_ms = 0;

private:
    qv::RealClock real_;
};

unsigned reports_for(unsigned payload_bytes, bool wide)
{
    const unsigned chars = 2 * payload_bytes + 8;  // "!" LEN CMD payload CHK "#"
    const unsigned per_report = wide ? 62 : 7;
    return (chars + per_report - 1) / per_report;
}

struct Minimum {
    unsigned reports = 0;
    unsigned ms = 0;
    void read(unsigned length, bool extended, bool wide)
    {
        const unsigned header = extended ? 3 : 2;
        reports += 1 + reports_for(header, wide) + 1 + reports_for(header + length, wide);
        ms += DRAIN_TIMEOUT_MS;
    }
    void write(unsigned length, bool extended, bool wide)
    {
        const unsigned header = extended ? 3 : 2;
        reports += 1 + reports_for(header + length, wide);
        reports += 1 + reports_for(1, wide) + 1;  // the acknowledgement, drained
        reports += reports_for(header, wide) + 1 + reports_for(header + length, wide);
        ms += 2 * DRAIN_TIMEOUT_MS;
    }
    void command(bool wide)
    {
        reports += 1 + reports_for(0, wide);
        ms += DRAIN_TIMEOUT_MS;
    }
    void finish() { ms += reports * REPORT_MS; }
};

struct Figures {
    double wall = 0, asleep = 0, requested = 0, reports = 0;
    int failures = 0;
};

enum class Flow { Load, Write };

Figures run(Flow flow, uint16_t product, uint32_t firmware)
{
    TimedClock clock;
    qv::SimBus bus{clock};
    bus.report_latency_ms = REPORT_MS;
    bus.plug_programmer(product);
    bus.unit().set_firmware_version(static_cast<uint16_t>(firmware));
    bus.unit().variant = 0;
    // A level that needs the extension bytes, so the load reads them too.
    bus.unit().memory[0x201] = 0xFE;
    bus.unit().memory[0x217] = 0x01;
    bus.unit().memory[0x210] = 0x2B;
    qv::Link link{bus, clock};
    Figures f;
    if (link.open_programmer() != qv::OpenResult::Programmer) {
        f.failures = RUNS;
        return f;
    }
    qv::UnitFacts facts;
    facts.device_type = 612;
    facts.firmware_version = firmware;
    qv::ValueControls controls(firmware, qv::vehicle_table());
    qv::ConfigIo io(link, facts, controls);
    if (!io.load_configuration(qv::LoadSilent))
        ++f.failures;  // controls with the unit's values

    for (int i = 0; i < RUNS; ++i) {
        // The unit acknowledges command 9 after a save; that reply belongs
        // to the run before, so it is drained outside the measurement.
        link.drain_link();
        const uint64_t reports = bus.reports_written + bus.reports_read;
        const double asleep = clock.asleep_ms, requested = clock.requested_ms;
        const auto start = Steady::now();
        bool ok;
        if (flow == Flow::Load)
            ok = io.load_configuration(qv::LoadFromUnit);
        else
            ok = io.write_configuration() == qv::WriteResult::Saved;
        f.wall += ms_since(start) / RUNS;
        if (!ok)
            ++f.failures;
        f.asleep += (clock.asleep_ms - asleep) / RUNS;
        f.requested += (clock.requested_ms - requested) / RUNS;
        f.reports += static_cast<double>(bus.reports_written + bus.reports_read - reports) / RUNS;
    }
    return f;
}

Minimum minimum(Flow flow, uint16_t product, uint32_t firmware)
{
    const bool wide = product == 0xF1C9;
    const bool extended = firmware > qv::MEMORY_EXTENDED_FIRMWARE;
    Minimum m;
    for (int block = 0; block < qv::CONFIG_BLOCK_COUNT; ++block) {
        if (!qv::ConfigIo::block_reachable(block, firmware))
            continue;
        const unsigned length = qv::CONFIG_BLOCKS[block].length;
        if (flow == Flow::Load) {
            m.read(length, extended, wide);
            if (block == qv::BlockMain) {
                m.read(1, extended, wide);  // 0x217
                m.read(1, extended, wide);  // 0x210
            }
        } else {
            m.write(length, extended, wide);
            if (block == qv::BlockFurther && qv::writes_can_level_extension(firmware)) {
                m.write(1, extended, wide);
                m.write(1, extended, wide);
            }
        }
    }
    if (flow == Flow::Write)
        m.command(wide);
    m.finish();
    return m;
}

}  // namespace

int main()
{
    struct Case {
        const char* name;
        Flow flow;
        uint16_t product;
        uint32_t firmware;
    };
    const Case cases[] = {
        {"load, wide, full address", Flow::Load, 0xF1C9, 0x41E},
        {"load, narrow, full address", Flow::Load, 0xF1F7, 0x41E},
        {"load, wide, one-byte form", Flow::Load, 0xF1C9, 0x344},
        {"write, wide, full address", Flow::Write, 0xF1C9, 0x41E},
        {"write, narrow, full address", Flow::Write, 0xF1F7, 0x41E},
        {"write, wide, one-byte form", Flow::Write, 0xF1C9, 0x344},
    };
    std::printf(
        "configuration flows against the simulator, %u ms per report, real clock, "
        "%d runs each (means)\n",
        REPORT_MS, RUNS);
    std::printf("%-30s %9s %9s %9s %9s %8s %8s %8s %6s\n", "case", "wall ms", "asleep", "added",
                "added %", "reports", "min rep", "min ms", "failed");
    for (const Case& c : cases) {
        const Figures f = run(c.flow, c.product, c.firmware);
        const Minimum m = minimum(c.flow, c.product, c.firmware);
        const double added = f.wall - f.asleep;
        std::printf("%-30s %9.1f %9.1f %9.2f %8.2f%% %8.1f %8u %8u %6d\n", c.name, f.wall, f.asleep,
                    added, f.asleep > 0 ? 100.0 * added / f.asleep : 0.0, f.reports, m.reports,
                    m.ms, f.failures);
    }
    std::printf(
        "asleep: real time spent in the clock's sleeps (report latency, read time-outs);\n"
        "added: wall time beyond them, the program's and the simulator's own work;\n"
        "goal: added under 10 %% of asleep.\n");
    return 0;
}
