// The radio module firmware updates against the simulated unit, its radio
// module and the module's update targets, on virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "link/commands.h"
#include "radio/radio_tunnel.h"
#include "radio_firmware/radio_firmware.h"
#include "radio_firmware/zip_builder.h"
#include "sim/sim_radio.h"
#include "sim/sim_radio_flash.h"
#include "support/hook_pump.h"
#include "support/link_rig.h"

namespace qv {
namespace {

using test::build_package;
using test::pattern_bytes;

// Stands in for the UI. It answers the chooser and file reads from its fields, and records every
// message, progress text and open/close count for the assertions. It can also close the waiting
// message after a set number of checks, or run a callback when that message appears.
struct RecordingFirmwareView final : RadioFirmwareView {
    std::optional<std::string> chosen;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    std::vector<std::string> progress_texts;
    // Stays at -1 until set_progress is first called.
    double last_fraction = -1;
    int progress_opened = 0;
    int progress_closed = 0;
    bool wait_open = false;
    int wait_shown = 0;
    bool radio_window = false;
    // Closes the waiting message after this many checks (-1: never).
    int close_wait_after = -1;
    // Runs when the waiting message appears.
    std::function<void()> on_wait_shown;

    // An empty optional is a cancelled chooser, which CancelAndUnreadableFiles expects to give
    // Cancelled and no message.
    std::optional<std::string> choose_file() override { return chosen; }
    void show_message(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> read_file(const std::string& path) override
    {
        auto it = files.find(path);
        // An unknown path records the open error itself; that is the single message the Unreadable
        // cases count.
        if (it == files.end()) {
            messages.push_back("cannot open " + path);
            return std::nullopt;
        }
        return it->second;
    }
    void open_progress() override { ++progress_opened; }
    void close_progress() override { ++progress_closed; }
    void set_progress(const std::string& text, double fraction) override
    {
        // Consecutive repeats of one text are kept once, so a phase reported for every block shows
        // as one entry, while the fraction still follows every call.
        if (progress_texts.empty() || progress_texts.back() != text)
            progress_texts.push_back(text);
        last_fraction = fraction;
    }
    void show_wait_message(const std::string& text) override
    {
        messages.push_back(text);
        wait_open = true;
        ++wait_shown;
        if (on_wait_shown)
            on_wait_shown();
    }
    bool wait_message_open() override
    {
        // The counter goes down once per check. With 3, the first three checks report open and the
        // fourth clears wait_open; the counter then sits at -1 and never fires again.
        if (close_wait_after >= 0 && close_wait_after-- == 0)
            wait_open = false;
        return wait_open;
    }
    void close_wait_message() override { wait_open = false; }
    bool radio_window_open() override { return radio_window; }
};

// Members are built in declaration order, each on the ones above it: the radio on the rig's unit,
// the target on the radio, the tunnel on the link and clock, and the update on all of them.
class RadioFirmwareTest : public ::testing::Test {
protected:
    test::SimLinkRig rig;
    SimRadio radio{rig.unit()};
    SimRadioFlash target{radio};
    NoEventPump events;
    RadioTunnel tunnel{rig.link, rig.clock, events};
    RecordingFirmwareView view;
    RadioFirmwareUpdate update{rig.link, rig.clock, events, tunnel, view};

