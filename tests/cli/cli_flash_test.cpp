// quorvelix-cli flash and the firmware change that a CAN level of the other
// firmware variant asks for, in-process against the simulated bootloader.
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_flash_view.h"
#include "firmware/flasher.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "sim/sim_firmware.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

// The largest image that fits below the last flash address.
constexpr size_t LARGEST_IMAGE = FLASH_LAST_ADDRESS - SIM_FLASH_START;

TEST_F(CliTest, FlashOfTheLargestImageLeavesExactlyTheImage)
{
    // Builds an image of exactly LARGEST_IMAGE bytes, so its last byte sits just below
    // FLASH_LAST_ADDRESS and any off-by-one in the size check would refuse it.
    const std::string path = firmware_file("largest.bin", LARGEST_IMAGE);
    const CliRun r = run({"--json", "flash", path});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("message"), ui_text(TXT_PROGRAMMED_OK));
    EXPECT_EQ(r.member("image_bytes"), std::to_string(LARGEST_IMAGE));
    // Blocks are counted by rounding up to 56-byte blocks: a 20000-byte image gives (20000 + 55) /
    // 56 = 358, the last block holding only 8 bytes.
    EXPECT_EQ(r.member("blocks"), std::to_string((LARGEST_IMAGE + 55) / 56));
    EXPECT_TRUE(flash_holds_image());
    // Beyond the image the flash stays erased up to the marker, which is set.
    for (uint32_t a = SIM_FLASH_START + static_cast<uint32_t>(LARGEST_IMAGE); a < APP_VALID_ADDRESS;
         ++a)
        ASSERT_EQ(bootloader->flash.read(a), 0xFF) << std::hex << a;
    // The loop above has shown the bytes after the image untouched; the valid-application marker
    // must still have been written for the unit to leave the bootloader.
    EXPECT_TRUE(bootloader->flash.app_valid());
    // One reset only: the flash ends by restarting the unit once, and a second reset would mean a
    // retried or repeated flash.
    EXPECT_EQ(bootloader->resets, 1u);
    // The unit runs again behind its programmer.
    EXPECT_NE(bus.programmer(), nullptr);
    EXPECT_EQ(r.err, "");  // not a terminal: no bar
}

TEST_F(CliTest, FlashFromTheBootloaderAndForARefusedUnit)
{
    const std::string path = firmware_file("fw.bin", 20000);
    // The unit is found already in its bootloader, so the flash starts there without a restart
    // request, and the JSON reports "bootloader" as true.
    bus.plug_kind(SimKind::Bootloader);
    const CliRun b = run({"--json", "flash", path});
    ASSERT_TRUE(b.json_ok) << b.out;
    EXPECT_EQ(b.code, 0) << b.out;
    EXPECT_EQ(b.member("bootloader"), "true");
    EXPECT_TRUE(flash_holds_image());

    // A unit whose firmware the program refuses can still get new firmware,
    // as the window's firmware dialog offers.
    bus.unit().hardware_version = 13;
    // Seed 7 gives an image whose bytes differ from fw.bin, so flash_holds_image can only pass if
    // this second flash really rewrote the flash.
    const std::string other = firmware_file("other.bin", 30000, 7);
    const CliRun u = run({"--json", "flash", other});
    ASSERT_TRUE(u.json_ok) << u.out;
    EXPECT_EQ(u.code, 0) << u.out;
    // The unit's hardware version makes the program refuse the unit, yet the flash still succeeds;
    // "supported" false and a non-empty warnings list record that refusal.
    EXPECT_EQ(u.member("supported"), "false");
    EXPECT_NE(u.member("warnings"), "[]");
    EXPECT_TRUE(flash_holds_image());
}

