// The whole flashing run against the simulated unit and its bootloader, on
// virtual time: the file checks, the restart into the bootloader, the
// blocks with their read-back, the marker, the reset, and every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "firmware/firmware_texts.h"
#include "firmware/flash_fixture.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "sim/sim_firmware_image.h"

namespace qv {
namespace {

using test::FlashFixture;
using test::make_image;

class FlasherTest : public FlashFixture {};

TEST_F(FlasherTest, FlashesTheChosenFileAndTheUnitComesBack)
{
    start_running();
    const std::vector<uint8_t> image = make_image(56 * 2000);
    view.files_to_choose.push_back(write_image_file("fw.bin", image));

    EXPECT_EQ(flasher.flash_firmware(FlashChooseFile), FlashResult::Finished);

    EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
    EXPECT_TRUE(flash_holds(image));
    EXPECT_EQ(bus.unit().bootloader_requests, 1u);
    EXPECT_EQ(bootloader->erases, 1u);
    EXPECT_EQ(bootloader->programs, 2000u + 1u);  // blocks, then the marker
    EXPECT_EQ(bootloader->read_backs, 2000u + 1u);
    EXPECT_EQ(bootloader->resets, 1u);
    EXPECT_EQ(bootloader->refused, 0u);
    EXPECT_EQ(bootloader->bad_requests, 0u);
    // What the user saw.
    EXPECT_EQ(view.chooser_calls, 1);
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_PROGRAMMED_OK)});
    EXPECT_EQ(view.message_waits, 1);
    EXPECT_EQ(view.tool_window_closes, 1);
    EXPECT_EQ(view.unit_label_empties, 1);
    EXPECT_EQ(view.progress_opens, 1);
    EXPECT_FALSE(view.progress_open);
    EXPECT_EQ(view.label, "Firmware RU612 bootloader ver 1.2");
    ASSERT_GE(view.texts.size(), 3u);
    EXPECT_EQ(view.texts[0], ui_text(TXT_SWITCHING_TO_FLASH_MODE));
    EXPECT_EQ(view.texts[1], ui_text(TXT_ERASING_FLASH));
    EXPECT_EQ(view.texts.back(), "100%");
    EXPECT_EQ(view.fractions.back(), 1.0);

    // The link is empty; the unit restarted behind the programmer, and the
    // main loop finds and identifies it again.
    ASSERT_NE(bus.programmer(), nullptr);
    EXPECT_TRUE(unit_comes_back());
    EXPECT_EQ(host.bootloader_dialogs, 0);
}

TEST_F(FlasherTest, ProgressMovesByPerMilleOnlyWhenItChanges)
{
    struct Case {
        size_t image_size;
        int updates;     // distinct per-mille values over the blocks
        int last_shown;  // per-mille at the last block
    };
    const Case cases[] = {
        {56 * 2000, 1000, 999},  // every value comes twice and is shown once
        {56 * 500, 500, 998},    // the value steps by 2
        {9984, 179, 998},        // 179 blocks, 5.6 per mille each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image_size);
        view = {};
        ASSERT_EQ(flash_in_bootloader(write_image_file("p.bin", make_image(c.image_size))),
                  FlashResult::Finished);
        ASSERT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        EXPECT_EQ(flasher.progress_updates, c.updates);
        // Bar texts: the erase, one per-cent text per update, then "100%".
        ASSERT_EQ(static_cast<int>(view.texts.size()), c.updates + 2);
        EXPECT_EQ(view.texts.front(), ui_text(TXT_ERASING_FLASH));
        EXPECT_EQ(view.texts.back(), "100%");
        ASSERT_EQ(static_cast<int>(view.fractions.size()), c.updates + 1);
        EXPECT_EQ(view.fractions.back(), 1.0);
        for (int i = 0; i < c.updates; ++i) {
            const size_t at = static_cast<size_t>(i);
            const double f = view.fractions[at];
            const int per_mille = static_cast<int>(std::lround(f * 1000));
            EXPECT_DOUBLE_EQ(f, per_mille / 1000.0);
            EXPECT_EQ(view.texts[at + 1], std::to_string(per_mille / 10) + "%");
            if (i == 0)
                EXPECT_EQ(per_mille, 0);
            else
                EXPECT_GT(f, view.fractions[at - 1]);
        }
        EXPECT_EQ(std::lround(view.fractions[static_cast<size_t>(c.updates) - 1] * 1000),
                  c.last_shown);
    }
}