    void choose(const std::string& path, const std::string& content)
    {
        view.chosen = path;
        view.files[path] = content;
    }
    size_t sent(uint8_t command)
    {
        size_t n = 0;
        for (const SimFrame& f : rig.unit().received)
            n += f.command == command;
        return n;
    }
    // Suspend requests one handshake sends to this module.
    unsigned suspends_per_handshake()
    {
        const unsigned before = radio.suspends;
        (void)tunnel.radio_suspend_handshake();
        return radio.suspends - before;
    }
    std::string last_message() const { return view.messages.empty() ? "" : view.messages.back(); }
};

// The block count follows the whole 72-byte file, header included: (72 + 31) / 32 is 3 blocks at
// 0, 32 and 64. The data fills only the first two blocks, so the third carries zeros up to 96
// bytes.
TEST_F(RadioFirmwareTest, BleImageOfSeventyTwoBytesGoesAsThreeBlocks)
{
    radio.hardware_digit = '0';
    const std::string data = pattern_bytes(64, 7);
    choose("/fw/radio.ble", "BLERADIo" + data);

    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Programmed);
    EXPECT_EQ(target.block_offsets, (std::vector<uint32_t>{0, 32, 64}));
    ASSERT_EQ(target.ble_image.size(), 96u);
    EXPECT_EQ(std::string(target.ble_image.begin(), target.ble_image.begin() + 64), data);
    EXPECT_EQ(std::vector<uint8_t>(target.ble_image.begin() + 64, target.ble_image.end()),
              std::vector<uint8_t>(32, 0));  // past the file's end
    // After the blocks the module is erased, stored and reset, and then left out of flash mode and
    // resumed once.
    EXPECT_TRUE(target.erased);
    EXPECT_TRUE(target.stored);
    EXPECT_EQ(target.mode, 0);
    EXPECT_FALSE(target.flash_mode);  // restarted, then resumed
    EXPECT_EQ(radio.resumes, 1u);
    EXPECT_EQ(view.progress_opened, 1);
    EXPECT_EQ(view.progress_closed, 1);
    EXPECT_EQ(last_message(), ui_text(TXT_PROGRAMMED_OK));
    // 0 * 98 / 72 + 2, 32 * 98 / 72 + 2, 64 * 98 / 72 + 2
    const std::vector<std::string> expected{"2%",
                                            "45%",
                                            "89%",
                                            ui_text(TXT_ERASING_FLASH),
                                            ui_text(TXT_SAVE_TO_FLASH),
                                            ui_text(TXT_DEVICE_RESET)};
    EXPECT_EQ(view.progress_texts, expected);
}

TEST_F(RadioFirmwareTest, BleBlockResentAfterWrongSumAndLostWrites)
{
    radio.hardware_digit = '0';
    const std::string data = pattern_bytes(1000, 9);
    choose("/fw/radio.ble", "BLERADIo" + data);
    // Two wrong block sums and every fifth write lost force re-sends. A clean run would send (1000
    // + 8 + 31) / 32, which is 32 blocks, so more offsets than that prove repeats, and no block is
    // left bad.
    target.wrong_block_sums = 2;
    target.lose_every_nth_write = 5;

    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Programmed);
    EXPECT_EQ(std::string(target.ble_image.begin(), target.ble_image.begin() + 1000), data);
    EXPECT_GT(target.writes_lost, 0u);
    EXPECT_GT(target.block_offsets.size(), (1008u + 31) / 32);
    EXPECT_EQ(target.bad_blocks, 0u);
}

TEST_F(RadioFirmwareTest, PackageTransferEqualsTheBinByteForByte)
{
    const std::string dat = pattern_bytes(150, 1);
    // With 4096-byte data objects, as DataObjectRetriedAfterAWrongChecksum splits 5000 into 4096
    // and 904, 10000 bytes become 4096 + 4096 + 1808. That is three data objects, which with the
    // init packet makes four executes.
    const std::string bin = pattern_bytes(10000, 2);  // three objects
    choose("/fw/radio.zip", build_package(dat, bin));

    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Programmed);
    EXPECT_EQ(std::string(target.init_packet.begin(), target.init_packet.end()), dat);
    EXPECT_EQ(std::string(target.image.begin(), target.image.end()), bin);
    EXPECT_EQ(target.committed, 10000u);
    EXPECT_EQ(target.executes, 4u);
    EXPECT_EQ(target.unknown_requests, 0u);
    EXPECT_EQ(last_message(), ui_text(TXT_PROGRAMMED_OK));
    // The progress starts with the init packet's text and ends at "100.0%" with a fraction of
    // exactly 1.0.
    EXPECT_EQ(view.progress_texts.front(), "INIT");
    EXPECT_EQ(view.progress_texts.back(), "100.0%");
    EXPECT_DOUBLE_EQ(view.last_fraction, 1.0);
    EXPECT_EQ(radio.resumes, 1u);
}

