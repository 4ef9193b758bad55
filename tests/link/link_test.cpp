/*
 * Tests Link, the programmer connection, against a simulated HID bus and a virtual clock supplied
 * by FakeLinkRig. The tests cover opening and classifying a device, cutting outgoing frame text
 * into wide (64-byte) or narrow (8-byte) reports, polling, and reassembling incoming reports into
 * frames. Table-driven rows each build a fresh rig, so no handle, clock time or partly assembled
 * text carries over between rows; single-scenario tests use the fixture's own link, dev, bus,
 * clock and console. A receiving turn through wait_turn normally writes one poll report and then
 * reads, while a frame already buffered comes back with no poll. Several tests count written
 * reports to prove exactly when a poll happened. Expected wire text is built with encode_frame, so
 * expectations follow the codec rather than hand-typed strings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame_codec.h"
#include "link/link.h"
#include "platform/clock.h"
#include "support/fake_hid.h"
#include "support/link_rig.h"

namespace qv {
namespace {

using test::error_report;
using test::FakeHidBus;
using test::FakeHidState;
using test::input_report;
using test::input_reports;
using test::Report;
using test::written_text;

// Report sizes that every both-width test loops over: 64 selects the wide product and 8 a narrow
// one.
constexpr int SIZES[] = {64, 8};

// Builds the expected wire text with the codec under test; with no payload the text is 8
// characters, as the no-payload rows of the cutting test show.
std::string frame_text(uint8_t command, std::vector<uint8_t> payload = {})
{
    return encode_frame(command, payload.data(), payload.size());
}

// Concatenates n copies of s; n of zero or less gives an empty string. Used to build the
// assembly-limit inputs from one frame text.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The fixture is itself a rig, so single-scenario tests reach link, dev, bus, clock and console
// directly.
class LinkTest : public ::testing::Test, protected test::FakeLinkRig {};

// ---------------------------------------------------------------- opening

struct OpenCase {
    const char* name;
    // Product IDs attached before opening, in attach order; every one of them answers with the
    // row's product string.
    std::vector<uint16_t> present;
    std::wstring product;
    // What the device returns for the product-string query; -1 makes the string unreadable, which
    // must reject the device.
    int product_result;
    OpenResult result;
    int kind;
    // Report size left set after open_programmer, also when the device was rejected. It is the
    // width of the last ID tried, so it is 8 when nothing is attached.
    int report_size;
    // IDs the link tried, in order. The search stops at the first ID that opens, whether or not
    // its name is then accepted.
    std::vector<uint16_t> attempts;
};

// Checks the probe order (the wide ID first, then the narrow ones in turn) and that the product
// string alone decides the kind.
TEST_F(LinkTest, OpenProgrammerTriesWideThenNarrowAndClassifies)
{
    // Every ID in probe order; only the first gives 64-byte reports in these rows.
    const std::vector<uint16_t> all = {0xF1C9, 0xF1F7, 0xF1F5, 0xF1F4};
    // Worked example: with only the third ID attached, the narrow ZIZUD row tries the first two
    // IDs and opens the third. It reads "ZIZUD" and expects Programmer, KindZizud and 8-byte
    // reports.
    const OpenCase cases[] = {
        {"nothing attached", {}, L"USB HID Progr", 0, OpenResult::Nothing, KindNone, 8, all},
        {"wide programmer",
         {0xF1C9},
         L"USB HID Progr",
         0,
         OpenResult::Programmer,
         KindProgrammer,
         64,
         {0xF1C9}},
        {"narrow bootloader",
         {0xF1F7},
         L"USB Bootloader",
         0,
         OpenResult::Bootloader,
         KindBootloader,
         8,
         {0xF1C9, 0xF1F7}},
        {"narrow ZIZUD",
         {0xF1F5},
         L"ZIZUD",
         0,
         OpenResult::Programmer,
         KindZizud,
         8,
         {0xF1C9, 0xF1F7, 0xF1F5}},
        {"last narrow ID",
         {0xF1F4},
         L"USB HID Progr",
         0,
         OpenResult::Programmer,
         KindProgrammer,
         8,
         all},
        {"wide wins over narrow",
         {0xF1F7, 0xF1C9},
         L"USB HID Progr",
         0,
         OpenResult::Programmer,
         KindProgrammer,
         64,
         {0xF1C9}},
        {"first narrow ID wins",
         {0xF1F4, 0xF1F5},
         L"ZIZUD",
         0,
         OpenResult::Programmer,
         KindZizud,
         8,
         {0xF1C9, 0xF1F7, 0xF1F5}},
        {"unknown product closed",
         {0xF1C9},
         L"USB HID Programmer",
         0,
         OpenResult::Nothing,
         KindNone,
         64,
         {0xF1C9}},
        {"empty product closed",
         {0xF1F7},
         L"",
         0,
         OpenResult::Nothing,
         KindNone,
         8,
         {0xF1C9, 0xF1F7}},
        {"product string unreadable",
         {0xF1C9},
         L"USB HID Progr",
         -1,
         OpenResult::Nothing,
         KindNone,
         64,
         {0xF1C9}},
        // Only the low byte of each wide character counts.
        {"high bytes ignored",
         {0xF1C9},
         L"\u0155SB Bootloader",
         0,
         OpenResult::Bootloader,
         KindBootloader,
         64,
         {0xF1C9}},
        {"name ends at a low NUL",
         {0xF1C9},
         L"ZIZUD\u0100tail",
         0,
         OpenResult::Programmer,
         KindZizud,
         64,
         {0xF1C9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per row; the fixture's link would keep the previous row's handle and kind.
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        std::vector<std::shared_ptr<FakeHidState>> devices;
        for (uint16_t pid : c.present) {
            devices.push_back(rig.bus.add(PROGRAMMER_VENDOR, pid, c.product));
            // Each attached device answers the product query with the row's result code.
            devices.back()->product_result = c.product_result;
        }
        EXPECT_EQ(fresh.open_programmer(), c.result);
        EXPECT_EQ(fresh.programmer_kind, c.kind);
        EXPECT_EQ(fresh.report_size, c.report_size);
        // wide_reports must be true exactly when reports are 64 bytes.
        EXPECT_EQ(fresh.wide_reports, c.report_size == 64);
        EXPECT_EQ(fresh.is_open(), c.result != OpenResult::Nothing);
        // Opening costs 40 ms of virtual time in every row, whether or not a device was found or
        // accepted.
        EXPECT_EQ(rig.clock.now_ms(), 40u);
        std::vector<uint16_t> attempts;
        // The bus records each open attempt as a vendor/product pair, and only the programmer
        // vendor may ever be asked for.
        for (const auto& [vendor, product] : rig.bus.open_attempts) {
            EXPECT_EQ(vendor, PROGRAMMER_VENDOR);
            attempts.push_back(product);
        }
        EXPECT_EQ(attempts, c.attempts);
        // A rejected device has really been closed again.
        for (const auto& d : devices)
            EXPECT_EQ(d->open, c.result != OpenResult::Nothing && d->opens > 0);
    }
}

// release_handle drops the device but keeps the kind, so later steps still know it is a
// bootloader; close_link drops both.
TEST_F(LinkTest, CloseAndReleaseForgetTheHandle)
{
    open(8, L"USB Bootloader");
    EXPECT_TRUE(dev->open);
    link.release_handle();
    EXPECT_FALSE(link.is_open());
    EXPECT_FALSE(dev->open);
    EXPECT_EQ(link.programmer_kind, KindBootloader);  // the flashing routine goes on from here

    // The bootloader is still attached, so the same link reopens it.
    ASSERT_EQ(link.open_programmer(), OpenResult::Bootloader);
    link.close_link();
    EXPECT_FALSE(link.is_open());
    EXPECT_FALSE(dev->open);
    EXPECT_EQ(link.programmer_kind, KindNone);

    // Reopening starts again with the wide product ID.
    bus.open_attempts.clear();
    // A wide device added next to the narrow bootloader must win, because probing starts again
    // from the wide ID.
    auto wide = bus.add(PROGRAMMER_VENDOR, PRODUCT_WIDE);
    EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
    ASSERT_FALSE(bus.open_attempts.empty());
    EXPECT_EQ(bus.open_attempts.front().second, PRODUCT_WIDE);
    EXPECT_EQ(link.report_size, 64);
    EXPECT_TRUE(wide->open);
}

// ---------------------------------------------------------------- sending

struct CutCase {
    const char* name;
    int report_size;
    uint8_t command;
    // Payload bytes; the text is 8 characters plus two per byte, so 27 bytes give 62 characters.
    size_t payload_length;
    std::vector<std::pair<uint8_t, size_t>> reports;  // control, characters
};

// Worked example: a wide report carries 62 characters (65 bytes minus report ID, control and
// count), so 28 payload bytes give 8+56=64 characters, cut into 62 and 2. A narrow report carries
// 7, so 4 bytes give 16 characters, cut into 7, 7 and 2.
TEST_F(LinkTest, SendFrameCutsTextIntoReports)
{
    const CutCase cases[] = {
        {"wide, 27 bytes fill one report", 64, 0x06, 27, {{0xC1, 62}}},
        {"wide, 28 bytes need two", 64, 0x06, 28, {{0x01, 62}, {0xC0, 2}}},
        {"wide, no payload", 64, 0x01, 0, {{0xC1, 8}}},
        {"wide, largest frame",
         64,
         0x06,
         125,
         {{0x01, 62}, {0x00, 62}, {0x00, 62}, {0x00, 62}, {0xC0, 10}}},
        {"narrow, no payload", 8, 0x01, 0, {{0x0F, 7}, {0xC2, 1}}},
        {"narrow, two full reports", 8, 0x05, 3, {{0x0F, 7}, {0xCE, 7}}},
        {"narrow, middle report", 8, 0x05, 4, {{0x0F, 7}, {0x0E, 7}, {0xC4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d =
            rig.bus.add(PROGRAMMER_VENDOR, c.report_size == 64 ? PRODUCT_WIDE : PRODUCT_NARROW[1]);
        ASSERT_EQ(fresh.open_programmer(), OpenResult::Programmer);

        std::vector<uint8_t> payload(c.payload_length);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i * 13 + 1);
        const std::string text = encode_frame(c.command, payload.data(), payload.size());
        fresh.send_frame(c.command, payload.data(), static_cast<unsigned>(payload.size()));

        ASSERT_EQ(d->written.size(), c.reports.size());
        EXPECT_EQ(fresh.reports_written, c.reports.size());
        size_t at = 0;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            const Report& r = d->written[i];
            const auto [control, n] = c.reports[i];
            // Wide reports hold a count byte at index 2, so their text starts at 3. Narrow reports
            // keep the count inside the control byte, so their text starts at 2.
            const size_t data_at = c.report_size == 64 ? 3 : 2;
            // Every written report is the full report size plus a leading report-ID byte.
            ASSERT_EQ(r.size(), static_cast<size_t>(c.report_size) + 1);
            EXPECT_EQ(r[0], 0) << "report ID";
            EXPECT_EQ(r[1], control) << "report " << i;
            if (c.report_size == 64) {
                EXPECT_EQ(r[2], n);
            }
            EXPECT_EQ(std::string(r.begin() + data_at, r.begin() + data_at + n),
                      text.substr(at, n));
            // Every byte after the text must be zero.
            for (size_t k = data_at + n; k < r.size(); ++k)
                EXPECT_EQ(r[k], 0) << "padding byte " << k;
            at += n;
        }
        EXPECT_EQ(at, text.size());
        // Reassembling all the reports must give back the whole frame text.
        EXPECT_EQ(written_text(d->written, c.report_size), text);
    }
}

// The 8-character identify text fills one 7-character narrow report, which leaves the end mark
// alone in a second report.
TEST_F(LinkTest, NarrowIdentityRequestIsSevenCharactersThenTheEndMark)
{
    open(8);
    link.send_frame(cmd::IDENTIFY, nullptr, 0);
    ASSERT_EQ(dev->written.size(), 2u);
    EXPECT_EQ(dev->written[0], (Report{0x00, 0x0F, '!', '0', '1', '0', '1', 'A', 'C'}));
    EXPECT_EQ(dev->written[1], (Report{0x00, 0xC2, '#', 0, 0, 0, 0, 0, 0}));
}

TEST_F(LinkTest, OverlongPayloadSendsNothing)
{
    // No caller sends more than 125 payload bytes; a longer one is refused
    // whole rather than cut into a frame the unit would reject.
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.bus.add(PROGRAMMER_VENDOR, size == 64 ? PRODUCT_WIDE : PRODUCT_NARROW[2]);
        ASSERT_EQ(fresh.open_programmer(), OpenResult::Programmer);
        std::vector<uint8_t> payload(300, 0x11);
        // 126 is one byte over the 125-byte limit; 300 is well beyond it.
        fresh.send_frame(0x06, payload.data(), 126);
        fresh.send_frame(0x06, payload.data(), 300);
        EXPECT_TRUE(d->written.empty());
        // Refusing a frame does not close the link.
        EXPECT_TRUE(fresh.is_open());
        // 125 bytes, the largest allowed, is written.
        fresh.send_frame(0x06, payload.data(), 125);
        EXPECT_FALSE(d->written.empty());
    }
}

// Without a handle no call writes or reads, so both counters stay at zero.
TEST_F(LinkTest, NothingIsSentWithoutAHandle)
{
    link.send_frame(cmd::IDENTIFY, nullptr, 0);
    EXPECT_EQ(link.poll_request(), PollResult::Sent);
    EXPECT_EQ(link.wait_turn(), FrameResult::Nothing);
    link.send_command(cmd::IDENTIFY, nullptr, 0);
    EXPECT_EQ(link.reports_written, 0u);
    EXPECT_EQ(link.reports_read, 0u);
}

struct ShortWriteCase {
    const char* name;
    int report_size;
    size_t payload_length;
    // Return values for successive writes. In these rows, anything short of a full report (size
    // plus one) or -1 is a failure.
    std::vector<int> write_results;
    // Reports the device recorded; the failing write is recorded too, and no later report is
    // attempted.
    size_t writes;
    bool stays_open;
};

// Worked example: 28 wide bytes need two reports, and a 0-byte second write leaves two recorded
// writes, a closed device and KindNone.
TEST_F(LinkTest, ShortWriteClosesTheLinkAndDropsTheRest)
{
    const ShortWriteCase cases[] = {
        {"wide, all written", 64, 125, {65, 65, 65, 65, 65}, 5, true},
        {"wide, second report short", 64, 125, {65, 64}, 2, false},
        {"wide, first report fails", 64, 125, {-1}, 1, false},
        {"wide, last report short", 64, 28, {65, 0}, 2, false},
        {"narrow, second report short", 8, 0, {9, 8}, 2, false},
        {"narrow, middle report fails", 8, 4, {9, -1}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        // Opens a device of the row's report size through the rig.
        auto d = rig.open(c.report_size);
        d->write_results.assign(c.write_results.begin(), c.write_results.end());
        std::vector<uint8_t> payload(c.payload_length, 0x42);
        fresh.send_frame(0x06, payload.data(), static_cast<unsigned>(payload.size()));
        EXPECT_EQ(d->written.size(), c.writes);
        EXPECT_EQ(fresh.is_open(), c.stays_open);
        EXPECT_EQ(d->open, c.stays_open);
        EXPECT_EQ(fresh.programmer_kind, c.stays_open ? KindProgrammer : KindNone);
    }
}

struct PaceCase {
    const char* name;
    int report_size;
    const wchar_t* product;
    std::vector<int> write_results;
    uint64_t slept_ms;  // for two frames
};

// ZIZUD devices get virtual sleep after each frame, so two frames advance the clock 200 ms; other
// kinds get none. A frame whose write fails closes the link before any pause.
TEST_F(LinkTest, ZizudInterfaceGetsAPauseAfterEachFrame)
{
    const PaceCase cases[] = {
        {"ZIZUD wide", 64, L"ZIZUD", {}, 200},
        {"ZIZUD narrow", 8, L"ZIZUD", {}, 200},
        {"programmer", 64, L"USB HID Progr", {}, 0},
        {"bootloader", 8, L"USB Bootloader", {}, 0},
        // The frame never completed: the link is closed at once.
        {"ZIZUD, write fails", 64, L"ZIZUD", {-1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.bus.add(PROGRAMMER_VENDOR,
                             c.report_size == 64 ? PRODUCT_WIDE : PRODUCT_NARROW[0], c.product);
        ASSERT_NE(fresh.open_programmer(), OpenResult::Nothing);
        // Measured from after opening, since opening itself takes 40 ms.
        const uint64_t opened_at = rig.clock.now_ms();
        d->write_results.assign(c.write_results.begin(), c.write_results.end());
        fresh.send_frame(cmd::IDENTIFY, nullptr, 0);
        fresh.send_frame(cmd::SERIAL_NUMBER, nullptr, 0);
        EXPECT_EQ(rig.clock.now_ms() - opened_at, c.slept_ms);
    }
}

// ---------------------------------------------------------------- polling

struct PollCase {
    int report_size;
    // Value returned for the single poll write.
    int write_result;
    PollResult result;
    bool stays_open;
};

// A poll is a zeroed full report with control byte 0x60. Writing at least the report size counts
// as sent; less, or -1, loses the link.
TEST_F(LinkTest, PollRequestReportAndWriteFailures)
{
    const PollCase cases[] = {
        {64, 65, PollResult::Sent, true},      {64, 64, PollResult::Sent, true},
        {64, 63, PollResult::LinkLost, false}, {64, -1, PollResult::LinkLost, false},
        {8, 9, PollResult::Sent, true},        {8, 8, PollResult::Sent, true},
        {8, 7, PollResult::LinkLost, false},   {8, 0, PollResult::LinkLost, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.report_size << " wrote " << c.write_result);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(c.report_size);
        d->write_results = {c.write_result};
        EXPECT_EQ(fresh.poll_request(), c.result);
        EXPECT_EQ(fresh.is_open(), c.stays_open);
        // The poll is recorded even when its write fails.
        ASSERT_EQ(d->written.size(), 1u);
        Report expected(static_cast<size_t>(c.report_size) + 1, 0);
        expected[1] = 0x60;
        EXPECT_EQ(d->written[0], expected);
    }
}

// A failed poll closes the link, and wait_turn returns before reading the queued frame.
TEST_F(LinkTest, WaitTurnStopsWhenThePollFails)
{
    open(64);
    dev->queue(input_reports("!0101AC#", 64));
    dev->write_results = {-1};
    EXPECT_EQ(link.wait_turn(), FrameResult::Nothing);
    EXPECT_FALSE(link.is_open());
    EXPECT_EQ(dev->reads, 0);
}

// ---------------------------------------------------------------- receiving

TEST_F(LinkTest, ReceivesFramesInWideAndNarrowReports)
{
    struct Expect {
        std::string text;
        uint8_t command;
        std::vector<uint8_t> payload;
    };
    // The last row is the largest frame, 125 payload bytes, which spans several reports at either
    // width.
    const Expect frames[] = {
        {"!0101AC#", 0x01, {}},
        {"!01F6A1#", 0xF6, {}},
        {"!0405020009BD#", 0x05, {0x02, 0x00, 0x09}},
        {frame_text(0x06, std::vector<uint8_t>(125, 0xA5)), 0x06, std::vector<uint8_t>(125, 0xA5)},
    };
    for (int size : SIZES) {
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(size);
        for (const auto& f : frames) {
            SCOPED_TRACE(::testing::Message() << size << " " << f.text);
            const auto reports = input_reports(f.text, size);
            d->queue(reports);
            // Per-frame deltas: each frame needs exactly one poll and one read per report it was
            // cut into.
            const size_t written_before = d->written.size();
            const int reads_before = d->reads;
            ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
            EXPECT_EQ(d->written.size(), written_before + 1);  // one poll
            EXPECT_EQ(d->reads - reads_before, static_cast<int>(reports.size()));
            const RxFrame& rx = fresh.rx_frame;
            EXPECT_EQ(rx.command(), f.command);
            // length() is the payload plus the command byte and count is the payload plus three,
            // so an empty payload gives 1 and 3.
            EXPECT_EQ(rx.length(), f.payload.size() + 1);
            EXPECT_EQ(rx.count, static_cast<int>(f.payload.size()) + 3);
            EXPECT_EQ(rx.payload_len(), static_cast<int>(f.payload.size()));
            EXPECT_EQ(std::vector<uint8_t>(rx.payload(), rx.payload() + rx.payload_len()),
                      f.payload);
            // The checksum sits in the buffer right after the payload.
            EXPECT_EQ(
                rx.payload()[rx.payload_len()],
                frame_checksum(rx.length(), rx.command(), f.payload.data(), f.payload.size()));
            EXPECT_FALSE(fresh.rx_pending());
        }
        // Every read in a normal turn waits 25 ms.
        for (int t : d->read_timeouts)
            EXPECT_EQ(t, 25);
        EXPECT_EQ(fresh.reports_read, static_cast<uint64_t>(d->reads));
        EXPECT_EQ(fresh.reports_written, d->written.size());
    }
}

// Two frames in one message: the second stays buffered and is returned by the next turn with no
// poll or read. Only the third turn, finding nothing, polls again.
TEST_F(LinkTest, TwoFramesInOneMessageNeedOnlyOnePoll)
{
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(size);
        d->queue(input_reports("!0101AC#!01F6A1#", size));

        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0x01);
        EXPECT_TRUE(fresh.rx_pending());
        EXPECT_EQ(d->written.size(), 1u);
        const int reads = d->reads;

        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0xF6);
        EXPECT_EQ(d->written.size(), 1u) << "the second frame came without a poll";
        EXPECT_EQ(d->reads, reads);
        EXPECT_FALSE(fresh.rx_pending());

        EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);
        EXPECT_EQ(d->written.size(), 2u);
    }
}

// Reports whose control byte lacks the data bit (0x00 and 0x20 here) are skipped within the same
// turn. Their text never joins the assembly, so the later frame still parses.
TEST_F(LinkTest, ReportsWithoutTheDataBitAreIgnored)
{
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(size);
        d->queue(input_report(0x00, "!0101A", size));
        d->queue(input_report(0x20, "!0101A", size));
        d->queue(input_reports("!01F6A1#", size));
        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0xF6);
        EXPECT_EQ(d->written.size(), 1u);
    }
}

// Each bad text is discarded, and the same turn reads on to the good frame, leaving nothing
// buffered. The last row shows that a good frame behind a bad one in the same text is discarded
// with it.
TEST_F(LinkTest, MalformedTextIsDroppedAndTheNextReportTaken)
{
    const char* bad[] = {
        "!0101AD#",          // checksum one high
        "!0101AB#",          // checksum one low
        "!0405020009bd#",    // lower-case hex
        "0101AC#",           // missing start
        "!0201AD#",          // length byte does not match
        "!01F6Z1#",          // not a hex digit
        "!0055#",            // no command byte
        "!0101AD#!01F6A1#",  // bad frame with a good one behind it
    };
    for (int size : SIZES) {
        for (const char* text : bad) {
            SCOPED_TRACE(::testing::Message() << size << " " << text);
            test::FakeLinkRig rig;
            Link& fresh = rig.link;
            auto d = rig.open(size);
            d->queue(input_reports(text, size));
            d->queue(input_reports("!0405020009BD#", size));
            ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
            EXPECT_EQ(fresh.rx_frame.command(), 0x05);
            EXPECT_EQ(d->written.size(), 1u) << "the same turn went on reading";
            EXPECT_FALSE(fresh.rx_pending());
            EXPECT_EQ(fresh.rx_buffered(), 0u);
            EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);
        }
    }
}

// A time-out, a read error or a report one byte short ends the turn with Nothing but keeps the
// link open; the next turn reads the queued frame.
TEST_F(LinkTest, ReadTimeoutsAndErrorsMeanNothingArrived)
{
    struct Case {
        const char* name;
        int read_result;  // -1, 0, or 1 for a short report
    };
    const Case cases[] = {{"time-out", 0}, {"read error", -1}, {"short report", 1}};
    for (int size : SIZES) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << size << " " << c.name);
            test::FakeLinkRig rig;
            Link& fresh = rig.link;
            auto d = rig.open(size);
            if (c.read_result == 1) {
                // A real frame report cut one byte short.
                Report r = input_reports("!0101AC#", size).front();
                r.resize(static_cast<size_t>(size) - 1);
                d->queue(r);
            } else {
                d->read_results = {c.read_result};
            }
            d->queue(input_reports("!01F6A1#", size));
            EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);
            EXPECT_TRUE(fresh.is_open());
            ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
            EXPECT_EQ(fresh.rx_frame.command(), 0xF6);
        }
    }
}

TEST_F(LinkTest, LengthFieldsBeyondTheReportAreClipped)
{
    // A wide report that claims 200 bytes: only its 62 data bytes count,
    // and the zero padding ends the text.
    open(64);
    // The last argument sets the claimed length.
    dev->queue(input_report(0x40, "!0101AC#", 64, 200));
    ASSERT_EQ(link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(link.rx_frame.command(), 0x01);
    EXPECT_FALSE(link.rx_pending());

    // A narrow control byte may claim up to 15 bytes in bits 1-4; a report
    // has room for 7.
    FakeHidBus narrow_bus;
    // A second bus and link on the fixture's clock, for a narrow device.
    Link narrow(narrow_bus, clock);
    auto d = narrow_bus.add(PROGRAMMER_VENDOR, PRODUCT_NARROW[0]);
    ASSERT_EQ(narrow.open_programmer(), OpenResult::Programmer);
    // The first report claims 15 characters but only its 7 are taken; the end mark arrives in the
    // next report.
    d->queue(input_report(0x60, "!0101AC", 8, 15));
    d->queue(input_report(0x40, "#", 8));
    ASSERT_EQ(narrow.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(narrow.rx_frame.command(), 0x01);
}

// Unit-text frames go to the console unless remote_open reports a relay, in which case each is
// returned like any frame. Without a relay the whole sequence is one turn with one poll. With a
// relay and separate messages, each of the three turns needs its own poll.
TEST_F(LinkTest, UnitTextGoesToTheConsoleAndTheNextFrameIsReturned)
{
    const std::string text = frame_text(cmd::UNIT_TEXT, {'A', 'l', 'a', 'r', 'm', '\n'});
    for (int size : SIZES) {
        for (bool remote : {false, true}) {
            for (bool one_message : {false, true}) {
                SCOPED_TRACE(::testing::Message() << size << (remote ? " remote" : "")
                                                  << (one_message ? " one message" : ""));
                test::FakeLinkRig rig;
                Link& fresh = rig.link;
                std::vector<std::string>& lines = rig.console;
                // The link asks this callable to decide where text frames go.
                fresh.remote_open = [remote] { return remote; };
                auto d = rig.open(size);
                if (one_message) {
                    d->queue(input_reports(text + text + "!0101AC#", size));
                } else {
                    d->queue(input_reports(text, size));
                    d->queue(input_reports(text, size));
                    d->queue(input_reports("!0101AC#", size));
                }
                if (remote) {
                    // The relay wants every frame, text frames included.
                    ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
                    EXPECT_EQ(fresh.rx_frame.command(), cmd::UNIT_TEXT);
                    ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
                    EXPECT_EQ(fresh.rx_frame.command(), cmd::UNIT_TEXT);
                    EXPECT_TRUE(lines.empty());
                }
                ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
                EXPECT_EQ(fresh.rx_frame.command(), cmd::REPLY);
                if (!remote) {
                    EXPECT_EQ(lines, (std::vector<std::string>{"Alarm\n", "Alarm\n"}));
                }
                // Expected poll count for the four combinations of relay and message layout.
                EXPECT_EQ(d->written.size(), remote && !one_message ? 3u : 1u);
            }
        }
    }
}

// An error report switches the turn to reading raw text at 50 ms per read. Each report up to its
// first zero byte becomes one console line, a report starting with 0xAA is skipped, and a time-out
// ends the text.
TEST_F(LinkTest, ErrorReportPutsTheProgrammersTextIntoTheConsole)
{
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        std::vector<std::string>& lines = rig.console;
        auto d = rig.open(size);

        const std::string full(static_cast<size_t>(size), 'z');  // no NUL at all
        Report first(static_cast<size_t>(size), 0);
        const std::string low = "Low V";
        std::copy(low.begin(), low.end(), first.begin());
        Report marker(static_cast<size_t>(size), 0);
        marker[0] = 0xAA;
        marker[1] = 'q';
        d->queue(error_report(size));
        d->queue(first);
        d->queue(marker);  // starts with 0xAA: skipped
        d->queue(Report(full.begin(), full.end()));
        d->queue(input_report(0x40, "#", size));  // read as raw text as well
        // After these reads the queue is empty: the time-out ends the text.

        EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "\n\n\n!!!ERROR!!!\n");
        EXPECT_EQ(lines[1], "Low V");
        EXPECT_EQ(lines[2], full);
        // The data report is copied raw up to its first zero. Wide gives control 0x40, count 1 and
        // '#'; narrow gives 0x42, where the count 1 sits in bits 1-4 of the control byte.
        EXPECT_EQ(lines[3], size == 64 ? std::string("\x40\x01#") : std::string("\x42#"));
        // One 25 ms read finds the error report, then 50 ms each for the four text reports and the
        // final time-out.
        const std::vector<int> timeouts = {25, 50, 50, 50, 50, 50};
        EXPECT_EQ(d->read_timeouts, timeouts);
        EXPECT_TRUE(fresh.is_open());
        // No partial frame text is left behind.
        EXPECT_EQ(fresh.rx_buffered(), 0u);
    }
}

// The banner is also left in rx_frame: 15 payload characters, so count is 15+3=18.
TEST_F(LinkTest, ErrorBannerAloneWhenNoTextFollows)
{
    open(64);
    dev->queue(error_report(64));
    EXPECT_EQ(link.wait_turn(), FrameResult::Nothing);
    EXPECT_EQ(console, (std::vector<std::string>{"\n\n\n!!!ERROR!!!\n"}));
    EXPECT_EQ(link.rx_frame.count, 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.rx_frame.payload()), 15),
              "\n\n\n!!!ERROR!!!\n");
}

TEST_F(LinkTest, AssemblyHoldsAtMost1007Bytes)
{
    // 125 frames and a last one without its end mark: exactly 1007 characters.
    const std::string fits = repeat("!0101AC#", 125) + "!01F6A1";
    // 125 frames of 8 characters plus 7 give 1007.
    ASSERT_EQ(fits.size(), RX_ASSEMBLY_LIMIT);
    // 126 frames of 8 give 1008, one over the limit.
    const std::string overflows = repeat("!0101AC#", 126);
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(size);

        d->queue(input_reports(fits, size));
        // All 125 complete frames come from one message, one per turn, out of the buffer.
        for (int i = 0; i < 125; ++i) {
            ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame) << i;
            EXPECT_EQ(fresh.rx_frame.command(), 0x01);
            EXPECT_LE(fresh.rx_buffered(), RX_ASSEMBLY_LIMIT);
        }
        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0xF6);
        // The whole run used a single poll.
        EXPECT_EQ(d->written.size(), 1u);
        EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);

        // The turn reads every report, gives up at the one that would push the assembly past the
        // limit, and discards what was buffered. The next turn starts clean.
        const auto reports = input_reports(overflows, size);
        d->queue(reports);
        d->queue(input_reports("!0405020009BD#", size));
        const int reads = d->reads;
        EXPECT_EQ(fresh.wait_turn(), FrameResult::Nothing);
        EXPECT_EQ(fresh.rx_buffered(), 0u);
        EXPECT_FALSE(fresh.rx_pending());
        EXPECT_EQ(d->reads - reads, static_cast<int>(reports.size()))
            << "gave up at the overflowing report";
        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0x05);
    }
}

// Partial text survives close_link and reopening, so the second report completes the frame started
// before the close.
TEST_F(LinkTest, AssemblyOutlivesCloseAndReopen)
{
    open(64);
    // 40 payload bytes make 88 characters: 62 in the first wide report and 26 in the second.
    const auto reports = input_reports(frame_text(0x06, std::vector<uint8_t>(40, 1)), 64);
    ASSERT_EQ(reports.size(), 2u);
    dev->queue(reports[0]);
    EXPECT_EQ(link.wait_turn(), FrameResult::Nothing);
    EXPECT_EQ(link.rx_buffered(), 62u);
    link.close_link();
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    dev->queue(reports[1]);
    ASSERT_EQ(link.wait_turn(), FrameResult::Frame);
    EXPECT_EQ(link.rx_frame.payload_len(), 40);
}

// ------------------------------------------------- devices that never stop

TEST_F(LinkTest, EndlessInputCannotHoldTheLinkForever)
{
    struct Case {
        const char* name;
        Report first;    // sent once before the endless stream (may be empty)
        Report endless;  // sent on every later read
        // Reads expected before receive_frame gives up.
        int max_reads;
    };
    const std::string text = frame_text(cmd::UNIT_TEXT, {'.'});
    // Endless reports without data, bad frames or unit text stop at RECEIVE_READ_LIMIT reads.
    // Endless error text stops after the error report plus ERROR_TEXT_READ_LIMIT reads.
    const Case cases[] = {
        {"reports without data", {}, input_report(0x00, "", 64), RECEIVE_READ_LIMIT},
        {"bad frames", {}, input_reports("!0101AD#", 64).front(), RECEIVE_READ_LIMIT},
        {"unit text frames", {}, input_reports(text, 64).front(), RECEIVE_READ_LIMIT},
        {"error text", error_report(64), input_report(0x40, "text", 64), 1 + ERROR_TEXT_READ_LIMIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        size_t text_lines = 0;
        Subscription console_attached =
            fresh.unit_text.attach([&](const uint8_t*, size_t) { ++text_lines; });
        auto d = rig.bus.add(PROGRAMMER_VENDOR, PRODUCT_WIDE);
        ASSERT_EQ(fresh.open_programmer(), OpenResult::Programmer);
        if (!c.first.empty())
            d->queue(c.first);
        // source supplies a report on every read, so input never runs dry.
        d->source = [&c](Report& r) {
            r = c.endless;
            return true;
        };
        EXPECT_EQ(fresh.receive_frame(), FrameResult::Nothing);
        EXPECT_EQ(d->reads, c.max_reads);
        EXPECT_TRUE(fresh.is_open());
        EXPECT_LE(fresh.rx_buffered(), RX_ASSEMBLY_LIMIT);
        // The next turn reads again: nothing was lost for good.
        d->source = nullptr;
        d->queue(input_reports("!0101AC#", 64));
        ASSERT_EQ(fresh.wait_turn(), FrameResult::Frame);
        EXPECT_EQ(fresh.rx_frame.command(), 0x01);
    }
}

// drain_link keeps polling while frames keep coming but stops after DRAIN_FRAME_LIMIT polls, and
// leaves the link open.
TEST_F(LinkTest, DrainLinkDiscardsStaleFramesButEnds)
{
    open(64);
    dev->source = [](Report& r) {
        r = input_reports("!0101AC#", 64).front();
        return true;
    };
    link.drain_link();
    EXPECT_EQ(polls(), static_cast<size_t>(DRAIN_FRAME_LIMIT));
    EXPECT_TRUE(link.is_open());
}

// send_command first drains whatever replies are still queued, then writes its own frame.
TEST_F(LinkTest, SendCommandDrainsStaleRepliesFirst)
{
    for (int size : SIZES) {
        SCOPED_TRACE(size);
        test::FakeLinkRig rig;
        Link& fresh = rig.link;
        auto d = rig.open(size);
        d->queue(input_reports("!0101AC#!01F6A1#", size));
        d->queue(input_reports("!0101AC#", size));

        const uint8_t payload[] = {0x02, 0x00, 0x09};
        fresh.send_command(cmd::MEMORY_READ, payload, 3);

        EXPECT_TRUE(d->input.empty());
        EXPECT_FALSE(fresh.rx_pending());
        // Polls: one per message plus the one that found nothing; the
        // buffered second frame needed none.
        size_t n_polls = 0;
        size_t first_data = d->written.size();
        for (size_t i = 0; i < d->written.size(); ++i) {
            // A report with control byte 0x60 is a poll; the first report that is not one marks
            // where the frame starts.
            if (d->written[i][1] == 0x60) {
                ++n_polls;
                EXPECT_LT(i, first_data) << "a poll after the frame";
            } else if (first_data == d->written.size()) {
                first_data = i;
            }
        }
        EXPECT_EQ(n_polls, 3u);
        std::vector<Report> frame_reports(
            d->written.begin() + static_cast<std::ptrdiff_t>(first_data), d->written.end());
        EXPECT_EQ(written_text(frame_reports, size), "!0405020009BD#");
    }
}

}  // namespace
}  // namespace qv