TEST_F(FlasherTest, ImageNotAMultipleOf56GoesOutInWholeBlocksErasedBeyondItsEnd)
{
    // 10,000-byte file: 9,984 image bytes = 178 blocks and 16 bytes.
    for (size_t file_size : {size_t{10000}, size_t{10000 + 55}, size_t{10000 + 41}}) {
        const std::vector<uint8_t> image =
            make_image(file_size - 16, static_cast<uint32_t>(file_size));
        bootloader->programs = 0;
        ASSERT_EQ(flash_in_bootloader(write_image_file("odd.bin", image)), FlashResult::Finished);
        EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        const uint64_t blocks = (image.size() + 55) / 56;
        EXPECT_EQ(flasher.blocks_programmed, blocks);
        EXPECT_EQ(bootloader->programs, blocks + 1);
        EXPECT_TRUE(flash_holds(image)) << file_size;
    }
}

TEST_F(FlasherTest, LastBlockOfASmallerImageCarriesNothingOfAnEarlierLargerOne)
{
    // A large image first, then a smaller one that ends inside a block:
    // the fill of that block must be the erased value, not old image bytes.
    const std::vector<uint8_t> large = make_image(56 * 400, 7);
    const std::vector<uint8_t> small = make_image(56 * 200 + 9, 8);
    for (const std::vector<uint8_t>* image : {&large, &small}) {
        ASSERT_EQ(flash_in_bootloader(write_image_file("m.bin", *image)), FlashResult::Finished);
        ASSERT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        EXPECT_TRUE(flash_holds(*image));
    }
}

// One case of the file checks: which file is offered and what follows.
struct FileCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;  // nothing: no such file
    FlashMode mode;
    FlashResult result;
    std::vector<std::string> messages;  // before any flashing; "*": "Error opening file"
    int chooser_calls;                  // the chooser is cancelled after the queue
    bool flashed;
};

std::vector<uint8_t> valid_file(size_t file_size)
{
    return make_firmware_file(test::make_image(file_size - 16, 3));
}