TEST_F(RadioFirmwareTest, DataObjectRetriedAfterAWrongChecksum)
{
    const std::string dat = pattern_bytes(200, 3);
    const std::string bin = pattern_bytes(5000, 4);
    // Uses the flasher directly, without the update's file handling: it enters flash mode first,
    // then sends the init object and the data objects by hand, each with its byte offset in the
    // image.
    RadioFlasher& f = update.flasher;
    ASSERT_TRUE(f.enter_radio_flash_mode(FlashModeRequest::ThroughUnit));
    target.lose_every_nth_write = 7;
    RecordingFirmwareView bar;
    // The first data object's checksum comes back wrong once: Retry, then
    // the second attempt goes through from the module's offset.
    ASSERT_EQ(f.send_object(OBJECT_INIT, reinterpret_cast<const uint8_t*>(dat.data()), dat.size(),
                            0, true, 0, bar),
              ObjectResult::Success);
    // Makes exactly one object's checksum come back wrong: the first attempt returns Retry with
    // nothing committed, and the repeat succeeds.
    target.wrong_checksums = 1;
    EXPECT_EQ(f.send_object(OBJECT_DATA, reinterpret_cast<const uint8_t*>(bin.data()), 4096, 0,
                            false, 5000, bar),
              ObjectResult::Retry);
    EXPECT_EQ(target.committed, 0u);
    EXPECT_EQ(f.send_object(OBJECT_DATA, reinterpret_cast<const uint8_t*>(bin.data()), 4096, 0,
                            false, 5000, bar),
              ObjectResult::Success);
    // A chunk at the wrong offset: the module's select disagrees.
    EXPECT_EQ(f.send_object(OBJECT_DATA, reinterpret_cast<const uint8_t*>(bin.data()), 100, 0,
                            false, 5000, bar),
              ObjectResult::Retry);
    // The remainder, 5000 - 4096 = 904 bytes, sent at offset 4096, completes the image byte for
    // byte.
    EXPECT_EQ(f.send_object(OBJECT_DATA, reinterpret_cast<const uint8_t*>(bin.data()) + 4096, 904,
                            4096, false, 5000, bar),
              ObjectResult::Success);
    EXPECT_EQ(std::string(target.image.begin(), target.image.end()), bin);
    EXPECT_GT(target.writes_lost, 0u);
    // Every seventh write is lost, so at least one piece had to be repeated.
    EXPECT_GT(f.pieces_repeated, 0u);
}

TEST_F(RadioFirmwareTest, FullPackageWithFaultsInTheDataObjects)
{
    const std::string dat = pattern_bytes(300, 5);
    const std::string bin = pattern_bytes(9000, 6);
    choose("/fw/radio.zip", build_package(dat, bin));
    target.lose_every_nth_write = 11;
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Programmed);
    EXPECT_EQ(std::string(target.image.begin(), target.image.end()), bin);
    EXPECT_GT(target.writes_lost, 0u);
}

TEST_F(RadioFirmwareTest, ExecuteRefusedIsItsOwnResult)
{
    const std::string dat = pattern_bytes(150, 1);
    ASSERT_TRUE(update.flasher.enter_radio_flash_mode(FlashModeRequest::ThroughUnit));
    // A refused execute gets its own result, distinct from Retry, even on the init object.
    target.refuse_execute = true;
    RecordingFirmwareView bar;
    EXPECT_EQ(update.flasher.send_object(OBJECT_INIT, reinterpret_cast<const uint8_t*>(dat.data()),
                                         dat.size(), 0, true, 0, bar),
              ObjectResult::ExecuteRefused);
}

TEST_F(RadioFirmwareTest, RefusedExecuteFailsTheUpdateAndResumes)
{
    choose("/fw/radio.zip", build_package(pattern_bytes(150, 1), pattern_bytes(2000, 2)));
    target.refuse_execute = true;
    // Through the whole update, the refusal ends as TransferFailed with the communication error,
    // and the module is still resumed and the progress window closed.
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::TransferFailed);
    EXPECT_EQ(last_message(), ui_text(TXT_RADIO_COMM_ERROR));
    EXPECT_EQ(radio.resumes, 1u);
    EXPECT_EQ(view.progress_closed, 1);
}

