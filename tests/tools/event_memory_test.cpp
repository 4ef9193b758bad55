// The event memory: code texts, reply decoding, and the poll routine turn by
// turn through the real link and main loop against the simulated unit on
// virtual time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/identification.h"
#include "sim/sim_bus.h"
#include "sim/sim_event_memory.h"
#include "support/quiet_views.h"
#include "tools/event_memory.h"

namespace qv {
namespace {

// Runs with English texts and gives the previous language back.
class EnglishTexts : public ::testing::Test {
protected:
    // Captured at construction, before SetUp switches to English, so TearDown restores whatever
    // language the fixture found.
    int saved_language = lang_index();
    void SetUp() override { set_language(0); }
    void TearDown() override { set_language(saved_language); }
};

using EventTextTest = EnglishTexts;

TEST_F(EventTextTest, EachEventCodeShowsItsText)
{
    struct Case {
        unsigned code;
        int text_number;
        const char* english;
    };
    // Text numbers do not follow the codes: 1 is 123, codes 2 to 9 are 149 to 156, and 10 to 20
    // continue from 124.
    const Case cases[] = {
        {0, 122, "---"},
        {1, 123, "FL door"},
        {2, 149, "FR door"},
        {3, 150, "RL door"},
        {4, 151, "RR door"},
        {5, 152, "trunk"},
        {6, 153, "bonnet"},
        {7, 154, "bonnet (additional input)"},
        {8, 155, "additional sensor"},
        {9, 156, "ACC"},
        {10, 124, "ignition"},
        {11, 125, "ignition (additional input)"},
        {12, 126, "OEM alarm"},
        {13, 127, "door (additional input)"},
        {14, 128, "additional sensor 2 prealarm"},
        {15, 129, "additional sensor 2"},
        {16, 130, "PAGER function"},
        {17, 131, "PANIC function"},
        {18, 132, "ANTI-HIJACK function"},
        {19, 133, "geofence function"},
        {20, 134, "programmer connected"},
    };
    // The table must list every named code, so a new named code fails here until it is added.
    ASSERT_EQ(std::size(cases), EVENT_NAMED_CODES);
    for (const Case& c : cases) {
        EXPECT_EQ(event_text_number(c.code), c.text_number) << c.code;
        EXPECT_EQ(event_text(c.code), c.english) << c.code;
    }
}

TEST_F(EventTextTest, NumberedAlarmsCarryTheirOwnCode)
{
    // Every code from EVENT_NAMED_CODES up to 255 has no text number and builds its text from the
    // code itself.
    for (unsigned code = EVENT_NAMED_CODES; code <= 255; ++code) {
        EXPECT_EQ(event_text_number(code), -1) << code;
        EXPECT_EQ(event_text(code), "Alarm no " + std::to_string(code));
    }
    // In another language the translated format gets the code too.
    set_language(find_language("pl"));
    EXPECT_EQ(event_text(21), "Alarm nr 21");
    EXPECT_EQ(event_text(255), "Alarm nr 255");
    // Named codes still take their text from the table in the other language.
    EXPECT_EQ(event_text(1), ui_text(TXT_EVENT_FL_DOOR));
}

// Lays out a received frame: byte 0 holds the payload length plus one for the command byte, byte 1
// the command, and the payload from byte 2. count is the payload plus three, so a 5-byte payload
// gives buf[0] = 6 and count = 8.
RxFrame make_frame(uint8_t command, const std::vector<uint8_t>& payload)
{
    RxFrame f;
    f.buf[0] = static_cast<uint8_t>(payload.size() + 1);
    f.buf[1] = command;
    for (size_t i = 0; i < payload.size(); ++i)
        f.buf[2 + i] = payload[i];
    f.count = static_cast<int>(payload.size()) + 3;
    return f;
}

TEST(EventMemoryReply, DecodesOnlyTheEventMemoryReply)
{
    struct Case {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> payload;
        std::optional<EventCodes> expected;
    };
    // A 0x38-byte read from address 0x80: only the first three data bytes, 0x10, 0x11 and 0x12,
    // become codes.
    std::vector<uint8_t> long_read{0x80, 0x38};
    for (int i = 0; i < 0x38; ++i)
        long_read.push_back(static_cast<uint8_t>(0x10 + i));
    // A reply decodes only with command 6, 0x80 as the first payload byte, and three code bytes
    // after the two header bytes. Other addresses, the form starting 0x02, other commands and any
    // shorter payload give nullopt.
    const Case cases[] = {
        {"the reply", 6, {0x80, 0x03, 0x01, 0x0A, 0x00}, EventCodes{1, 10, 0}},
        {"high codes", 6, {0x80, 0x03, 0x14, 0x15, 0xFF}, EventCodes{20, 21, 255}},
        {"a longer read at 0x280", 6, long_read, EventCodes{0x10, 0x11, 0x12}},
        {"another read", 6, {0x00, 0x03, 0x01, 0x0A, 0x00}, std::nullopt},
        {"an extended reply", 6, {0x02, 0x80, 0x03, 0x01, 0x02, 0x03}, std::nullopt},
        {"another command", 1, {0x80, 0x03, 0x01, 0x0A, 0x00}, std::nullopt},
        {"nothing arrived", 0, {}, std::nullopt},
        {"one code short", 6, {0x80, 0x03, 0x01, 0x0A}, std::nullopt},
        {"header only", 6, {0x80, 0x03}, std::nullopt},
        {"address only", 6, {0x80}, std::nullopt},
        {"empty payload", 6, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        RxFrame f = make_frame(c.command, c.payload);
        // Bytes left from an earlier, longer frame must never be read as codes.
        for (size_t i = 2 + c.payload.size(); i < 16; ++i)
            f.buf[i] = 0x07;
        EXPECT_EQ(event_memory_reply(f), c.expected) << c.what;
    }
}

class EventMemoryPollTest : public EnglishTexts {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    NoEventPump events;
    test::QuietLoopHost host;
    test::QuietIdentificationView view;
    UnitFacts facts;
    bool skip_version_check = false;
    UnitIdentification identification{link, facts, view, events, skip_version_check};
    Session session;
    // Declared after everything it refers to, since members are built in declaration order; memory
    // below needs only link.
    MainLoop loop{link, session, clock, events, host, identification, nullptr};

    EventMemory memory{link};
    bool window_open = false;
    // What each poll returned, one element per poll.
    std::vector<std::optional<EventCodes>> polls;

    void SetUp() override
    {
        EnglishTexts::SetUp();
        // The poll runs only once the unit is identified and the test has set window_open. Each
        // run appends its result, so polls gets one element per polled turn.
        loop.add_poll(
            4, "event memory", [this] { return loop.session.unit_identified() && window_open; },
            [this] { polls.push_back(memory.event_memory_poll()); });
        bus.plug_kind(SimKind::Wide);
        // Turns the loop, up to 50 times, until identification brings the session to running.
        for (int i = 0; i < 50 && loop.session.session_state != SessionRunning; ++i)
            loop.turn();
        ASSERT_EQ(loop.session.session_state, SessionRunning);
    }

    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            loop.turn();
    }

    // The payloads of the frames with this command that the unit received.
    std::vector<std::vector<uint8_t>> received(uint8_t command)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const SimFrame& f : bus.unit().received)
            if (f.command == command)
                out.push_back(f.payload);
        return out;
    }