TEST_F(FlasherTest, RefusedFilesShowTheirMessageAndLeaveTheUnitAlone)
{
    const std::string corrupted = ui_text(TXT_FILE_CORRUPTED);
    const auto wrong_marker = [] {
        std::vector<uint8_t> f = valid_file(20000);
        f[6] = '4';
        return f;
    };
    const auto crc_off_by_one = [] {
        std::vector<uint8_t> f = valid_file(20000);
        f[14] = static_cast<uint8_t>(f[14] + 1);
        return f;
    };
    const auto marker_without_blank = [] {
        std::vector<uint8_t> f = valid_file(20000);
        f[7] = 0;
        return f;
    };
    const auto image_changed = [] {
        std::vector<uint8_t> f = valid_file(20000);
        f[5000] ^= 0x01;
        return f;
    };
    const std::vector<FileCase> cases = {
        {"10000 bytes",
         [] { return valid_file(10000); },
         FlashChooseFile,
         FlashResult::Finished,
         {},
         1,
         true},
        {"10000 bytes given",
         [] { return valid_file(10000); },
         FlashGivenFile,
         FlashResult::Finished,
         {},
         0,
         true},
        {"9999 bytes",
         [] { return valid_file(9999); },
         FlashChooseFile,
         FlashResult::Finished,
         {corrupted},
         2,
         false},
        {"9999 bytes given",
         [] { return valid_file(9999); },
         FlashGivenFile,
         FlashResult::FileUnusable,
         {},
         0,
         false},
        {"empty",
         [] { return std::vector<uint8_t>{}; },
         FlashChooseFile,
         FlashResult::Finished,
         {},
         2,
         false},
        {"empty given",
         [] { return std::vector<uint8_t>{}; },
         FlashGivenFile,
         FlashResult::FileUnusable,
         {},
         0,
         false},
        {"wrong marker",
         wrong_marker,
         FlashChooseFile,
         FlashResult::Finished,
         {corrupted},
         1,
         false},
        {"wrong marker given",
         wrong_marker,
         FlashGivenFile,
         FlashResult::FileUnusable,
         {},
         0,
         false},
        {"marker without blank",
         marker_without_blank,
         FlashChooseFile,
         FlashResult::Finished,
         {corrupted},
         1,
         false},
        {"CRC off by one",
         crc_off_by_one,
         FlashChooseFile,
         FlashResult::Finished,
         {corrupted},
         1,
         false},
        {"CRC off by one given",
         crc_off_by_one,
         FlashGivenFile,
         FlashResult::FileUnusable,
         {},
         0,
         false},
        {"image changed given",
         image_changed,
         FlashGivenFile,
         FlashResult::FileUnusable,
         {},
         0,
         false},
        {"missing", nullptr, FlashChooseFile, FlashResult::Finished, {"*"}, 2, false},
        {"missing given", nullptr, FlashGivenFile, FlashResult::FileUnusable, {"*"}, 0, false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_running();
        const uint64_t bootloader_requests = bus.unit().bootloader_requests;
        view = {};
        const std::string path = c.bytes ? write_file("case.bin", c.bytes()) : dir.file("none.bin");
        if (c.mode == FlashChooseFile)
            view.files_to_choose.push_back(path);

        EXPECT_EQ(flasher.flash_firmware(c.mode, path), c.result);

        EXPECT_EQ(view.chooser_calls, c.chooser_calls);
        if (c.mode != FlashGivenFile) {
            // Each message waited for OK before the chooser came back or the
            // run ended (the bootloader dialog would replace it).
            EXPECT_EQ(view.unread_messages, 0);
            EXPECT_EQ(view.message_waits, static_cast<int>(view.messages.size()));
        }
        std::vector<std::string> before_flashing = view.messages;
        if (c.flashed) {
            ASSERT_FALSE(before_flashing.empty());
            EXPECT_EQ(before_flashing.back(), ui_text(TXT_PROGRAMMED_OK));
            before_flashing.pop_back();
        }
        if (!c.messages.empty() && c.messages[0] == "*") {
            ASSERT_EQ(before_flashing.size(), 1u);
            // The file is missing: the message names it and says so.
            EXPECT_EQ(before_flashing[0], std::string(ui_text(TXT_ERROR_OPENING_FILE)) + "\n" +
                                              path + "\n" + ui_text(TXT_FILE_NOT_FOUND));
        } else {
            EXPECT_EQ(before_flashing, c.messages);
        }
        EXPECT_EQ(bus.unit().bootloader_requests - bootloader_requests, c.flashed ? 1u : 0u);
        EXPECT_EQ(view.progress_opens, c.flashed ? 1 : 0);
        if (!c.flashed) {
            EXPECT_TRUE(link.is_open()) << "a refused file leaves the unit alone";
        }
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching));
    }
}

