// quorvelix-cli writes the unit history as the window does: one line for
// every save (a file's or the defaults) and every flash that reached the
// bootloader, in the unit's folder under the data folder; refused values
// and a unit found only in its bootloader leave none.
#include <sys/stat.h>

#include <cstdlib>

#include "config/config_io.h"
#include "firmware/flasher.h"
#include "platform/crc.h"
#include "safety/unit_store.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

class CliHistoryTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        write_bytes(dir.file("siren.cfg"), "siren=1\r\n");
        write_bytes(dir.file("level256.cfg"), "canlevel=256\r\n");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    std::vector<HistoryLine> history()
    {
        UnitStore store(dir.file("data") + "/quorvelix/units", clock);
        return store.read_history(bus.unit().serial);
    }
};

TEST_F(CliHistoryTest, EachWriteAndFlashLeavesItsLine)
{
    const std::string fw = firmware_file("fw.bin", 20000);
    struct Case {
        std::vector<std::string> words;
        int code;
        // The line the run adds; no action: none.
        const char* action;
        const char* file_name;
        std::string result;
    };
    const Case cases[] = {
        {{"write-config", dir.file("siren.cfg")},
         0,
         "save",
         "siren.cfg",
         write_result_text(WriteResult::Saved)},
        {{"defaults"}, 0, "save", "", write_result_text(WriteResult::Saved)},
        // A value refused before anything is written is no write.
        {{"write-config", dir.file("level256.cfg")}, 6, nullptr, "", ""},
        {{"flash", fw}, 0, "flash", "fw.bin", flash_outcome_text(FlashOutcome::Programmed)},
    };
    size_t expected_lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const CliRun r = run(c.words);
        ASSERT_EQ(r.code, c.code) << r.out << r.err;
        const std::vector<HistoryLine> lines = history();
        if (c.action)
            ++expected_lines;
        ASSERT_EQ(lines.size(), expected_lines);
        if (!c.action)
            continue;
        const HistoryLine& line = lines.back();
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file_name, c.file_name);
        EXPECT_EQ(line.result, c.result);
        EXPECT_EQ(line.serial, bus.unit().serial);
        EXPECT_EQ(line.device_type, 612);
        EXPECT_EQ(line.firmware_before, bus.unit().firmware_version());
    }
    // The flash's line carries the file's CRC-32.
    const std::string bytes = read_bytes(fw);
    EXPECT_EQ(history().back().file_crc32, crc32_step(0, bytes));
}

TEST_F(CliHistoryTest, AUnitInItsBootloaderLeavesNoLine)
{
    bus.plug_kind(SimKind::Bootloader);
    const CliRun r = run({"flash", firmware_file("fw.bin", 20000)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    UnitStore store(dir.file("data") + "/quorvelix/units", clock);
    EXPECT_TRUE(store.serials().empty());
}

// A change of firmware by CAN level: the save's line, then the flash's.
TEST_F(CliHistoryTest, AChangeOfFirmwareLeavesTheSaveThenTheFlash)
{
    write_bytes(dir.file("level136.cfg"), "canlevel=136\r\n");
    mkdir(dir.file("firmware").c_str(), 0700);
    mkdir(dir.file("bin").c_str(), 0700);
    const std::string name = "RU612_v_0430" + std::string(14, 'x') + "_B.bin";
    firmware_file("firmware/" + name, 20000, 2);
    const CliRun r = run({"--variant", "B", "write-config", dir.file("level136.cfg")});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<HistoryLine> lines = history();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].action, "save");
    EXPECT_EQ(lines[0].file_name, "level136.cfg");
    EXPECT_EQ(lines[0].result, write_result_text(WriteResult::ChangeFirmware));
    EXPECT_EQ(lines[1].action, "flash");
    EXPECT_EQ(lines[1].file_name, name);
}

}  // namespace
}  // namespace qv::test
