// The link's one wait for an answer, and what happens to the frames the
// unit sends on its own meanwhile: they reach their subscribers instead of
// being lost to the wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/commands.h"
#include "link/link.h"
#include "support/link_rig.h"

namespace qv {
namespace {

using test::SimLinkRig;

// Copies the payload out of the frame so that expectations compare contents by value and the copy
// lasts after the callback's frame reference is gone.
std::vector<uint8_t> payload_of(const RxFrame& f)
{
    return std::vector<uint8_t>(f.payload(), f.payload() + f.payload_len());
}

// Before the unit answers `command`, it sends these frames of its own.
void emit_before_answer(SimUnit& unit, uint8_t command,
                        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> frames)
{
    // The lambda captures the frames by value because the handler is stored in the unit and runs
    // later, when the command arrives, after this function has returned.
    unit.set_handler(command, [frames](SimUnit& u, const SimFrame&) {
        for (const auto& [c, p] : frames)
            u.emit(c, p);
        return false;  // the unit answers as usual after them
    });
}

// The loop runs once per product kind, so the wait is exercised with both report sizes the rig can
// build.
TEST(WaitFor, OtherFramesOnTheWayReachTheirSubscribers)
{
    for (uint16_t product : {SIM_PRODUCT_WIDE, SIM_PRODUCT_NARROW[0]}) {
        SCOPED_TRACE(product);
        SimLinkRig rig(product);
        std::vector<std::vector<uint8_t>> diagnostics;
        // The token has to stay in scope for the whole iteration; the observer test below shows
        // that resetting a token ends delivery.
        Subscription token = rig.link.subscribe(
            cmd::DIAGNOSTIC, [&](const RxFrame& f) { diagnostics.push_back(payload_of(f)); });
        // Three unsolicited frames come before the reply: two diagnostics, and between them a
        // frame with command 0x8E that has no subscriber. The expectation below shows that the
        // subscriber gets both diagnostics in order and never sees the 0x8E frame.
        emit_before_answer(rig.unit(), cmd::SERIAL_NUMBER,
                           {{cmd::DIAGNOSTIC, {1, 2}}, {0x8E, {9}}, {cmd::DIAGNOSTIC, {3}}});

        rig.link.send_command(cmd::SERIAL_NUMBER, nullptr, 0);
        // On success the accepted frame is left in rig.link.rx_frame. The 99 turns are far more
        // than this exchange needs.
        ASSERT_TRUE(rig.link.wait_for(cmd::REPLY, 99));
        // These four bytes are the simulated unit's answer to SERIAL_NUMBER. They prove that the
        // answer, and not one of the emitted frames, was the frame kept.
        EXPECT_EQ(payload_of(rig.link.rx_frame), (std::vector<uint8_t>{0xD2, 0x04, 0, 0}));
        EXPECT_EQ(diagnostics, (std::vector<std::vector<uint8_t>>{{1, 2}, {3}}));
    }
}

// The optional predicate can refuse frames of the command being awaited. Refused frames go to the
// subscribers as if unsolicited, and the wait keeps polling.
TEST(WaitFor, FramesTheTestRefusesArePassedOnAndTheWaitGoesOn)
{
    SimLinkRig rig;
    int routed = 0;
    Subscription token = rig.link.subscribe(cmd::REPLY, [&](const RxFrame&) { ++routed; });
    emit_before_answer(rig.unit(), cmd::VARIANT, {{cmd::REPLY, {0x55}}, {cmd::REPLY, {0x66}}});
    // Variant 2 makes the genuine answer a single byte of value 2, which passes the predicate's
    // check for values below 0x10. The emitted 0x55 and 0x66 replies fail it.
    rig.unit().variant = 2;

    rig.link.send_command(cmd::VARIANT, nullptr, 0);
    const bool got = rig.link.wait_for(cmd::REPLY, 99, [](const RxFrame& f) {
        return f.payload_len() == 1 && f.payload()[0] < 0x10;
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(rig.link.rx_frame.payload()[0], 2);
    // Two is the number of refused replies, 0x55 and 0x66. The accepted frame is not routed as
    // well.
    EXPECT_EQ(routed, 2) << "the refused replies went to the subscriber, the taken one did not";
}

TEST(WaitFor, GivesUpAfterItsTurns)
{
    struct Case {
        int turns;
        bool unit_silent;
        bool got;
    };
    // Each case is turns, silent unit, expected result. One turn is enough for a responsive unit.
    // A silent unit fails with 5 or with 99 turns. Zero turns fails even when the unit would
    // answer.
    const Case cases[] = {{1, false, true}, {5, true, false}, {99, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        SimLinkRig rig;
        rig.unit().silent = c.unit_silent;
        rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
        // The snapshot is taken after send_command, so only the polls made by wait_for are
        // counted.
        const uint64_t polls = rig.bus.programmer()->polls;
        EXPECT_EQ(rig.link.wait_for(cmd::IDENTITY, c.turns), c.got);
        // One poll per turn at most: the count bounds the wait, not a clock.
        EXPECT_LE(rig.bus.programmer()->polls - polls, static_cast<uint64_t>(c.turns));
        // A wait that gives up uses every turn, one poll each: 5 turns gives 5 polls, and 0 turns
        // gives none.
        if (!c.got) {
            EXPECT_EQ(rig.bus.programmer()->polls - polls, static_cast<uint64_t>(c.turns));
        }
    }
}

TEST(WaitFor, FramesWithoutSubscribersAreDroppedAsBefore)
{
    SimLinkRig rig;
    emit_before_answer(rig.unit(), cmd::IDENTIFY, {{cmd::DIAGNOSTIC, {1}}});
    rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
    ASSERT_TRUE(rig.link.wait_for(cmd::IDENTITY, 99));
    // Nothing is left pending: the diagnostic without a subscriber was discarded during the wait,
    // not queued for later.
    EXPECT_FALSE(rig.link.rx_pending());
    // So a later wait for DIAGNOSTIC finds nothing and fails after its 3 turns.
    EXPECT_FALSE(rig.link.wait_for(cmd::DIAGNOSTIC, 3));
}

TEST(WaitFor, DrainPassesSubscribedFramesOnAndDropsTheRest)
{
    SimLinkRig rig;
    std::vector<uint8_t> commands;
    Subscription token = rig.link.subscribe(
        cmd::DIAGNOSTIC, [&](const RxFrame& f) { commands.push_back(f.command()); });
    // These are emitted before any command, so they sit unread until send_command drains the link.
    rig.unit().emit(cmd::DIAGNOSTIC, {1});
    rig.unit().emit(cmd::REPLY, {2});
    rig.unit().emit(cmd::DIAGNOSTIC, {3});
    rig.link.send_command(cmd::IDENTIFY, nullptr, 0);  // drains first
    // Only the two DIAGNOSTIC frames reached the subscriber, in order, and the REPLY was dropped.
    // The wait below still gets IDENTITY, so draining before the send did not consume the answer.
    EXPECT_EQ(commands, (std::vector<uint8_t>{cmd::DIAGNOSTIC, cmd::DIAGNOSTIC}));
    ASSERT_TRUE(rig.link.wait_for(cmd::IDENTITY, 99));
}

TEST(LinkObserver, SeesEveryReportBothWays)
{
    for (uint16_t product : {SIM_PRODUCT_WIDE, SIM_PRODUCT_NARROW[0]}) {
        SCOPED_TRACE(product);
        SimLinkRig rig(product);
        const size_t report_size = static_cast<size_t>(rig.link.report_size);
        std::vector<std::vector<uint8_t>> sent, received;
        Subscription token = rig.link.observe([&](ReportDirection d, const uint8_t* r, size_t n) {
            (d == ReportDirection::Sent ? sent : received).emplace_back(r, r + n);
        });
        // The baselines keep earlier traffic out of the count, so the observer's lists must match
        // exactly this exchange's reports.
        const uint64_t written0 = rig.bus.reports_written, read0 = rig.bus.reports_read;
        rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
        ASSERT_TRUE(rig.link.wait_for(cmd::IDENTITY, 99));

        EXPECT_EQ(sent.size(), rig.bus.reports_written - written0);
        EXPECT_EQ(received.size(), rig.bus.reports_read - read0);
        ASSERT_FALSE(sent.empty());
        ASSERT_FALSE(received.empty());
        for (const auto& r : sent) {
            // Sent reports carry a leading report ID byte of zero on top of report_size. Received
            // reports come without it, at exactly report_size.
            EXPECT_EQ(r.size(), report_size + 1);
            EXPECT_EQ(r[0], 0) << "report ID first";
        }
        for (const auto& r : received)
            EXPECT_EQ(r.size(), report_size);
        // The identity request is in what was sent, the identity frame in
        // what came back (wide reports carry it whole).
        std::string out_text, in_text;
        for (const auto& r : sent)
            out_text.append(r.begin(), r.end());
        for (const auto& r : received)
            in_text.append(r.begin(), r.end());
        // The text search runs only for 64-byte reports, because narrower reports split the frames
        // across several reports.
        if (report_size == 64) {
            EXPECT_NE(out_text.find("!0101AC#"), std::string::npos);
            EXPECT_NE(in_text.find("!0508"), std::string::npos);
        }

        // After the reset, a second IDENTIFY must add nothing to sent: the observer is gone.
        token.reset();
        const size_t before = sent.size();
        rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
        EXPECT_EQ(sent.size(), before);
    }
}

TEST(LinkUnitText, TextIsHeldUntilAConsoleAttaches)
{
    SimLinkRig rig;
    // Resetting the rig's console attachment leaves unit text with no recipient, so it has to be
    // held.
    rig.console_attached.reset();  // no console yet
    rig.unit().send_text("GSM registered\n");
    rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
    ASSERT_TRUE(rig.link.wait_for(cmd::IDENTITY, 99));
    EXPECT_TRUE(rig.console.empty());
    // One held entry corresponds to the single text line sent.
    EXPECT_EQ(rig.link.unit_text.held_texts(), 1u);

    std::vector<std::string> console;
    // Attaching replays the held text at once, before any further link traffic, which is why the
    // next line can check the console right away.
    Subscription token = rig.link.unit_text.attach([&](const uint8_t* t, size_t n) {
        console.emplace_back(reinterpret_cast<const char*>(t), n);
    });
    EXPECT_EQ(console, (std::vector<std::string>{"GSM registered\n"}));
    rig.unit().send_text("armed\n");
    // Text that arrives after the console is attached goes straight to it, so nothing is held
    // again.
    rig.link.drain_link();
    EXPECT_EQ(console.back(), "armed\n");
    EXPECT_EQ(rig.link.unit_text.held_texts(), 0u);
}

}  // namespace
}  // namespace qv