TEST_F(FlasherTest, NothingHappensWithoutProgrammerOrWhenCancelled)
{
    // No programmer: the run ends before the chooser.
    EXPECT_EQ(flasher.flash_firmware(FlashChooseFile), FlashResult::Finished);
    EXPECT_EQ(flasher.flash_firmware(FlashGivenFile, dir.file("x.bin")), FlashResult::Finished);
    EXPECT_EQ(view.chooser_calls, 0);
    EXPECT_TRUE(view.messages.empty());
    // Cancel in the chooser.
    start_running();
    EXPECT_EQ(flasher.flash_firmware(FlashChooseFile), FlashResult::Finished);
    EXPECT_EQ(view.chooser_calls, 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(bus.unit().bootloader_requests, 0u);
    EXPECT_TRUE(link.is_open());
}

TEST_F(FlasherTest, ImageMustFitBelowTheEndOfFlashFromTheReportedStart)
{
    struct Case {
        uint32_t start;
        size_t image_size;
        FlashOutcome outcome;
    };
    const Case cases[] = {
        {0x1D006000, 499711, FlashOutcome::Programmed},  // ends at 0x1D07FFFE
        {0x1D006000, 499712, FlashOutcome::TooLarge},
        {0x1D010000, 480000, FlashOutcome::TooLarge},  // fits from 0x1D006000, not from here
        {0x1D010000, 458752, FlashOutcome::TooLarge},
        // Small enough, but the ready check after the erase wants the
        // unit's own layout in the answer, start address included.
        {0x1D010000, 458751, FlashOutcome::WriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image_size);
        view = {};
        bootloader->reported_start = c.start;
        bootloader->erases = 0;
        bootloader->resets = 0;
        const std::vector<uint8_t> image = make_image(c.image_size);
        EXPECT_EQ(flash_in_bootloader(write_image_file("big.bin", image)), FlashResult::Finished);
        EXPECT_EQ(flasher.last_outcome, c.outcome);
        if (c.outcome == FlashOutcome::TooLarge) {
            EXPECT_EQ(view.messages, std::vector<std::string>{"Firmware too large."});
            EXPECT_EQ(bootloader->erases, 0u);
            EXPECT_EQ(bootloader->resets, 1u)
                << "stopped before the erase: back to the application";
            EXPECT_NE(bus.programmer(), nullptr) << "the unit runs its untouched firmware";
            EXPECT_EQ(view.label, "") << "the version is shown only after the size check";
        } else {
            EXPECT_EQ(bootloader->erases, 1u);
        }
        if (c.outcome == FlashOutcome::Programmed) {
            EXPECT_TRUE(flash_holds(image));
        }
        EXPECT_FALSE(view.progress_open);
        EXPECT_FALSE(link.is_open());
    }
}

TEST_F(FlasherTest, WrongHardwareIdIsRefusedBeforeTheErase)
{
    bootloader->hardware_id = 6;
    bootloader->version = 0x0A07;
    start_running();
    ASSERT_EQ(flasher.flash_firmware(FlashGivenFile, write_image_file("hw.bin", make_image(20000))),
              FlashResult::Finished);
    EXPECT_EQ(flasher.last_outcome, FlashOutcome::Incompatible);
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_NOT_COMPATIBLE_HARDWARE)});
    EXPECT_EQ(view.label, "Firmware RU612 bootloader ver 10.7");
    EXPECT_EQ(bootloader->erases, 0u);
    EXPECT_EQ(bootloader->unlocks, 0u);
    EXPECT_TRUE(bootloader->flash.app_valid());
    EXPECT_FALSE(link.is_open());
    // Nothing was erased: the bootloader was reset and the unit comes back
    // with its own firmware, not as a bootloader asking for a file.
    EXPECT_EQ(bootloader->resets, 1u);
    EXPECT_TRUE(unit_comes_back());
    EXPECT_EQ(host.bootloader_dialogs, 0);
}

// A fault in the run: how to cause it, and what the unit comes back as.
struct FaultCase {
    const char* name;
    bool start_in_bootloader;  // else from a running unit
    std::function<void(SimBus&, SimBootloaderState&)> arm;
    bool replug;              // the user plugs the unit in again
    bool back_as_bootloader;  // else the unit itself comes back
};

