// The simulated unit's stream of text lines, read through the link.
#include <gtest/gtest.h>

#include <string>

#include "link/link.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_text.h"

namespace qv {
namespace {

TEST(SimTextStream, SendsItsLinesAtTheRateOnTheClock)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_kind(SimKind::Wide);
    Link link(bus, clock);
    std::string text;
    Subscription console = link.unit_text.attach(
        [&](const uint8_t* t, size_t n) { text.append(reinterpret_cast<const char*>(t), n); });
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    SimTextStream stream(bus.unit(), clock, 200,
                         [](uint64_t n) { return "line " + std::to_string(n) + "\n"; });
    // At least one second of 10 ms turns (reads take virtual time too).
    for (int turn = 0; turn < 100; ++turn) {
        clock.sleep_ms(10);
        link.wait_turn();
    }
    const uint64_t due_at_end = clock.now_ms() * 200 / 1000;
    EXPECT_GE(stream.lines_sent(), 200u);
    EXPECT_LE(stream.lines_sent(), due_at_end);
    // At most the lines of the last turn (a poll, a read, the pause) wait.
    EXPECT_GE(stream.lines_sent() + 20, due_at_end);
    link.drain_link();
    // Every line arrived, in order.
    std::string expected;
    for (uint64_t n = 0; n < stream.lines_sent(); ++n)
        expected += "line " + std::to_string(n) + "\n";
    EXPECT_EQ(text, expected);
}

TEST(SimTextStream, LongPauseSendsAtMostOneSecondOfLines)
{
    VirtualClock clock;
    SimUnit unit;
    int made = 0;
    SimTextStream stream(unit, clock, 50, [&](uint64_t) {
        ++made;
        return std::string("x\n");
    });
    clock.advance(60000);
    stream.pump();
    EXPECT_EQ(stream.lines_sent(), 3000u);  // the skipped lines count as passed
    EXPECT_EQ(made, 51);
}

}  // namespace
}  // namespace qv