TEST_F(RadioFirmwareTest, WrongChipsetBothWays)
{
    struct Case {
        char digit;
        std::string path;
        std::string content;
    };
    const Case cases[] = {
        {'3', "/fw/a.ble", "BLERADIo" + pattern_bytes(100, 1)},
        {'0', "/fw/a.zip", build_package(pattern_bytes(150, 1), pattern_bytes(2000, 2))},
    };
    // Both mismatches must be refused before any transfer: digit '3' with a ".ble" image and digit
    // '0' with a package. Each refusal still resumes the module once.
    for (const Case& c : cases) {
        radio.hardware_digit = c.digit;
        choose(c.path, c.content);
        // Pings are left out of the before count, so the equality below also needs the ping count
        // to stay zero across both cases.
        const size_t writes_before = target.block_offsets.size() + target.executes;
        const unsigned resumes_before = radio.resumes;
        EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::WrongChipset) << c.path;
        EXPECT_EQ(last_message(), WRONG_CHIPSET_TEXT);
        EXPECT_EQ(target.block_offsets.size() + target.executes + target.pings, writes_before);
        EXPECT_EQ(radio.resumes, resumes_before + 1);
    }
}

TEST_F(RadioFirmwareTest, ModuleThatNeverEntersFlashMode)
{
    target.never_flash_mode = true;
    choose("/fw/radio.zip", build_package(pattern_bytes(150, 1), pattern_bytes(2000, 2)));
    // The flasher gives up after FLASH_MODE_CYCLES requests with NoFlashMode, shows the
    // communication error and resumes the module.
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::NoFlashMode);
    EXPECT_EQ(target.flash_requests, static_cast<unsigned>(FLASH_MODE_CYCLES));
    EXPECT_EQ(last_message(), ui_text(TXT_RADIO_COMM_ERROR));
    EXPECT_EQ(radio.resumes, 1u);
}

TEST_F(RadioFirmwareTest, UnpluggedMidTransferFails)
{
    choose("/fw/radio.zip", build_package(pattern_bytes(150, 1), pattern_bytes(20000, 2)));
    // Unplugging partway through closes the link, leaving an image that was started but not
    // finished.
    rig.bus.unplug_after_reports(1500);
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::TransferFailed);
    EXPECT_FALSE(rig.link.is_open());
    EXPECT_GT(target.image.size(), 0u) << "unplugged before the image began";
    EXPECT_LT(target.image.size(), 20000u);
    EXPECT_EQ(last_message(), ui_text(TXT_RADIO_COMM_ERROR));
}

TEST_F(RadioFirmwareTest, DamagedFilesSendNothing)
{
    struct Case {
        std::string path;
        std::string content;
    };
    // Every damaged file must be refused before any frame is sent or the progress window opens: a
    // name too short, a wrong-case header, ".ble" content under a ".zip" name, a flipped bit in
    // the bin data, and a dat one byte under the 140 limit.
    std::string bad_crc = build_package(pattern_bytes(150, 1), pattern_bytes(2000, 2));
    bad_crc[200] ^= 0x01;  // inside the bin data
    const Case cases[] = {
        {"a.b", "BLERADIo123"},                            // name too short
        {"/fw/a.ble", "BLERADIO" + pattern_bytes(64, 1)},  // magic
        {"/fw/a.zip", "BLERADIo" + pattern_bytes(2000, 1)},
        {"/fw/a.zip", bad_crc},
        {"/fw/a.zip", build_package(pattern_bytes(139, 1), pattern_bytes(2000, 2))},
    };
    const size_t before = rig.unit().received.size();
    for (const Case& c : cases) {
        choose(c.path, c.content);
        EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Corrupted) << c.path;
        EXPECT_EQ(last_message(), ui_text(TXT_FILE_CORRUPTED));
    }
    EXPECT_EQ(view.progress_opened, 0);
    EXPECT_EQ(rig.unit().received.size(), before);
}

