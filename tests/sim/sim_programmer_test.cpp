/*
 * Exercises the simulated programmer at the level of raw reports: frames are cut into output
 * reports and written through a SimHandle, and replies are read back by polling. Each
 * parameterised test runs once per product, in the 64-byte wide mode and in the three 8-byte
 * narrow ones. expect_message_layout checks the bits of every input report in a reply message. The
 * counters on the programmer and the unit show what reached the unit. The two tests at the end
 * write and compare the exact bytes of fixed examples.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_frame.h"
#include "support/sim_fixture.h"

namespace qv {
namespace {

using test::SimReport;

// One parameter: the test-name suffix, the product to plug, and the input report size that product
// must use.
struct Mode {
    const char* name;
    uint16_t product;
    size_t report_size;
};

class SimProgrammerFraming : public testing::TestWithParam<Mode> {
protected:
    // clock is declared before bus, so it is built first and bus can take it here. The handle is
    // opened for the product just plugged and may be null, which FrameInPollOutAnswerInReports
    // asserts against.
    SimProgrammerFraming() : bus(clock)
    {
        bus.plug_programmer(GetParam().product);
        device = bus.open_handle(SIM_VENDOR, GetParam().product);
    }
    size_t size() const { return GetParam().report_size; }
    SimProgrammer& programmer() { return *bus.programmer(); }

    VirtualClock clock;
    SimBus bus;
    std::unique_ptr<SimHandle> device;
};

// Every input report of one message: data bit on all, "more" bit on all but
// the last, lengths within the layout.
void expect_message_layout(const std::vector<SimReport>& reports, size_t report_size)
{
    ASSERT_FALSE(reports.empty());
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "report " << i);
        const SimReport& r = reports[i];
        ASSERT_EQ(r.size(), report_size);
        const bool last = i + 1 == reports.size();
        EXPECT_TRUE(r[0] & 0x40);
        EXPECT_EQ(bool(r[0] & 0x20), !last);
        // In a wide report, byte 0 holds only the data and more bits, and byte 1 holds the
        // character count, from 1 to 62. Every report except the last is full at 62.
        if (report_size == 64) {
            EXPECT_EQ(r[0] & ~0x60, 0);
            EXPECT_GE(r[1], 1);
            EXPECT_LE(r[1], 62);
            if (!last) {
                EXPECT_EQ(r[1], 62);
            }
        } else {
            // A narrow report holds its count in bits 1 to 4 of byte 0, from 1 to 7 characters.
            // For example, 0x40|0x20|14 is a data report with more to come and 14 >> 1 = 7
            // characters.
            const int n = (r[0] >> 1) & 0x0F;
            EXPECT_EQ(r[0] & 0x81, 0) << "length must stay in bits 1-4";
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 7);
            if (!last) {
                EXPECT_EQ(n, 7);
            }
        }
    }
}

TEST_P(SimProgrammerFraming, FrameInPollOutAnswerInReports)
{
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(programmer().report_size(), size());
    // The identity request goes out in one wide report or two narrow ones, and the unit has it
    // once the last report is written. Its 16-character reply comes back after one poll, as one
    // wide report or three narrow ones (7 + 7 + 2).
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", size()));
    EXPECT_EQ(programmer().frames_taken, 1u);
    EXPECT_EQ(bus.unit().received.back().command, 0x01);

    std::vector<SimReport> reports;
    EXPECT_EQ(test::sim_poll_message(*device, size(), &reports), "!05086402041E93#");
    expect_message_layout(reports, size());
    EXPECT_EQ(reports.size(), size() == 64 ? 1u : 3u);
    EXPECT_EQ(programmer().polls, 1u);
}

TEST_P(SimProgrammerFraming, LongReplySpansReportsAndNothingMoreFollows)
{
    // Memory 0x300 to 0x337 is filled with 0 to 55, then read with a 56-byte extended read. The
    // reply payload is 3 header bytes plus 56 data bytes, 59 in all, so index 58 holds 55.
    for (size_t i = 0; i < 56; ++i)
        bus.unit().memory[0x300 + i] = static_cast<uint8_t>(i);
    const std::string request = sim_encode_frame(0x13, {0x03, 0x00, 56});
    ASSERT_TRUE(test::sim_write_frame(*device, request, size()));

    std::vector<SimReport> reports;
    const std::string text = test::sim_poll_message(*device, size(), &reports);
    expect_message_layout(reports, size());
    SimFrame reply;
    ASSERT_TRUE(sim_decode_frame(text, reply));
    ASSERT_EQ(reply.payload.size(), 59u);
    EXPECT_EQ(reply.payload[3 + 55], 55);
    // The report count is the reply length divided by characters per report, rounded up. The
    // 126-character reply takes (126 + 61) / 62 = 3 wide reports or (126 + 6) / 7 = 18 narrow
    // ones.
    EXPECT_EQ(reports.size(), (text.size() + (size() == 64 ? 61 : 6)) / (size() == 64 ? 62 : 7));

    // The next poll finds nothing: the read times out on the clock.
    const uint64_t before = clock.now_ms();
    EXPECT_EQ(test::sim_poll_message(*device, size()), "");
    // With nothing queued, the poll's read waits out its timeout, 25 ms on the virtual clock.
    EXPECT_EQ(clock.now_ms() - before, 25u);
}

TEST_P(SimProgrammerFraming, RepliesReadyTogetherShareOneMessage)
{
    // Both replies are ready before the poll, so they arrive joined in one message, in request
    // order: first the serial, D2 04 00 00, then the compatibility answer.
    ASSERT_TRUE(test::sim_write_frame(*device, "!01F6A1#", size()));
    ASSERT_TRUE(test::sim_write_frame(*device, sim_encode_frame(0xF4, {}), size()));
    const std::string text = test::sim_poll_message(*device, size());
    EXPECT_EQ(text, sim_encode_frame(0x01, {0xD2, 0x04, 0, 0}) + sim_encode_frame(0x01, {6, 20}));
}

TEST_P(SimProgrammerFraming, MessagesStayWithinTheLimitInWholeFrames)
{
    // Six reads of 120 bytes: each reply is 2 * 123 + 8 = 254 characters.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(
            test::sim_write_frame(*device, sim_encode_frame(0x13, {0x02, 0x00, 120}), size()));
    // No message may exceed MESSAGE_LIMIT, and each must hold a whole number of 254-character
    // replies, so no frame is split across messages. All six must arrive within six polls.
    size_t frames = 0;
    for (int poll = 0; poll < 6 && frames < 6; ++poll) {
        const std::string text = test::sim_poll_message(*device, size());
        ASSERT_FALSE(text.empty());
        EXPECT_LE(text.size(), SimProgrammer::MESSAGE_LIMIT);
        EXPECT_EQ(text.size() % 254, 0u);
        frames += text.size() / 254;
    }
    EXPECT_EQ(frames, 6u);
}

TEST_P(SimProgrammerFraming, DelayedRepliesWaitTheirPolls)
{
    // The reply waits out two polls, each of which returns an empty message, and arrives with the
    // third.
    bus.unit().reply_delay_polls = 2;
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", size()));
    EXPECT_EQ(test::sim_poll_message(*device, size()), "");
    EXPECT_EQ(test::sim_poll_message(*device, size()), "");
    EXPECT_EQ(test::sim_poll_message(*device, size()), "!05086402041E93#");
}

TEST_P(SimProgrammerFraming, EmptyPollReportsCarryNoDataBit)
{
    // With empty_poll_reports set, an idle poll still returns an all-zero report, so the data bit
    // is clear and no text is read.
    programmer().empty_poll_reports = true;
    std::vector<SimReport> reports;
    EXPECT_EQ(test::sim_poll_message(*device, size(), &reports), "");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], SimReport(size(), 0));
}

TEST_P(SimProgrammerFraming, BadOutputIsDroppedWithoutReachingTheUnit)
{
    struct BadCase {
        const char* name;
        std::vector<SimReport> reports;
        uint64_t bad_frames;
        uint64_t bad_reports;
    };
    const size_t s = size();
    // Each bad input is built from a sound frame. They are: a checksum one off; lower-case hex;
    // the first-report bit 0x01 of the control byte cleared on every report; report ID 1 in byte
    // 0; and a control byte 0xC1 followed by a zero length.
    std::vector<SimReport> wrong_sum = test::sim_output_reports("!0101AD#", s);
    std::vector<SimReport> lower = test::sim_output_reports("!01f6a1#", s);
    std::vector<SimReport> middle_only = test::sim_output_reports("!0101AC#", s);
    for (auto& r : middle_only)
        r[1] &= static_cast<uint8_t>(~0x01);
    SimReport numbered = test::sim_output_reports("!0101AC#", s)[0];
    numbered[0] = 1;
    SimReport zero_length(s + 1, 0);
    zero_length[1] = 0xC1;
    // Text-level faults count as one bad frame. Report-level faults count each refused report, so
    // middle_only counts one per report. None of them reaches the unit.
    const BadCase cases[] = {
        {"checksum", wrong_sum, 1, 0},
        {"lower-case hex", lower, 1, 0},
        {"no first report", middle_only, 0, middle_only.size()},
        {"report ID 1", {numbered}, 0, 1},
        {"no data", {zero_length}, 0, 1},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t frames_before = bus.unit().frames_received;
        const uint64_t bad_frames = programmer().bad_frames;
        const uint64_t bad_reports = programmer().bad_reports;
        for (const SimReport& r : c.reports)
            ASSERT_EQ(device->write(r.data(), r.size()), int(r.size()));
        EXPECT_EQ(bus.unit().frames_received, frames_before);
        EXPECT_EQ(programmer().bad_frames - bad_frames, c.bad_frames);
        EXPECT_EQ(programmer().bad_reports - bad_reports, c.bad_reports);
    }
    // A good frame afterwards goes through.
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", s));
    // The later good frame gets the normal identity reply, so none of the rejected inputs left
    // partial state behind.
    EXPECT_EQ(test::sim_poll_message(*device, s), "!05086402041E93#");
}

TEST_P(SimProgrammerFraming, RestartedFrameReplacesTheUnfinishedOne)
{
    // An extended write of 40 bytes of 0x11 to 0x200, of which only the first report is sent,
    // followed by a complete 0xF6 frame. The unit receives only 0xF6, and 0x200 keeps its erased
    // 0xFF, so the unfinished frame was discarded rather than joined.
    std::vector<uint8_t> write{0x02, 0x00, 40};
    write.resize(43, 0x11);
    std::vector<SimReport> cut = test::sim_output_reports(sim_encode_frame(0x14, write), size());
    // Leave the first frame unfinished, then send a whole new frame.
    ASSERT_GT(cut.size(), 1u);
    ASSERT_EQ(device->write(cut[0].data(), cut[0].size()), int(cut[0].size()));
    ASSERT_TRUE(test::sim_write_frame(*device, "!01F6A1#", size()));
    EXPECT_EQ(bus.unit().received.back().command, 0xF6);
    EXPECT_EQ(bus.unit().frames_received, 1u);
    EXPECT_EQ(bus.unit().memory[0x200], 0xFF);
}

// The text of a report up to its first NUL.
std::string text_of(const SimReport& r)
{
    std::string text(r.begin(), r.end());
    return text.substr(0, text.find('\0'));
}

TEST_P(SimProgrammerFraming, ErrorReportThenTextReports)
{
    // The error comes as one report of all 0xAA, then each string in NUL-padded reports of the
    // report size. OVLD fits in one. size + 3 'e's fill a whole report and leave three for a
    // fourth. Reading until a 50 ms read returns nothing collects them all.
    programmer().inject_error({"OVLD", std::string(size() + 3, 'e')});
    std::vector<SimReport> reports;
    SimReport r(size());
    while (device->read_timeout(r.data(), r.size(), 50) > 0)
        reports.push_back(r);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0], SimReport(size(), 0xAA));
    EXPECT_EQ(text_of(reports[1]), "OVLD");
    EXPECT_EQ(reports[2], SimReport(size(), 'e'));
    EXPECT_EQ(text_of(reports[3]), "eee");
}

TEST_P(SimProgrammerFraming, UnitTextComesOnThePoll)
{
    // Text the unit sends is wrapped in a 0xFF frame whose payload is the raw characters, and it
    // is delivered on the next poll.
    bus.unit().send_text("Hello");
    EXPECT_EQ(test::sim_poll_message(*device, size()),
              sim_encode_frame(0xFF, {'H', 'e', 'l', 'l', 'o'}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SimProgrammerFraming,
                         testing::Values(Mode{"wide", 0xF1C9, 64}, Mode{"narrowF7", 0xF1F7, 8},
                                         Mode{"narrowF5", 0xF1F5, 8}, Mode{"narrowF4", 0xF1F4, 8}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

// The exact reports of the description's examples.
TEST(SimProgrammerReports, NarrowIdentityRequestAndReply)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer(0xF1F7);
    auto device = bus.open_handle(SIM_VENDOR, 0xF1F7);
    ASSERT_NE(device, nullptr);
    // A narrow output report is 9 bytes: report ID 0, a control byte, then up to seven characters.
    // 0x0F is the first-report bit plus a count of 7 in bits 1 to 4. 0xC2 carries a count of 1,
    // the closing #. The unit gets the frame only once that last report is written.
    const uint8_t first[9] = {0, 0x0F, '!', '0', '1', '0', '1', 'A', 'C'};
    const uint8_t last[9] = {0, 0xC2, '#'};
    ASSERT_EQ(device->write(first, 9), 9);
    EXPECT_EQ(bus.unit().frames_received, 0u);
    ASSERT_EQ(device->write(last, 9), 9);
    EXPECT_EQ(bus.unit().frames_received, 1u);

    // A poll is itself a 9-byte output report.
    const SimReport poll = test::sim_poll_report(8);
    ASSERT_EQ(device->write(poll.data(), poll.size()), 9);
    // "!05086402041E93#": 16 characters, 7 + 7 + 2.
    const SimReport expected[] = {
        {0x40 | 0x20 | 14, '!', '0', '5', '0', '8', '6', '4'},
        {0x40 | 0x20 | 14, '0', '2', '0', '4', '1', 'E', '9'},
        {0x40 | 4, '3', '#', 0, 0, 0, 0, 0},
    };
    for (const SimReport& e : expected) {
        SimReport r(8);
        // Each input report is read with a 25 ms timeout and must be a full 8 bytes, with unused
        // tail bytes zero.
        ASSERT_EQ(device->read_timeout(r.data(), r.size(), 25), 8);
        EXPECT_EQ(r, e);
    }
}

TEST(SimProgrammerReports, WideFrameCutAfterSixtyTwoCharacters)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer();
    auto device = bus.open_handle(SIM_VENDOR, 0xF1C9);
    // 28 payload bytes: 64 characters, 62 with control 0x01, 2 with 0xC0.
    const std::vector<uint8_t> data(25, 0x3C);
    // Extended write header: address 0x0240 high byte first, then 25 data bytes of 0x3C.
    std::vector<uint8_t> payload{0x02, 0x40, 25};
    payload.insert(payload.end(), data.begin(), data.end());
    const std::string text = sim_encode_frame(0x14, payload);
    ASSERT_EQ(text.size(), 64u);
    const auto reports = test::sim_output_reports(text, 64);
    ASSERT_EQ(reports.size(), 2u);
    // A wide output report is 65 bytes: ID, control, count, then up to 62 characters. Control 0x01
    // marks the first report and 0xC0 the last.
    EXPECT_EQ(reports[0][1], 0x01);
    EXPECT_EQ(reports[0][2], 62);
    EXPECT_EQ(reports[1][1], 0xC0);
    EXPECT_EQ(reports[1][2], 2);
    for (const auto& r : reports)
        ASSERT_EQ(device->write(r.data(), r.size()), 65);
    // All 25 bytes land from 0x240 to 0x258, and 0x259 stays erased.
    EXPECT_EQ(bus.unit().memory[0x240], 0x3C);
    EXPECT_EQ(bus.unit().memory[0x240 + 24], 0x3C);
    EXPECT_EQ(bus.unit().memory[0x240 + 25], 0xFF);
}

}  // namespace
}  // namespace qv
