// The console's send action against the simulated unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_env.h"
#include "console/console_send.h"
#include "link/link.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_unit.h"

namespace qv {
namespace {

const std::string IN = "[2026.01.01 00:00:00]> ";
const std::string OUT = "[2026.01.01 00:00:00]< ";

TEST(ConsoleSend, CommandIsTwoHexDigitsAndAFollowingBMeansRadio)
{
    struct Case {
        const char* text;
        bool valid;
        uint8_t command;
        bool radio;
    };
    // Two hex digits in either case are needed, with no blanks. A third character selects radio
    // only when it is 'B' or 'b'; another third character, like 'x', is ignored.
    const Case cases[] = {
        {"05", true, 0x05, false}, {"fa", true, 0xFA, false}, {"Fa", true, 0xFA, false},
        {"86B", true, 0x86, true}, {"86b", true, 0x86, true}, {"86x", true, 0x86, false},
        {"5", false, 0, false},    {"", false, 0, false},     {"g1", false, 0, false},
        {"0 ", false, 0, false},   {" 05", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_command_entry(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (parsed) {
            EXPECT_EQ(parsed->command, c.command);
            EXPECT_EQ(parsed->radio, c.radio);
        }
    }
}

TEST(ConsoleSend, DataEntryTakesHexAndBackslashEscapesAndDropsBrokenOnes)
{
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // "\\x" needs two hex digits, and "\\\\" gives one backslash. Any other escaped character
    // stands for itself. A trailing lone backslash or an incomplete "\\x" is dropped, while
    // "\\x4g" loses only its backslash.
    const Case cases[] = {
        {"\\x02\\x00\\x09", {0x02, 0x00, 0x09}},
        {"AT", {'A', 'T'}},
        {"\\xfF\\xA0", {0xFF, 0xA0}},
        {"a\\\\b", {'a', '\\', 'b'}},
        {"\\n", {'n'}},
        {"ab\\", {'a', 'b'}},
        {"ab\\x", {'a', 'b'}},
        {"ab\\x4", {'a', 'b'}},
        {"\\x4g", {'x', '4', 'g'}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_data_entry(c.text), c.bytes);
    }
}

TEST(ConsoleSend, RequestAndResponseLogLinesShowCommandBytesAndText)
{
    // The command is shown in uppercase hex with 'B' added in radio mode, followed by the data as
    // typed and a newline.
    EXPECT_EQ(request_log_text("05", false, "\\x02"), "\\x05 \\x02\n");
    EXPECT_EQ(request_log_text("86b", true, "P"), "\\x86B P\n");
    const uint8_t payload[] = {0x41, 0x0A, 0xC2, 0x7F};
    // The payload is shown as uppercase hex and again as quoted text; here 0x0A shows as '?' and
    // 0xC2 as 'B', and an empty payload leaves both parts empty.
    EXPECT_EQ(response_log_text(payload, 4), "01 - 410AC27F - \"A?B\x7F\"\n");
    EXPECT_EQ(response_log_text(payload, 0), "01 -  - \"\"\n");
}

// Members are built in declaration order: clock, then bus and link on it, then log and history,
// then sender, which uses all of them.
class ConsoleSendTest : public ::testing::Test {
protected:
    test::ConsoleEnv env;
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    ConsoleLog log{clock};
    CommandHistory history;
    ConsoleSender sender{link, clock, log, history};
    Subscription console;

    void SetUp() override
    {
        // Unit text goes into log as received lines, so replies and chatter appear in log.text().
        console = link.unit_text.attach(
            [this](const uint8_t* text, size_t n) { log.append_log(LogReceived, text, n); });
        bus.plug_kind(SimKind::Wide);
        // ASSERT in SetUp ends the test when the link cannot open the programmer.
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    }
};

TEST_F(ConsoleSendTest, EscapesReachTheUnitAsCommandFiveWithTheirBytes)
{
    EXPECT_EQ(sender.send("05", "\\x02\\x00\\x09", false), ConsoleSendResult::Sent);
    // Let the unit's answer arrive so the request has surely been taken.
    for (int i = 0; i < 10; ++i)
        link.wait_turn();
    // received holds the frames the simulated unit took; the last one is this request.
    ASSERT_FALSE(bus.unit().received.empty());
    const SimFrame& f = bus.unit().received.back();
    EXPECT_EQ(f.command, 0x05);
    EXPECT_EQ(f.payload, (std::vector<uint8_t>{0x02, 0x00, 0x09}));
    // The sent line is preceded by "\r\n" and shows the data as typed, not as decoded bytes.
    EXPECT_EQ(log.text(), "\r\n" + OUT + "\\x05 \\x02\\x00\\x09\r\n");
    // The send also stored the command in the history, in the slot after the cursor's starting
    // slot 0.
    EXPECT_EQ(history.slot(1).command, "05");
}

TEST_F(ConsoleSendTest, ResponseLogsTheFirstReplyDecoded)
{
    // The unit first says something, then acknowledges command 0x09 with a
    // reply carrying the command.
    bus.unit().send_text("hi\n");
    // The third argument asks for the reply to be logged; the radio test shows that false leaves
    // it out.
    EXPECT_EQ(sender.send("09", "", true), ConsoleSendResult::Sent);
    EXPECT_NE(log.text().find(OUT + "\\x09 \r\n"), std::string::npos) << log.text();
    // Although "hi" arrived first, only the reply is decoded into the "01 - " line, its payload
    // 0x09 showing as '?'.
    EXPECT_NE(log.text().find(IN + "01 - 09 - \"?\"\r\n"), std::string::npos) << log.text();
}

TEST_F(ConsoleSendTest, ResponseGivesUpWhenTheUnitIsSilent)
{
    bus.unit().silent = true;
    const uint64_t start = clock.now_ms();
    EXPECT_EQ(sender.send("07", "", true), ConsoleSendResult::Sent);
    // Before giving up, the send must have spent every round's pause on the clock.
    EXPECT_GE(clock.now_ms() - start, uint64_t{RESPONSE_ROUNDS} * RESPONSE_PAUSE_MS);
    EXPECT_EQ(log.text().find("01 - "), std::string::npos);
}

// A unit that keeps sending other frames does not hold the console: each
// round reads a bounded number of frames, and the wait ends after its rounds
// while the unit is still talking.
TEST_F(ConsoleSendTest, ResponseWaitEndsWhileTheUnitKeepsTalking)
{
    // Far more frames than the bounded rounds can read, so EXPECT_LT catches a wait that drains
    // until the unit goes quiet.
    constexpr uint64_t CHATTER = 200000;
    uint64_t emitted = 0;
    bus.unit().silent = true;  // command 0x07 is never answered
    // Each poll makes the unit send one unrelated frame, until CHATTER frames have gone out.
    bus.unit().on_poll = [&] {
        if (emitted < CHATTER) {
            ++emitted;
            bus.unit().emit(0x33, {0x01});
        }
    };
    EXPECT_EQ(sender.send("07", "", true), ConsoleSendResult::Sent);
    // Each round reads at most DRAIN_FRAME_LIMIT frames; the unit may have
    // a few more under way when the wait ends.
    EXPECT_LE(emitted, uint64_t{RESPONSE_ROUNDS + 1} * (DRAIN_FRAME_LIMIT + 2));
    EXPECT_LT(emitted, CHATTER);
    EXPECT_EQ(log.text().find("01 - "), std::string::npos);
    // Cleared because the callback captures locals that end with this test.
    bus.unit().on_poll = nullptr;
}

TEST_F(ConsoleSendTest, InvalidCommandSendsAndLogsNothing)
{
    const uint64_t before = bus.unit().frames_received;
    EXPECT_EQ(sender.send("5", "x", true), ConsoleSendResult::InvalidCommand);
    EXPECT_EQ(sender.send("zz", "x", true), ConsoleSendResult::InvalidCommand);
    for (int i = 0; i < 5; ++i)
        link.wait_turn();
    // An unchanged frame count shows that invalid commands never reach the link.
    EXPECT_EQ(bus.unit().frames_received, before);
    EXPECT_EQ(log.text(), "");
    // last_written stays 0, so nothing was written to the history.
    EXPECT_EQ(history.last_written(), 0);
}

TEST_F(ConsoleSendTest, RadioModeAsksTheRadioAndLogsItsAnswer)
{
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> asked;
    // Receives the code and the decoded data bytes and fills answer; the return value decides
    // whether the answer is logged, so 0x42 logs none.
    sender.radio_request = [&](uint8_t code, const std::vector<uint8_t>& arg, std::string& answer) {
        asked.emplace_back(code, arg);
        answer = "OK 1";
        return code == 0x41;
    };
    const uint64_t before = bus.unit().frames_received;
    EXPECT_EQ(sender.send("41b", "\\x01", true), ConsoleSendResult::Sent);
    EXPECT_EQ(sender.send("42B", "", true), ConsoleSendResult::Sent);
    // Here the answer is not asked for, so even code 0x41 logs only the request.
    EXPECT_EQ(sender.send("41B", "x", false), ConsoleSendResult::Sent);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].first, 0x41);
    EXPECT_EQ(asked[0].second, std::vector<uint8_t>{0x01});
    EXPECT_EQ(bus.unit().frames_received, before);  // no link frame of its own
    EXPECT_EQ(log.text(), "\r\n" + OUT + "\\x41B \\x01\r\n" + IN + "OK 1\r\n" +  //
                              "\r\n" + OUT + "\\x42B \r\n" +                     //
                              "\r\n" + OUT + "\\x41B x\r\n");
}

TEST_F(ConsoleSendTest, RadioModeWithoutTheRadioIsReported)
{
    // With no radio_request set, radio mode reports RadioUnavailable.
    EXPECT_EQ(sender.send("41B", "", true), ConsoleSendResult::RadioUnavailable);
}

}  // namespace
}  // namespace qv