    // Indices of the polls that returned codes.
    std::vector<size_t> reply_polls()
    {
        std::vector<size_t> out;
        for (size_t i = 0; i < polls.size(); ++i)
            if (polls[i])
                out.push_back(i);
        return out;
    }
};

TEST_F(EventMemoryPollTest, AsksEveryEighthTurnAndDecodesTheReply)
{
    sim_set_events(bus.unit(), {0x01, 0x0A, 0x00});
    // SetUp ran with the window closed, so the poll never ran and nothing was asked.
    EXPECT_TRUE(received(cmd::MEMORY_READ).empty()) << "no request while the window is closed";
    window_open = true;
    turns(24);
    ASSERT_EQ(polls.size(), 24u);
    const std::vector<std::vector<uint8_t>> requests = received(cmd::MEMORY_READ);
    ASSERT_EQ(requests.size(), 3u) << "the polls counted 0, 8 and 16 ask";
    for (const auto& r : requests)
        EXPECT_EQ(r, (std::vector<uint8_t>{0x80, 0x03}));
    // Each reply arrives with the next turn's receive.
    EXPECT_EQ(reply_polls(), (std::vector<size_t>{1, 9, 17}));
    for (size_t i : reply_polls())
        EXPECT_EQ(polls[i], (EventCodes{1, 10, 0}));
    // The counter counts every poll run, including those that neither ask nor receive.
    EXPECT_EQ(memory.poll_counter, 24u);
}