TEST_F(CliTest, FlashRefusesBadFilesBeforeTouchingTheUnit)
{
    mkdir(dir.file("folder.bin").c_str(), 0700);
    write_bytes(dir.file("short.bin"), std::string(9999, 'x'));
    write_bytes(dir.file("empty.bin"), "");
    std::string damaged = read_bytes(firmware_file("damaged.bin", 20000));
    // Flipping one bit at byte 100 keeps the size valid, so only the image's content check can
    // catch it.
    damaged[100] ^= 1;
    write_bytes(dir.file("damaged.bin"), damaged);
    std::string marker = read_bytes(firmware_file("marker.bin", 20000));
    // Only the first byte is changed, so this file differs from a good one in that byte alone and
    // its refusal rests on that byte.
    marker[0] = 'X';
    write_bytes(dir.file("marker.bin"), marker);
    const struct {
        const char* file;
        std::string message_start;
    } cases[] = {
        {"missing.bin", ui_text(TXT_ERROR_OPENING_FILE)},
        {"folder.bin", ui_text(TXT_ERROR_OPENING_FILE)},
        {"empty.bin", ui_text(TXT_FILE_CORRUPTED)},
        {"short.bin", ui_text(TXT_FILE_CORRUPTED)},
        {"damaged.bin", ui_text(TXT_FILE_CORRUPTED)},
        {"marker.bin", ui_text(TXT_FILE_CORRUPTED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The open count is taken per case so that each file is shown to be refused before the bus
        // is opened, not merely before erasing.
        const uint64_t opens = bus.opens;
        const CliRun r = run({"--json", "flash", dir.file(c.file)});
        ASSERT_TRUE(r.json_ok) << r.out;
        EXPECT_EQ(r.code, 5);
        EXPECT_EQ(r.text("result"), "invalid_file");
        // rfind with position 0 tests that the message starts with the expected text; the message
        // may carry more detail after it.
        EXPECT_EQ(r.text("message").rfind(c.message_start, 0), 0u) << r.text("message");
        EXPECT_EQ(bus.opens, opens);
        EXPECT_EQ(bootloader->erases, 0u);
    }
}

TEST_F(CliTest, BootloaderFailuresAreFlashErrors)
{
    const std::string path = firmware_file("fw.bin", 20000);
    const struct {
        const char* name;
        std::function<void(SimBootloaderState&)> arrange;
        std::string message;
    } cases[] = {
        {"another hardware id", [](SimBootloaderState& s) { s.hardware_id = 4; },
         ui_text(TXT_NOT_COMPATIBLE_HARDWARE)},
        {"a read-back that differs", [](SimBootloaderState& s) { s.corrupt_read_back_at = 3; },
         ui_text(TXT_WRITE_ERROR)},
        {"a flash that reports itself smaller",
         [](SimBootloaderState& s) { s.reported_start = FLASH_LAST_ADDRESS - 10000; },
         "Firmware too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *bootloader = SimBootloaderState();
        c.arrange(*bootloader);
        // The unit is plugged as a bootloader so each arranged fault is met directly, without the
        // restart step.
        bus.plug_kind(SimKind::Bootloader);
        const CliRun r = run({"--json", "flash", path});
        ASSERT_TRUE(r.json_ok) << r.out;
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.text("result"), "flash_error");
        EXPECT_EQ(r.text("message"), c.message);
    }
    // No bootloader appears after the restart request.
    *bootloader = SimBootloaderState();
    // A running unit is plugged, so the flash must ask it to restart into the bootloader.
    bus.plug_kind(SimKind::Wide);
    // With no factory, the restart request produces no bootloader; the flash then ends with exit 8
    // and the write-error text.
    bus.bootloader_factory = nullptr;
    const CliRun none = run({"--json", "flash", path});
    EXPECT_EQ(none.code, 8);
    EXPECT_EQ(none.text("message"), ui_text(TXT_WRITE_ERROR));
}

TEST_F(CliTest, FlashDrawsItsBarOnlyOnATerminal)
{
    // 56 * 2000 bytes is exactly 2000 whole blocks, with no partial last block.
    const std::string path = firmware_file("fw.bin", 56 * 2000);
    // The second argument of run says whether stderr is a terminal; without one nothing is drawn
    // at all.
    const CliRun quiet = run({"flash", path}, false);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");

    const CliRun shown = run({"flash", path}, true);
    EXPECT_EQ(shown.code, 0);
    // Every per-mille step once: 2000 blocks give 1000 distinct values.
    for (int pm : {0, 1, 5, 500, 999})
        EXPECT_NE(shown.err.find(cli_progress_line(pm, "")), std::string::npos) << pm;
    // The bar must also reach 100.0%, a value the per-mille loop above leaves out.
    EXPECT_NE(shown.err.find(cli_progress_line(1000, "")), std::string::npos);
    EXPECT_NE(shown.err.find(ui_text(TXT_ERASING_FLASH)), std::string::npos);
    // The last bar line ends in a newline so later output starts on a fresh line instead of
    // overwriting the bar.
    EXPECT_EQ(shown.err.back(), '\n');
    // --json never draws.
    const CliRun json = run({"--json", "flash", path}, true);
    EXPECT_EQ(json.err, "");
}

TEST(CliProgressLine, FillsTheBarByPerMille)
{
    // The bar is 40 characters wide; each line starts with a carriage return and ends with an
    // erase-to-end-of-line escape, so it redraws in place.
    EXPECT_EQ(cli_progress_line(0, "Erasing"),
              "\r[" + std::string(40, '.') + "] 0.0% Erasing\x1b[K");
    // Filled cells are rounded down: 456 * 40 / 1000 = 18.24 gives 18 '#' and 22 '.', while the
    // percentage keeps one decimal, 45.6%.
    EXPECT_EQ(cli_progress_line(456, ""),
              "\r[" + std::string(18, '#') + std::string(22, '.') + "] 45.6%\x1b[K");
    EXPECT_EQ(cli_progress_line(1000, ""), "\r[" + std::string(40, '#') + "] 100.0%\x1b[K");
    // Values above 1000 are clamped: 2000 draws the same full bar as 1000.
    EXPECT_EQ(cli_progress_line(2000, ""), cli_progress_line(1000, ""));
}

TEST_F(CliTest, BeforeFlashRunsFirstAndCanStopTheFlash)
{
    const std::string path = firmware_file("fw.bin", 20000);
    int calls = 0;
    // The hook runs with the link already open and the unit's facts read; ending the report with
    // WriteError stops the flash before any erase.
    before_flash = [&](Link& link, const UnitFacts& facts, CliReport& report) {
        ++calls;
        EXPECT_TRUE(link.is_open());
        EXPECT_EQ(facts.device_type, 612);
        report.finish(CliExit::WriteError, "backup failed");
        return CliExit::WriteError;
    };
    const CliRun r = run({"--json", "flash", path});
    EXPECT_EQ(calls, 1);
    // Exit 7 is the value of CliExit::WriteError that the hook returned, and its message is passed
    // through unchanged.
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.text("message"), "backup failed");
    EXPECT_EQ(bootloader->erases, 0u);
}

// --- The firmware variant a CAN level needs.

class CliVariantTest : public CliTest {
protected:
    // Level 136 belongs to group B; the unit runs variant A.
    void SetUp() override
    {
        CliTest::SetUp();
        // canlevel=136 is written with a CRLF line ending, as the configuration files are read
        // back in later tests.
        write_bytes(dir.file("level136.cfg"), "canlevel=136\r\n");
        mkdir(dir.file("firmware").c_str(), 0700);
        mkdir(dir.file("bin").c_str(), 0700);
    }
    // A file of the unit's version for group `letter` in the firmware folder.
    std::string catalogue_file(char letter, uint32_t seed)
    {
        std::string name =
            "RU612_v_0430" + std::string(14, 'x') + "_" + std::string(1, letter) + ".bin";
        // The name is 12 + 14 + 1 + 1 + 4 = 32 characters; the check stops a change to the prefix
        // from silently making a name of another length.
        EXPECT_EQ(name.size(), 32u);
        return firmware_file("firmware/" + name, 20000, seed);
    }
};

TEST_F(CliVariantTest, WithoutAChoiceNothingIsWritten)
{
    // The memory is copied first so that the comparison below proves the refusal wrote nothing.
    const std::array<uint8_t, SimUnit::MEMORY_SIZE> before = bus.unit().memory;
    const CliRun r = run({"--json", "write-config", dir.file("level136.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    // Without --variant the level is refused with exit 6, and the message names the option to add.
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.text("result"), "refused_value");
    EXPECT_EQ(r.text("needed_variant"), "B");
    EXPECT_NE(r.text("message").find("--variant B"), std::string::npos) << r.text("message");
    EXPECT_TRUE(bus.unit().memory == before);
}

TEST_F(CliVariantTest, TheUnitsOwnVariantWritesAndKeepsTheFirmware)
{
    // Choosing the unit's own variant A writes the level but keeps the firmware, leaving warnings
    // about the mismatch.
    const CliRun r = run({"--json", "--variant", "A", "write-config", dir.file("level136.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text("firmware_change"), "kept");
    EXPECT_NE(r.member("warnings"), "[]");
    // The command line has no button to press: its warnings say what to run.
    EXPECT_EQ(r.member("warnings").find("'Save'"), std::string::npos) << r.member("warnings");
    // Reading the configuration back shows the stored level and warns again, naming the --variant
    // B run that would fix it.
    const CliRun back = run({"--json", "read-config", dir.file("back.cfg")});
    ASSERT_EQ(back.code, 0);
    EXPECT_NE(back.member("warnings").find("--variant B"), std::string::npos)
        << back.member("warnings");
    EXPECT_EQ(back.member("warnings").find("'Save'"), std::string::npos);
    EXPECT_NE(read_bytes(dir.file("back.cfg")).find("canlevel=136\r\n"), std::string::npos);
    // No erase shows the firmware was kept, not reflashed with the same variant.
    EXPECT_EQ(bootloader->erases, 0u);
}

TEST_F(CliVariantTest, TheOtherVariantWritesThenFlashesTheCataloguesFile)
{
    catalogue_file('A', 1);
    // Both variants are present, so the test shows the flash picks the B file rather than
    // whichever file it finds first.
    catalogue_file('B', 2);  // the image the flash must leave
    const CliRun r = run({"--json", "--variant", "B", "write-config", dir.file("level136.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("firmware_change"), "changed");
    EXPECT_NE(r.text("firmware_file").find("_B.bin"), std::string::npos);
    EXPECT_EQ(r.text("message"), ui_text(TXT_PROGRAMMED_OK));
    EXPECT_TRUE(flash_holds_image());
    // The byte after the start of the main configuration block holds the encoded level, showing
    // the configuration was written as well as the firmware.
    EXPECT_EQ(bus.unit().memory[CONFIG_BLOCKS[BlockMain].address + 1], encode_can_level(136)->code);
}

TEST_F(CliVariantTest, AfterTheChangeTheUnitRunsTheOtherVariant)
{
    // A full simulated firmware folder is written for the unit's firmware version, so the flash
    // uses a real image of variant B.
    ASSERT_TRUE(write_sim_firmware_folder(dir.file("firmware"), bus.unit().firmware_version()));
    const CliRun r = run({"--json", "--variant", "B", "write-config", dir.file("level136.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("firmware_file"), dir.file("firmware/") + sim_firmware_file_name(0x041E, 'B'));
    const CliRun after = run({"--json", "identify"});
    EXPECT_EQ(after.text("variant"), "B");
    EXPECT_EQ(after.text("firmware"), "4.30");
    // Now the level suits the firmware: no choice needed any more.
    const CliRun again = run({"--json", "write-config", dir.file("level136.cfg")});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(again.text("firmware_change"), "none");
}

TEST_F(CliVariantTest, TheOtherVariantWithoutAFileIsAFlashError)
{
    // Only the A file exists, so choosing B cannot find an image; the run fails with exit 8 before
    // any erase.
    catalogue_file('A', 1);
    const CliRun r = run({"--json", "--variant", "B", "write-config", dir.file("level136.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.text("result"), "flash_error");
    EXPECT_EQ(bootloader->erases, 0u);
}

// Without a usable file for the other variant nothing is written: the unit
// keeps its configuration and firmware, the run ends with 8 and names what
// is missing, and the firmware is not reported changed.
TEST_F(CliVariantTest, WithoutAUsableFileOfTheOtherVariantNothingIsWritten)
{
    struct Case {
        const char* name;
        bool a_file;                // the unit's own variant is in the folder
        bool broken_b_file;         // a variant B file that fails its checks
        bool folder;                // the firmware folder exists
        const char* message_names;  // what the message must name
    };
    const Case cases[] = {
        {"only variant A", true, false, true, "variant B"},
        {"no firmware folder", false, false, false, "variant B"},
        {"variant B broken", true, true, true, "_B.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.folder) {
            // This case removes the firmware folder itself; it is made again at the end of the
            // iteration.
            ASSERT_EQ(rmdir(dir.file("firmware").c_str()), 0);
        }
        if (c.a_file)
            catalogue_file('A', 1);
        if (c.broken_b_file) {
            const std::string b = catalogue_file('B', 2);
            std::string bytes = read_bytes(b);
            // XOR with 0x55 on the middle byte keeps the size but corrupts the content, so the B
            // file is found but fails its checks.
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
            write_bytes(b, bytes);
        }
        const std::array<uint8_t, SimUnit::MEMORY_SIZE> before = bus.unit().memory;
        const CliRun r =
            run({"--json", "--variant", "B", "write-config", dir.file("level136.cfg")});
        ASSERT_TRUE(r.json_ok) << r.out;
        EXPECT_EQ(r.code, 8) << r.out;
        EXPECT_EQ(r.text("result"), "flash_error");
        // NE rather than EQ: the member may hold another value or be absent, but it must not claim
        // a change.
        EXPECT_NE(r.text("firmware_change"), "changed");
        EXPECT_NE(r.text("message").find(c.message_names), std::string::npos) << r.text("message");
        EXPECT_TRUE(bus.unit().memory == before);
        EXPECT_EQ(bootloader->erases, 0u);
        // Each case starts from an empty folder.
        if (!c.folder)
            mkdir(dir.file("firmware").c_str(), 0700);
        // Both catalogue files are removed so the next case sees only the files it creates.
        for (const char letter : {'A', 'B'})
            unlink(dir.file("firmware/RU612_v_0430" + std::string(14, 'x') + "_" +
                            std::string(1, letter) + ".bin")
                       .c_str());
    }
}

TEST_F(CliVariantTest, ALevelBothVariantsServeNeedsNoChoice)
{
    write_bytes(dir.file("level500.cfg"), "canlevel=500\r\n");
    // Level 500 is accepted without --variant and with no firmware change, since both variants
    // serve it.
    const CliRun r = run({"--json", "write-config", dir.file("level500.cfg")});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("firmware_change"), "none");
}

}  // namespace
}  // namespace qv::test
