// The simulated programmer and unit driven by the program's own link code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "link/unit_memory.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace qv {
namespace {

// Copies the payload of the frame the link last received into a vector, so a test can compare it
// with one EXPECT_EQ.
std::vector<uint8_t> payload_of(const Link& link)
{
    return std::vector<uint8_t>(link.rx_frame.payload(),
                                link.rx_frame.payload() + link.rx_frame.payload_len());
}

// One simulated setup per test: a clock, a bus on that clock and a link over both. Members are
// built in declaration order, so clock must stay above bus and link, which take it in their
// initialisers. Every unit text the link passes to unit_text is appended to console.
struct World {
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    std::string console;
    Subscription console_attached = link.unit_text.attach([this](const uint8_t* text, size_t n) {
        console.append(reinterpret_cast<const char*>(text), n);
    });
};

TEST(SimLink, OpenProgrammerClassifiesEveryKind)
{
    struct OpenCase {
        const char* name;
        std::optional<SimKind> kind;
        std::optional<uint16_t> product;
        OpenResult result;
        int programmer_kind;
        int report_size;
    };
    // Each row plugs one kind of device, or none, into a fresh World and opens it. An unknown kind
    // ends like an empty bus: Nothing, KindNone and a closed link. report_size is checked only
    // when something opened.
    const OpenCase cases[] = {
        {"nothing", std::nullopt, std::nullopt, OpenResult::Nothing, KindNone, 0},
        {"wide", SimKind::Wide, std::nullopt, OpenResult::Programmer, KindProgrammer, 64},
        {"narrow F7", SimKind::Narrow, 0xF1F7, OpenResult::Programmer, KindProgrammer, 8},
        {"narrow F5", SimKind::Narrow, 0xF1F5, OpenResult::Programmer, KindProgrammer, 8},
        {"narrow F4", SimKind::Narrow, 0xF1F4, OpenResult::Programmer, KindProgrammer, 8},
        {"zizud", SimKind::Zizud, std::nullopt, OpenResult::Programmer, KindZizud, 64},
        {"bootloader", SimKind::Bootloader, std::nullopt, OpenResult::Bootloader, KindBootloader,
         64},
        {"unknown", SimKind::Unknown, std::nullopt, OpenResult::Nothing, KindNone, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        if (c.kind)
            w.bus.plug_kind(*c.kind, c.product);
        EXPECT_EQ(w.link.open_programmer(), c.result);
        EXPECT_EQ(w.link.programmer_kind, c.programmer_kind);
        EXPECT_EQ(w.link.is_open(), c.result != OpenResult::Nothing);
        if (c.result != OpenResult::Nothing) {
            EXPECT_EQ(w.link.report_size, c.report_size);
        }
    }
}

class SimLinkModes : public testing::TestWithParam<uint16_t> {
protected:
    // Each instance plugs a programmer with the parameter's product number and opens it before the
    // body runs. A failed open is recorded here, but the test body still runs.
    SimLinkModes()
    {
        w.bus.plug_programmer(GetParam());
        EXPECT_EQ(w.link.open_programmer(), OpenResult::Programmer);
    }
    World w;
};

TEST_P(SimLinkModes, IdentificationExchange)
{
    SimUnit& unit = w.bus.unit();
    unit.firmware_major = 4;
    unit.firmware_minor = 31;
    unit.variant = 2;
    unit.serial = 1234;
    unit.hardware_family = 6;
    unit.hardware_version = 15;

    // The identity reply 0x08 carries 0x64, 0x02, then major and minor. The first two bytes are
    // 612 (0x0264), low byte first, which the unit gives here without device_type being set.
    w.link.send_command(0x01, nullptr, 0);
    ASSERT_TRUE(w.link.wait_for(0x08, 99));
    EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{0x64, 0x02, 4, 31}));

    struct Ask {
        uint8_t command;
        std::vector<uint8_t> reply;
    };
    // Each 0x01 reply follows the unit's fields. 0xF4 gives family and hardware version, and 0x07
    // gives the variant. 0xF6 gives the serial low byte first: 1234 = 0x04D2, so D2 04 00 00.
    const Ask asks[] = {
        {0xF4, {6, 15}},
        {0x07, {2}},
        {0xF6, {0xD2, 0x04, 0x00, 0x00}},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(int(a.command));
        w.link.send_frame(a.command, nullptr, 0);
        ASSERT_TRUE(w.link.wait_for(0x01, 99));
        EXPECT_EQ(payload_of(w.link), a.reply);
    }
}