TEST_F(FlasherTest, EveryFaultEndsWithWriteErrorAndASecondFlashSucceeds)
{
    const std::vector<FaultCase> cases = {
        {"unplugged during the query", true,
         [](SimBus& b, SimBootloaderState&) { b.unplug_after_reports(1); }, true, false},
        {"unplugged during the blocks", true,
         [](SimBus& b, SimBootloaderState&) { b.unplug_after_reports(8 + 3 * 40); }, true, true},
        {"unplugged at the marker", true,
         [](SimBus& b, SimBootloaderState&) {
             // Query 2 reports, four requests, ready check 2, 200 blocks of
             // 3, program complete 1 and ready check 2: the marker's
             // program request is the next one.
             b.unplug_after_reports(8 + 3 * 200 + 3);
         },
         true, true},
        {"read-back differs", false,
         [](SimBus&, SimBootloaderState& s) { s.corrupt_read_back_at = 17; }, false, true},
        {"marker read-back differs", true,
         [](SimBus&, SimBootloaderState& s) { s.corrupt_read_back_at = 201; }, false, true},
        {"other query answer after the erase", false,
         [](SimBus&, SimBootloaderState& s) { s.foreign_query_from = 2; }, false, true},
        {"other query answer after the blocks", true,
         [](SimBus&, SimBootloaderState& s) { s.foreign_query_from = 3; }, false, true},
        {"other query answer after the marker", true,
         [](SimBus&, SimBootloaderState& s) { s.foreign_query_from = 4; }, false, true},
        {"unit does not restart into the bootloader", false,
         [](SimBus& b, SimBootloaderState&) { b.bootloader_factory = nullptr; }, false, false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit with valid firmware for each case.
        *bootloader = SimBootloaderState();
        install_sim_bootloader(bus, bootloader);
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching));
        const std::vector<uint8_t> image = make_image(56 * 200, 11);
        const std::string path = write_image_file("f.bin", image);
        view = {};
        FlashMode mode = FlashGivenFile;
        if (c.start_in_bootloader) {
            bus.plug_kind(SimKind::Bootloader);
            view.files_to_choose.push_back(path);
            mode = FlashInBootloader;
        } else {
            start_running();
        }
        c.arm(bus, *bootloader);

        EXPECT_EQ(flasher.flash_firmware(mode, path), FlashResult::Finished);

        EXPECT_EQ(flasher.last_outcome, FlashOutcome::WriteError);
        EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_WRITE_ERROR)});
        EXPECT_EQ(view.message_waits, 1);
        EXPECT_FALSE(view.progress_open);
        EXPECT_FALSE(link.is_open());
        EXPECT_EQ(bootloader->resets, 0u);

        // Put the world right for the second attempt.
        bootloader->corrupt_read_back_at.reset();
        bootloader->foreign_query_from.reset();
        install_sim_bootloader(bus, bootloader);
        if (c.replug) {
            ASSERT_EQ(bus.device(), nullptr);
            bus.replug();
        }
        ASSERT_NE(bus.device(), nullptr);
        EXPECT_EQ(bus.programmer() == nullptr, c.back_as_bootloader);

        view = {};
        view.files_to_choose.push_back(path);
        host.results.clear();
        const int dialogs_before = host.bootloader_dialogs;
        if (c.back_as_bootloader) {
            // The main loop finds the bootloader and its dialog offers
            // "Program"; the second run flashes the unit.
            for (int i = 0; i < 5 && host.bootloader_dialogs == dialogs_before; ++i)
                loop.turn();
            ASSERT_EQ(host.bootloader_dialogs, dialogs_before + 1);
            EXPECT_EQ(host.results, std::vector<FlashResult>{FlashResult::Finished});
        } else {
            ASSERT_TRUE(unit_comes_back());
            EXPECT_EQ(flasher.flash_firmware(FlashChooseFile), FlashResult::Finished);
        }
        EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_PROGRAMMED_OK)});
        EXPECT_TRUE(flash_holds(image));
        EXPECT_TRUE(unit_comes_back()) << "the unit runs its new firmware";
    }
}

TEST_F(FlasherTest, SearchForTheBootloaderIsBoundedIn24Tries)
{
    // The unit ignores the restart request: the programmer stays, the run
    // looks 24 times and gives up with an empty link.
    bus.bootloader_factory = nullptr;
    start_running();
    const uint64_t opens_before = bus.opens;
    const uint64_t t0 = clock.now_ms();
    ASSERT_EQ(flasher.flash_firmware(FlashGivenFile, write_image_file("s.bin", make_image(20000))),
              FlashResult::Finished);
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_WRITE_ERROR)});
    EXPECT_EQ(bus.opens - opens_before, 24u);
    // 500 ms, then 24 looks of 40 ms (open_programmer's settle) and 200 ms.
    EXPECT_GE(clock.now_ms() - t0, 500u + 24u * 240u);
    EXPECT_FALSE(link.is_open());
}

TEST_F(FlasherTest, EraseTimeIsWaitedForOnTheClock)
{
    bootloader->erase_ms = 2500;
    const uint64_t t0 = clock.now_ms();
    ASSERT_EQ(flash_in_bootloader(write_image_file("e.bin", make_image(20000))),
              FlashResult::Finished);
    EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
    EXPECT_GE(clock.now_ms() - t0, 2500u);
    // An erase slower than the run's patience fails instead of hanging.
    bootloader->erase_ms = BL_ERASE_TIMEOUT_MS + 1000;
    view = {};
    ASSERT_EQ(flash_in_bootloader(write_image_file("e.bin", make_image(20000))),
              FlashResult::Finished);
    EXPECT_EQ(flasher.last_outcome, FlashOutcome::WriteError);
    EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_WRITE_ERROR)});
}

}  // namespace
}  // namespace qv
