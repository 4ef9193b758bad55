// The module test windows' exchanges against a silent unit (it takes every
// request and answers none), on the virtual clock, which counts every sleep
// and read time-out as the real clock would spend it.
//
// Each try of a wait is "wait 50 ms, then receive until nothing is
// waiting"; with nothing waiting, that receive is one empty read, which
// ends on its 25 ms time-out. So a silent unit is bound to cost 10 tries
// (0.75 s) per poll step, 40 (3 s) per bistable button and 20 (1.5 s) per
// KQ002 test. Prints for each the time taken, that bound, their ratio, the
// part spent in the waits' own sleeps and the HID reports.
#include <array>
#include <cstdint>
#include <cstdio>

#include "bench/open_programmer.h"
#include "bench/sleep_counter.h"
#include "link/link.h"
#include "modules/module_tests.h"
#include "sim/sim_bus.h"

namespace {

using namespace qv;
using bench::SleepCounter;

// The time-out of a read that finds nothing waiting.
constexpr uint64_t EMPTY_READ_MS = 25;

struct Figures {
    uint64_t time_ms = 0;
    uint64_t slept_ms = 0;
    uint64_t reports = 0;
};

template <typename Exchange>
Figures measure(VirtualClock& clock, SleepCounter& counted, SimBus& bus, Exchange exchange)
{
    const uint64_t t0 = clock.now_ms(), slept0 = counted.slept;
    const uint64_t reports0 = bus.reports_written + bus.reports_read;
    exchange();
    return {clock.now_ms() - t0, counted.slept - slept0,
            bus.reports_written + bus.reports_read - reports0};
}

bool print(const char* what, const Figures& f, int tries)
{
    const uint64_t bound = static_cast<uint64_t>(tries) * (TEST_WAIT_MS + EMPTY_READ_MS);
    const double ratio = double(f.time_ms) / double(bound);
    std::printf(
        "  %-22s %6llu ms  bound %5llu ms  ratio %.2f  (sleeps %llu ms, %llu reports)\n", what,
        static_cast<unsigned long long>(f.time_ms), static_cast<unsigned long long>(bound), ratio,
        static_cast<unsigned long long>(f.slept_ms), static_cast<unsigned long long>(f.reports));
    return f.time_ms > 0;
}

bool run(uint32_t latency_ms)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = latency_ms;
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    if (!bench::open_quiet_programmer(link))
        return false;
    bus.unit().silent = true;

    SleepCounter counted(clock);
    ModuleTests tests(link, counted);
    std::printf("module test windows, silent unit, %u ms per report\n", latency_ms);

    // The step after 1 is 2: the AUX module's window, open.
    std::array<bool, TEST_SLOTS> open{};
    open[test_slot(TestAuxLoom, 0)] = true;
    tests.step = 1;
    bool polled = true;
    const Figures poll =
        measure(clock, counted, bus, [&] { polled = !tests.poll(open).has_value(); });
    bool failed = true;
    const Figures bistable = measure(
        clock, counted, bus, [&] { failed = !tests.bistable(TestKQ001, 0, true) && failed; });
    const Figures test = measure(clock, counted, bus, [&] {
        failed = !tests.kq002_test(0, {1, 1, 5, 1, 1, 5}) && failed;
    });

    bool ok = print("poll step (AUX module)", poll, POLL_TRIES);
    ok = print("bistable button", bistable, BISTABLE_TRIES) && ok;
    ok = print("KQ002 test", test, KQ002_TEST_TRIES) && ok;
    if (!polled || !failed) {
        std::fprintf(stderr, "the silent unit answered\n");
        return false;
    }
    return ok;
}

}  // namespace

int main()
{
    const bool ok = run(1) && run(0);
    return ok ? 0 : 1;
}