TEST_P(SimLinkModes, IdentifyHintLeadsToCommandFour)
{
    // With identify_hint set, the unit answers 0x01 with frame 0x07 instead of its identity. The
    // identity comes only after command 0x04.
    w.bus.unit().identify_hint = true;
    w.link.send_command(0x01, nullptr, 0);
    ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(w.link.rx_frame.command(), 0x07);
    EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{0x02, 0x01}));
    w.link.send_frame(0x04, nullptr, 0);
    ASSERT_TRUE(w.link.wait_for(0x08, 3));
}

TEST_P(SimLinkModes, MemoryInBothProtocolForms)
{
    struct MemoryCase {
        uint32_t firmware;
        uint16_t address;
        uint8_t write_command;
        uint8_t read_command;
    };
    // Firmware 0x344 takes the old commands 0x06 and 0x05; 0x345 and later take the extended 0x14
    // and 0x13. 0x4C1 lies past 0x2FF, the highest address the old one-byte offset from 0x200 can
    // reach.
    const MemoryCase cases[] = {
        {0x344, 0x210, 0x06, 0x05},
        {0x345, 0x210, 0x14, 0x13},
        {0x41E, 0x4C1, 0x14, 0x13},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware << " at " << c.address);
        SimUnit& unit = w.bus.unit();
        unit.set_firmware_version(static_cast<uint16_t>(c.firmware));
        uint8_t buffer[2 + 11];
        // The eleven data bytes start at index 2 of the buffer, the layout write_unit_memory is
        // called with here. Each byte is the address plus 3 i, cut to a byte.
        for (int i = 0; i < 11; ++i)
            buffer[2 + i] = static_cast<uint8_t>(c.address + i * 3);
        ASSERT_EQ(write_unit_memory(w.link, c.firmware, buffer, c.address, 11), MemoryResult::Ok);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(unit.memory[c.address + i], buffer[2 + i]);
        // Proves that the write went out with the command this firmware expects, not just that
        // memory changed.
        bool wrote = false;
        for (const SimFrame& f : unit.received)
            wrote = wrote || f.command == c.write_command;
        EXPECT_TRUE(wrote);

        // Set behind the link's back at address + 20, outside the eleven written bytes, so the
        // value can only have come from the read.
        unit.memory[c.address + 20] = 0x5C;
        ASSERT_EQ(read_unit_memory(w.link, c.firmware, static_cast<uint16_t>(c.address + 20), 1),
                  MemoryResult::Ok);
        EXPECT_EQ(unit.received.back().command, c.read_command);
        EXPECT_EQ(w.link.rx_frame.payload()[MEMORY_DATA_OFFSET], 0x5C);
        // Cleared so that the next case sees only its own frames.
        unit.received.clear();
    }
}

TEST_P(SimLinkModes, ReplyFaultsLoseOnlyTheirReply)
{
    struct FaultCase {
        const char* name;
        void (*set)(SimUnit&);
        int empty_turns;  // wait_turn calls that bring nothing before the reply
        bool answered;    // whether the request is answered at all
    };
    // Counted faults spoil one reply each and then run down. silent and the delay are reset by
    // hand after each case, at the end of the loop. A delay of 3 polls gives three empty turns
    // before the reply. 6, 20 is the unit's compatibility answer with its default hardware fields.
    const FaultCase cases[] = {
        {"checksum", [](SimUnit& u) { u.corrupt_checksums = 1; }, 0, false},
        {"length", [](SimUnit& u) { u.wrong_lengths = 1; }, 0, false},
        {"dropped", [](SimUnit& u) { u.drop_replies = 1; }, 0, false},
        {"silent", [](SimUnit& u) { u.silent = true; }, 0, false},
        {"delayed", [](SimUnit& u) { u.reply_delay_polls = 3; }, 3, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimUnit& unit = w.bus.unit();
        c.set(unit);
        w.link.send_command(0xF4, nullptr, 0);
        for (int i = 0; i < c.empty_turns; ++i)
            EXPECT_EQ(w.link.wait_turn(), FrameResult::Nothing);
        if (c.answered) {
            ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
            EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{6, 20}));
        } else {
            EXPECT_FALSE(w.link.wait_for(0x01, 10));
        }
        // The fault over, the next request is answered at once.
        unit.silent = false;
        unit.reply_delay_polls = 0;
        w.link.send_command(0xF4, nullptr, 0);
        ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{6, 20}));
    }

    // A busy unit answers in place of carrying out the request, with payload FE FF.
    w.bus.unit().busy_replies = 1;
    w.link.send_command(0xF4, nullptr, 0);
    ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{0xFE, 0xFF}));
}

