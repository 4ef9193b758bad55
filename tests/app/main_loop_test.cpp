// The main loop's connection states, driven turn by turn against the
// simulated programmer and unit on virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/identification.h"
#include "sim/sim_bus.h"

namespace qv {
namespace {

// Counts each host callback, so tests can check how often the loop tore down or showed a screen;
// answer is what each question about the CAN analyzer returns.
struct RecordingHost final : LoopHost {
    int tear_downs = 0;
    int searching_shown = 0;
    int please_wait_shown = 0;
    int bootloader_dialogs = 0;
    int questions = 0;
    bool answer = false;
    void tear_down() override { ++tear_downs; }
    void show_searching() override { ++searching_shown; }
    void show_please_wait() override { ++please_wait_shown; }
    void bootloader_dialog() override { ++bootloader_dialogs; }
    bool ask_remove_can_analyzer() override
    {
        ++questions;
        return answer;
    }
};

// Keeps the last text of each kind and counts accepted units; an empty dialog means no firmware
// error was shown.
struct RecordingView final : IdentificationView {
    std::string status, serial, hardware, dialog;
    int accepted = 0;
    void set_status(const std::string& t) override { status = t; }
    void set_serial(const std::string& t) override { serial = t; }
    void set_hardware(const std::string& t) override { hardware = t; }
    void firmware_error_dialog(const std::string& t) override { dialog = t; }
    void unit_accepted() override { ++accepted; }
};

// Counts the identifications the loop asks for.
struct CountingIdentifier final : UnitIdentifier {
    // Wraps the real identification and counts each call, so a test can see whether the loop
    // identified again.
    explicit CountingIdentifier(UnitIdentifier& inner) : inner(inner) {}
    IdentifyResult identify_unit() override
    {
        ++calls;
        return inner.identify_unit();
    }
    // A reference to the wrapped identifier, which must outlive this object; the fixture declares
    // identification before identifier.
    UnitIdentifier& inner;
    int calls = 0;
};

struct FakeAnalyzer final : CanAnalyzerCheck {
    CanAnalyzerState state = CanAnalyzerState::Absent;
    int detections = 0;
    int closes = 0;
    std::string written;
    std::vector<CanAnalyzerState> states_to_find;  // what each detection finds, then absent
    void can_analyzer_detect() override
    {
        // Detection n finds states_to_find[n], and any detection past the end finds Absent. For
        // example, {Open} gives Open on the first detection and Absent on the second.
        state = detections < static_cast<int>(states_to_find.size()) ? states_to_find[detections]
                                                                     : CanAnalyzerState::Absent;
        ++detections;
    }
    CanAnalyzerState can_analyzer_state() const override { return state; }
    // Lets the loop reset the state itself; the driver-missing case checks that it is set back to
    // Absent.
    void set_can_analyzer_state(CanAnalyzerState s) override { state = s; }
    // Removals append here, so the number of removal writes shows in the length of the string.
    void write(const std::string& bytes) override { written += bytes; }
    void can_analyzer_close() override { ++closes; }
};

// Members are built in declaration order: the bus on the virtual clock, the link on the bus, and
// the loop last on all of them. The loop gets the counting wrapper, not identification itself, so
// every identification it starts is counted.
class MainLoopTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    NoEventPump events;
    RecordingHost host;
    RecordingView view;
    UnitFacts facts;
    bool skip_version_check = false;
    UnitIdentification identification{link, facts, view, events, skip_version_check};
    CountingIdentifier identifier{identification};
    FakeAnalyzer analyzer;
    Session session;
    MainLoop loop{link, session, clock, events, host, identifier, &analyzer};

    // Turns until the state is reached; false if it never is.
    bool run_until(int state, int max_turns = 50)
    {
        // The state is checked before each turn, so a state that is already reached costs no turn;
        // after max_turns there is one last check.
        for (int i = 0; i < max_turns; ++i) {
            if (session.session_state == state)
                return true;
            loop.turn();
        }
        return session.session_state == state;
    }