TEST_F(EventMemoryPollTest, CounterRunsOnAcrossClosingAndReopening)
{
    window_open = true;
    turns(3);  // counts 0, 1, 2: one request
    window_open = false;
    turns(10);  // not polled, not counted
    // Turns with the window closed skip the poll entirely, so the counter keeps its 3 and does not
    // reset.
    EXPECT_EQ(memory.poll_counter, 3u);
    window_open = true;
    turns(5);  // counts 3..7: no request
    EXPECT_EQ(received(cmd::MEMORY_READ).size(), 1u);
    turns(1);  // count 8 asks again
    EXPECT_EQ(received(cmd::MEMORY_READ).size(), 2u);
}

TEST_F(EventMemoryPollTest, KeepsAskingWithoutReplies)
{
    window_open = true;
    // The unit withholds its next two replies. Requests still go out at counts 0, 8 and 16, and
    // only the third reply arrives, read at poll 17.
    bus.unit().drop_replies = 2;
    turns(24);
    EXPECT_EQ(received(cmd::MEMORY_READ).size(), 3u);
    EXPECT_EQ(reply_polls(), (std::vector<size_t>{17})) << "the first two replies were lost";
}

TEST_F(EventMemoryPollTest, IgnoresRepliesToOtherReads)
{
    sim_set_events(bus.unit(), {0x05, 0x06, 0x07});
    window_open = true;
    turns(2);  // request and its reply
    ASSERT_EQ(reply_polls(), (std::vector<size_t>{1}));
    // Unasked replies at address 0x00 and in the 0x02 form must not be taken as event codes.
    bus.unit().emit(cmd::MEMORY_DATA, {0x00, 0x03, 0x01, 0x01, 0x01});
    bus.unit().emit(cmd::MEMORY_DATA, {0x02, 0x80, 0x03, 0x01, 0x01, 0x01});
    turns(2);
    EXPECT_EQ(reply_polls(), (std::vector<size_t>{1}));
}

TEST_F(EventMemoryPollTest, EraseWritesThreeZeroCodesAndTheNextReplyShowsThem)
{
    sim_set_events(bus.unit(), {0x01, 0x0A, 0x15});
    window_open = true;
    turns(2);
    ASSERT_EQ(polls.back(), (EventCodes{1, 10, 21}));
    // erase writes at once, outside any loop turn, and the simulator's memory is zero right after
    // it.
    memory.erase();
    EXPECT_EQ(received(cmd::MEMORY_WRITE),
              (std::vector<std::vector<uint8_t>>{{0x80, 0x03, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(sim_events(bus.unit()), (SimEventCodes{0, 0, 0}));
    // The entries change only with the next reply: turns 2..7 bring none,
    // turn 8 asks, turn 9 shows.
    turns(7);
    EXPECT_EQ(reply_polls(), (std::vector<size_t>{1}));
    turns(1);
    ASSERT_EQ(reply_polls(), (std::vector<size_t>{1, 9}));
    EXPECT_EQ(polls.back(), (EventCodes{0, 0, 0}));
    // Code 0 shows as the empty-entry text "---" in each slot.
    for (uint8_t code : *polls.back())
        EXPECT_EQ(event_text(code), "---");
}

TEST_F(EventMemoryPollTest, NothingIsSentWithoutAProgrammer)
{
    // With the link closed, both erase and the poll must send nothing.
    link.close_link();
    const uint64_t before = bus.unit().frames_received;
    memory.erase();
    EXPECT_FALSE(memory.event_memory_poll().has_value());
    EXPECT_EQ(bus.unit().frames_received, before);
    // The poll still counts itself when it cannot send, so the every-eighth rhythm keeps running.
    EXPECT_EQ(memory.poll_counter, 1u);
}

}  // namespace
}  // namespace qv