TEST_P(SimLinkModes, TextFramesGoToTheConsoleAndTheCallerGetsTheReply)
{
    // The text frame is queued before the request is sent. The same wait_turn that delivers the
    // text to the console still returns the 0x01 reply as its Frame.
    w.bus.unit().send_text("Engine start\r\n");
    w.link.send_frame(0xF6, nullptr, 0);
    ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(w.link.rx_frame.command(), 0x01);
    EXPECT_EQ(w.console, "Engine start\r\n");
}

TEST_P(SimLinkModes, TwoFramesInOneMessageNeedOnePoll)
{
    // Both requests go out before any wait, so both replies are ready at the first poll and come
    // in one message. The second wait_turn finds its frame already received, so the poll count
    // rises by one only.
    w.link.send_frame(0xF4, nullptr, 0);
    w.link.send_frame(0x07, nullptr, 0);
    const uint64_t polls = w.bus.programmer()->polls;
    ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{6, 20}));
    ASSERT_EQ(w.link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(payload_of(w.link), (std::vector<uint8_t>{1}));
    EXPECT_EQ(w.bus.programmer()->polls, polls + 1);
}

TEST_P(SimLinkModes, ErrorReportReachesTheConsole)
{
    // An injected error report carries no frame, so the turn returns Nothing. The console gets the
    // error banner and its text, and the link stays open.
    w.bus.programmer()->inject_error({"E1"});
    EXPECT_EQ(w.link.wait_turn(), FrameResult::Nothing);
    EXPECT_EQ(w.console, "\n\n\n!!!ERROR!!!\nE1");
    EXPECT_TRUE(w.link.is_open());
}

TEST_P(SimLinkModes, UnplugMidwayClosesTheLink)
{
    // A memory read loses its programmer right after the request went out:
    // the drain's poll, then the request (one wide or two narrow reports).
    w.bus.unplug_after_reports(w.link.wide_reports ? 2 : 3);
    // Firmware 0x41E takes the extended read 0x13, and the unit receives it once before the
    // programmer vanishes. No reply can come, so the read fails with NoReply and the link closes.
    EXPECT_EQ(read_unit_memory(w.link, 0x41E, 0x200, 8), MemoryResult::NoReply);
    EXPECT_FALSE(w.link.is_open());
    ASSERT_EQ(w.bus.unit().frames_received, 1u);
    EXPECT_EQ(w.bus.unit().received.back().command, 0x13);
    // Until replug the bus has no programmer, so opening finds Nothing.
    EXPECT_EQ(w.link.open_programmer(), OpenResult::Nothing);

    // After replug the same Link opens again and exchanges frames normally.
    w.bus.replug();
    ASSERT_EQ(w.link.open_programmer(), OpenResult::Programmer);
    w.link.send_command(0x01, nullptr, 0);
    EXPECT_TRUE(w.link.wait_for(0x08, 99));
}

INSTANTIATE_TEST_SUITE_P(Products, SimLinkModes, testing::Values(0xF1C9, 0xF1F7, 0xF1F5, 0xF1F4),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             // Names each instance by its product as four upper-case hex digits,
                             // such as F1C9. Eight chars hold the digits and the terminating NUL.
                             char name[8];
                             std::snprintf(name, sizeof name, "%04X", info.param);
                             return std::string(name);
                         });

TEST(SimLink, ZizudFramesCostTheirPause)
{
    World w;
    w.bus.plug_kind(SimKind::Zizud);
    ASSERT_EQ(w.link.open_programmer(), OpenResult::Programmer);
    // Sending one frame to the Zizud kind advances the virtual clock by exactly 100 ms, and the
    // reply still arrives.
    const uint64_t before = w.clock.now_ms();
    w.link.send_frame(0x01, nullptr, 0);
    EXPECT_EQ(w.clock.now_ms() - before, 100u);
    EXPECT_TRUE(w.link.wait_for(0x08, 2));
}

}  // namespace
}  // namespace qv