TEST_F(RadioFirmwareTest, CancelAndUnreadableFiles)
{
    // Messages accumulate across the three calls. The cancel adds none, the missing file adds only
    // read_file's own error, and the empty file adds nothing, so the count stays at 1.
    view.chosen.reset();
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Cancelled);
    EXPECT_TRUE(view.messages.empty());
    view.chosen = "/fw/missing.zip";
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Unreadable);
    EXPECT_EQ(view.messages.size(), 1u);  // the open error only
    choose("/fw/empty.zip", "");
    EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::Unreadable);
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(RadioFirmwareTest, OverTheAirWithHardwareDigitZero)
{
    // With digit '0' the module is still switched to mode 1, but the update reports over-the-air
    // as unsupported, shows no waiting message and resumes the module once.
    radio.hardware_digit = '0';
    update.update_radio_firmware_ota();
    EXPECT_EQ(target.mode, 1);
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_OTA_NOT_SUPPORTED)});
    EXPECT_EQ(view.wait_shown, 0);
    EXPECT_EQ(radio.resumes, 1u);
    EXPECT_FALSE(target.flash_mode);
}

TEST_F(RadioFirmwareTest, OverTheAirWaitsFiveMinutes)
{
    const unsigned per_handshake = suspends_per_handshake();
    ASSERT_GT(per_handshake, 0u);
    const uint64_t start = rig.clock.now_ms();
    const unsigned suspends_before = radio.suspends;
    update.update_radio_firmware_ota();
    EXPECT_EQ(target.mode, 1);
    EXPECT_EQ(view.wait_shown, 1);
    EXPECT_FALSE(view.wait_open);
    // On virtual time, the wait lasts at least OTA_WAIT_MS and ends within one more minute.
    EXPECT_GE(rig.clock.now_ms() - start, OTA_WAIT_MS);
    EXPECT_LT(rig.clock.now_ms() - start, OTA_WAIT_MS + 60000);
    // The handshake before flash mode and about every 64th pass of 20 ms
    // (each handshake also takes its own pause).
    const unsigned handshakes = (radio.suspends - suspends_before) / per_handshake;
    EXPECT_GT(handshakes, 100u);
    EXPECT_LT(handshakes, OTA_WAIT_MS / (64 * OTA_PASS_MS) + 2);
    EXPECT_EQ(radio.resumes, 1u);
}

TEST_F(RadioFirmwareTest, OverTheAirClosedByTheInstaller)
{
    // The fourth check of the waiting message finds it closed, which ends the wait loop well
    // before its 64th pass.
    view.close_wait_after = 3;
    const unsigned per_handshake = suspends_per_handshake();
    const unsigned suspends_before = radio.suspends;
    update.update_radio_firmware_ota();
    EXPECT_EQ(view.wait_shown, 1);
    // One before flash mode, one on the first pass.
    EXPECT_EQ(radio.suspends - suspends_before, 2 * per_handshake);
    EXPECT_EQ(radio.resumes, 1u);
}

TEST_F(RadioFirmwareTest, OverTheAirWithoutFlashModeTellsOnlyTheOpenWindow)
{
    // Without flash mode, the error is shown only while the radio window is open; both calls still
    // resume the module, which makes two resumes.
    target.never_flash_mode = true;
    update.update_radio_firmware_ota();
    EXPECT_TRUE(view.messages.empty());
    view.radio_window = true;
    update.update_radio_firmware_ota();
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_RADIO_COMM_ERROR)});
    EXPECT_EQ(radio.resumes, 2u);
}