    int frames_with_command(uint8_t command)
    {
        int n = 0;
        for (const auto& f : bus.unit().received)
            n += f.command == command;
        return n;
    }
};

TEST_F(MainLoopTest, SearchesWithoutDeviceAndSleepsAbout110MsPerTurn)
{
    loop.turn();
    loop.turn();
    EXPECT_EQ(session.session_state, SessionSearching);
    EXPECT_EQ(host.searching_shown, 2);
    EXPECT_EQ(host.tear_downs, 0);
    // 100 ms without a programmer, 40 ms inside open_programmer, 10 ms per turn.
    EXPECT_EQ(clock.now_ms(), 2u * 150u);
}

TEST_F(MainLoopTest, FindsIdentifiesAndRunsTheUnit)
{
    bus.plug_kind(SimKind::Wide);
    loop.turn();
    EXPECT_EQ(session.session_state, SessionIdentifying);
    EXPECT_EQ(host.please_wait_shown, 1);
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_EQ(view.status, "RU612 firmware 0430");
    EXPECT_EQ(view.serial, "Device serial number 220000001234");
    EXPECT_EQ(view.hardware, std::string("(") + ui_text(TXT_HW_ORVIK_GPS_ALARM) + ")  ");
    EXPECT_EQ(view.accepted, 1);
    // 0x041E holds the bytes 4 and 30, which the status line above shows as 0430.
    EXPECT_EQ(facts.firmware_version, 0x041Eu);
    EXPECT_EQ(facts.firmware_variant, 'A');
    // Without a hint frame the alternative identity request is never sent.
    EXPECT_EQ(frames_with_command(cmd::IDENTIFY_ALT), 0);
}

TEST_F(MainLoopTest, ShortIdentificationAnswersAreIgnoredAndAskedAgain)
{
    // The unit answers the identity request and the compatibility request
    // once each with too few bytes, then properly; the variant and serial
    // number requests only ever get short answers.
    int identities = 0, compatibilities = 0;
    SimUnit& unit = bus.unit();
    unit.hardware_version = 20;
    // identities++ > 0 is false only on the first call, which gets the short answer; from the
    // second call on, the handler returns false and the unit answers as it normally does.
    unit.set_handler(cmd::IDENTIFY, [&](SimUnit& u, const SimFrame&) {
        if (identities++ > 0)
            return false;
        u.reply(cmd::IDENTITY, {0x64, 0x02});  // the type alone
        return true;
    });
    unit.set_handler(cmd::COMPATIBILITY, [&](SimUnit& u, const SimFrame&) {
        if (compatibilities++ > 0)
            return false;
        u.reply(cmd::REPLY, {6});  // the family alone
        return true;
    });
    unit.set_handler(cmd::VARIANT, [](SimUnit& u, const SimFrame&) {
        u.reply(cmd::REPLY, {});
        return true;
    });
    unit.set_handler(cmd::SERIAL_NUMBER, [](SimUnit& u, const SimFrame&) {
        u.reply(cmd::REPLY, {0xD2, 0x04});
        return true;
    });
    bus.plug_kind(SimKind::Wide);
    // More turns are allowed than elsewhere because each short answer costs a retry.
    ASSERT_TRUE(run_until(SessionRunning, 100));
    // At least two, since the loop may repeat the identity request after the good answer.
    EXPECT_GE(identities, 2);
    EXPECT_EQ(compatibilities, 2);
    EXPECT_TRUE(view.dialog.empty()) << "a good unit is not refused: " << view.dialog;
    EXPECT_EQ(facts.hardware_family, 6);
    EXPECT_EQ(facts.hardware_version, 20);
    EXPECT_EQ(view.hardware, std::string("(") + ui_text(TXT_HW_ORVIK_GPS_ALARM) + ")  ");
    EXPECT_EQ(view.status, "RU612 firmware 0430");
    EXPECT_EQ(facts.firmware_variant, 0) << "no variant read from a short answer";
    EXPECT_EQ(view.serial, "") << "no serial number read from a short answer";
}

TEST_F(MainLoopTest, HintFrameSwitchesToTheAlternativeIdentityRequest)
{
    bus.unit().identify_hint = true;
    bus.plug_kind(SimKind::Wide);
    loop.turn();
    ASSERT_TRUE(run_until(SessionIdentifyingAlt));
    EXPECT_GE(frames_with_command(cmd::IDENTIFY), 1);
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_GE(frames_with_command(cmd::IDENTIFY_ALT), 1);
}

TEST_F(MainLoopTest, HintFrameIsIgnoredWithAnotherPayload)
{
    bus.unit().identify_hint = true;
    // The hint frame is sent with this payload instead, and the loop must not treat it as a hint.
    bus.unit().hint_payload = {0x02, 0x02};
    bus.plug_kind(SimKind::Wide);
    for (int i = 0; i < 20; ++i)
        loop.turn();
    // After twenty turns the loop is still on the first identity request, and the alternative is
    // never sent.
    EXPECT_EQ(session.session_state, SessionIdentifying);
    EXPECT_EQ(frames_with_command(cmd::IDENTIFY_ALT), 0);
}

TEST_F(MainLoopTest, UnplugTearsDownAndSearchesAgain)
{
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    int searching_before = host.searching_shown;
    bus.unplug();
    loop.turn();  // the poll request fails and closes the link
    loop.turn();  // the loop sees no programmer
    EXPECT_EQ(session.session_state, SessionSearching);
    EXPECT_EQ(host.tear_downs, 1);
    EXPECT_GT(host.searching_shown, searching_before);
    loop.turn();
    EXPECT_EQ(host.tear_downs, 1) << "torn down once per connection";

    bus.replug();
    ASSERT_TRUE(run_until(SessionRunning));
}

TEST_F(MainLoopTest, IdentityFrameIsIgnoredWhileRunning)
{
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    int calls = identifier.calls;
    // An identity answer that arrives while the unit runs starts no identification and does not
    // change the state.
    bus.unit().emit(cmd::IDENTITY, {0x64, 0x02, 4, 30});
    for (int i = 0; i < 5; ++i)
        loop.turn();
    EXPECT_EQ(identifier.calls, calls);
    EXPECT_EQ(session.session_state, SessionRunning);
}

TEST_F(MainLoopTest, BootloaderOpensTheDialogAndReleasesTheDevice)
{
    bus.plug_kind(SimKind::Bootloader);
    loop.turn();
    EXPECT_EQ(host.bootloader_dialogs, 1);
    // The bootloader dialog comes with the link closed and the loop searching again, all within a
    // single turn.
    EXPECT_FALSE(link.is_open());
    EXPECT_EQ(session.session_state, SessionSearching);
}

TEST_F(MainLoopTest, RefusedUnitStaysIdentifyingUntilTheLinkCloses)
{
    bus.unit().hardware_version = 5;
    bus.plug_kind(SimKind::Wide);
    for (int i = 0; i < 5; ++i)
        loop.turn();
    EXPECT_EQ(session.session_state, SessionIdentifying);
    // The refusal dialog names the unit as family-version, here 6-5, and the session stays in
    // SessionIdentifying instead of running.
    EXPECT_NE(view.dialog.find("6-5"), std::string::npos) << view.dialog;
    link.close_link();  // "Try again"
    // The open count is taken before the turn, so the check below shows that exactly one turn tore
    // down the link and opened it again.
    uint64_t opens = bus.opens;
    loop.turn();  // torn down, searched, found again
    EXPECT_EQ(host.tear_downs, 1);
    EXPECT_EQ(bus.opens, opens + 1);
    EXPECT_EQ(session.session_state, SessionIdentifying);
}

TEST_F(MainLoopTest, PollRoutinesRunInOrderOnlyWhileRunningAndOpen)
{
    std::vector<std::string> calls;
    bool second_open = false;
    // Each due, as a tool window's routine is, while a unit runs and its
    // window is open.
    auto running = [this](std::function<bool()> open) {
        // Each routine is due only when a unit is identified and its window flag is set.
        return [this, open] { return session.unit_identified() && open(); };
    };
    loop.add_poll(3, "diagnostics", running([] { return true; }),
                  [&] { calls.push_back("diagnostics"); });
    loop.add_poll(1, "signals", running([] { return true; }), [&] { calls.push_back("signals"); });
    loop.add_poll(2, "radio", running([&] { return second_open; }),
                  [&] { calls.push_back("radio"); });
    // Routines are kept in ascending rank (1 signals, 2 radio, 3 diagnostics), whatever order they
    // were added in.
    EXPECT_EQ(loop.poll_names(), (std::vector<std::string>{"signals", "radio", "diagnostics"}));
    bus.plug_kind(SimKind::Wide);
    loop.turn();
    loop.turn();
    EXPECT_TRUE(calls.empty()) << "no poll before RUNNING";
    ASSERT_TRUE(run_until(SessionRunning));
    calls.clear();
    loop.turn();
    // radio is skipped while its window is closed, but the others keep their rank order.
    EXPECT_EQ(calls, (std::vector<std::string>{"signals", "diagnostics"}));
    second_open = true;
    calls.clear();
    loop.turn();
    EXPECT_EQ(calls, (std::vector<std::string>{"signals", "radio", "diagnostics"}));
}

TEST_F(MainLoopTest, PollRoutineSeesCommandZeroWhenNothingArrived)
{
    std::vector<int> seen;
    loop.add_poll(
        4, "events", [this] { return session.unit_identified(); },
        [&] { seen.push_back(link.rx_frame.command()); });
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    loop.turn();
    bus.unit().emit(0x42, {1, 2});
    loop.turn();
    loop.turn();
    // rx_frame is cleared each turn: the turn before the frame sees 0, the turn that gets 0x42
    // sees it, and the next turn sees 0 again.
    EXPECT_EQ(seen, (std::vector<int>{0, 0x42, 0}));
}

TEST_F(MainLoopTest, AFrameOfATurnReachesItsSubscribersAndStaysInRxFrame)
{
    std::vector<int> polled;
    std::vector<int> routed;
    loop.add_poll(
        4, "events", [this] { return session.unit_identified(); },
        [&] { polled.push_back(link.rx_frame.command()); });
    // The subscription is held in token for the whole test, so it stays in place for the
    // DIAGNOSTIC frame.
    Subscription token = link.subscribe(
        cmd::DIAGNOSTIC, [&](const RxFrame& f) { routed.push_back(f.payload()[0]); });
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    bus.unit().emit(cmd::DIAGNOSTIC, {7});
    loop.turn();
    bus.unit().emit(0x42, {1});
    loop.turn();
    loop.turn();
    // A subscribed DIAGNOSTIC frame still shows in rx_frame for the poll routine, and only its own
    // command reaches the subscriber.
    EXPECT_EQ(polled, (std::vector<int>{cmd::DIAGNOSTIC, 0x42, 0}));
    EXPECT_EQ(routed, (std::vector<int>{7}));
}

TEST_F(MainLoopTest, CanAnalyzerFoundIsAskedAboutAndYesRemovesItUntilGone)
{
    struct Case {
        bool answer;
        std::vector<CanAnalyzerState> found;
        int expected_detections;  // after three turns without a programmer
        std::string expected_written;
        int expected_questions;
    };
    const Case cases[] = {
        {false, {CanAnalyzerState::Open}, 1, "", 1},    // No: never asked again
        {true, {CanAnalyzerState::Open}, 2, "zzz", 1},  // Yes: removed, checked again, gone
        // still there after the first removal
        {true, {CanAnalyzerState::Open, CanAnalyzerState::Open}, 3, "zzzzzz", 2},
        {true,
         {CanAnalyzerState::DriverMissing},
         1,
         "",
         0},                   // driver missing: said by the detection
        {true, {}, 1, "", 0},  // nothing found
    };
    // Each case builds its own clock, bus, link, host, analyzer, session and loop, so counts start
    // at zero. No unit is plugged, so all three turns are spent searching. In the Yes-and-Open
    // case, turn one detects Open, asks and writes "zzz"; turn two detects Absent; no further
    // detection follows.
    for (const Case& c : cases) {
        VirtualClock clk;
        SimBus b(clk);
        Link l(b, clk);
        RecordingHost h;
        h.answer = c.answer;
        FakeAnalyzer a;
        a.states_to_find = c.found;
        Session ses;
        MainLoop ml(l, ses, clk, events, h, identifier, &a);
        for (int i = 0; i < 3; ++i)
            ml.turn();
        EXPECT_EQ(a.detections, c.expected_detections);
        EXPECT_EQ(a.written, c.expected_written);
        EXPECT_EQ(h.questions, c.expected_questions);
        // first_pass is cleared once the first turn is done.
        EXPECT_FALSE(ml.first_pass);
        if (c.found.size() == 1 && c.found[0] == CanAnalyzerState::DriverMissing) {
            EXPECT_EQ(a.state, CanAnalyzerState::Absent)
                << "driver-missing state is set back to absent";
        }
    }
}

// A routine due whatever the session state (the watched folder's, while a
// programmer is open) runs in every turn that reaches its end, after the
// state's own step, and after the routines of lower rank.
TEST_F(MainLoopTest, ARoutineDueOutsideRunningRunsAtTheEndOfTheTurn)
{
    std::vector<std::string> calls;
    loop.add_poll(
        80, "folder", [this] { return link.is_open(); },
        [&] { calls.push_back("folder " + std::to_string(session.session_state)); });
    loop.add_poll(
        10, "window", [this] { return session.unit_identified(); },
        [&] { calls.push_back("window"); });
    loop.turn();
    EXPECT_TRUE(calls.empty()) << "no programmer";
    bus.plug_kind(SimKind::Wide);
    loop.turn();
    ASSERT_EQ(calls.size(), 1u);
    // The folder routine runs after the step that found the programmer, so it already sees
    // SessionIdentifying in that same turn.
    EXPECT_EQ(calls[0], "folder " + std::to_string(SessionIdentifying))
        << "after the searching step";
    ASSERT_TRUE(run_until(SessionRunning));
    calls.clear();
    loop.turn();
    // Both routines are due while running; window runs first because its rank is lower.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"window", "folder " + std::to_string(SessionRunning)}));
}

}  // namespace
}  // namespace qv