TEST_F(RadioFirmwareTest, OverTheAirWithABusyModuleSaysSoAndStops)
{
    struct Case {
        const char* what;
        bool busy_from_start;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"busy before flash mode", true, {ui_text(TXT_RADIO_IN_USE)}},
        {"busy while the installer updates",
         false,
         {ui_text(TXT_OTA_START), ui_text(TXT_RADIO_IN_USE)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.messages.clear();
        view.wait_shown = 0;
        // The module is busy: it counts no resume, but the request goes out.
        const auto resume_requests = [this] {
            size_t n = 0;
            for (const SimFrame& f : rig.unit().received)
                n += f.command == cmd::RADIO_CONTROL && f.payload == std::vector<uint8_t>{0x01};
            return n;
        };
        const size_t resumes = resume_requests();
        radio.remote_commands = c.busy_from_start;
        // In the second case the module turns busy only once the waiting message is up, which is
        // the case of the installer running.
        view.on_wait_shown = [this] { radio.remote_commands = true; };
        const uint64_t start = rig.clock.now_ms();
        update.update_radio_firmware_ota();
        EXPECT_EQ(view.messages, c.messages);
        EXPECT_FALSE(view.wait_open) << "the message replaces the waiting one";
        // A refused handshake takes its ten cycles of 1 s, not five minutes.
        EXPECT_LT(rig.clock.now_ms() - start, OTA_WAIT_MS / 10);
        EXPECT_EQ(resume_requests(), resumes + 1);
        radio.remote_commands = false;
    }
}

// Each case builds its own rig, because the report latency has to be set before the link is used.
// With no latency, the re-sends stop by count at SLIP_PIECE_SENDS - 1 repeats. At 200 ms per
// report, the SLIP_PIECE_RESEND_MS limit runs out first, and the attempt under way then is the
// last, so the silence stays below 1.5 times the limit.
TEST(RadioFirmwareResends, APieceIsResentWithinItsBoundsThenTheUpdateFails)
{
    struct Case {
        const char* what;
        uint32_t report_latency_ms;
        bool ends_by_count;
    };
    const Case cases[] = {
        {"a quick programmer: the count ends it", 0, true},
        {"a slow programmer: the time ends it", 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimLinkRig rig;
        rig.bus.report_latency_ms = c.report_latency_ms;
        SimRadio radio{rig.unit()};
        SimRadioFlash target{radio};
        test::HookPump events;
        RadioTunnel tunnel{rig.link, rig.clock, events};
        RecordingFirmwareView view;
        view.chosen = "/fw/radio.zip";
        view.files[*view.chosen] = build_package(pattern_bytes(150, 1), pattern_bytes(9000, 2));
        RadioFirmwareUpdate update{rig.link, rig.clock, events, tunnel, view};

        // Halfway through the image the module stops acknowledging. Should
        // the re-sends never end, the programmer is unplugged after a
        // thousand, which ends the transfer too, but fails the test.
        std::optional<uint64_t> silent_since;
        events.hook = [&] {
            // Once the first 4096-byte data object is in, every write is lost from then on, and
            // silent_since marks when that began.
            if (!silent_since && target.image.size() >= 4096) {
                target.lose_every_nth_write = 1;
                silent_since = rig.clock.now_ms();
            }
            if (update.flasher.pieces_repeated > 1000)
                rig.bus.unplug();
        };

        EXPECT_EQ(update.update_radio_firmware(), RadioUpdateResult::TransferFailed);
        ASSERT_TRUE(silent_since.has_value());
        EXPECT_TRUE(rig.link.is_open()) << "ended only by the unplugged programmer";
        EXPECT_EQ(view.messages.back(), ui_text(TXT_RADIO_COMM_ERROR));
        EXPECT_LT(target.image.size(), 9000u);
        const uint64_t repeated = update.flasher.pieces_repeated;
        const uint64_t silent_ms = rig.clock.now_ms() - *silent_since;
        if (c.ends_by_count) {
            // Ending by count, the full number of repeats is reached before the time limit.
            EXPECT_EQ(repeated, static_cast<uint64_t>(SLIP_PIECE_SENDS - 1));
            EXPECT_LT(silent_ms, SLIP_PIECE_RESEND_MS);
        } else {
            EXPECT_LT(repeated, static_cast<uint64_t>(SLIP_PIECE_SENDS - 1));
            EXPECT_GE(silent_ms, SLIP_PIECE_RESEND_MS);
            // The attempt under way when the time ran out is the last.
            EXPECT_LT(silent_ms, SLIP_PIECE_RESEND_MS + SLIP_PIECE_RESEND_MS / 2);
        }
    }
}

}  // namespace
}  // namespace qv
