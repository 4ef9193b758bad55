// quorvelix-cli keeps the unit's configuration before a flash, as the
// window does, and stops the flash when no backup can be made unless
// --no-backup says to go on without one.
#include <dirent.h>

#include <string>
#include <vector>

#include "cli/cli_backup.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "safety/unit_store.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

class CliBackupTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        before_flash = [this](Link& link, const UnitFacts& facts, CliReport& report) {
            ++backups_tried;
            if (silent_at_backup)
                bus.unit().silent = true;
            return cli_backup_before_flash(link, facts, store, report);
        };
    }

    std::vector<std::string> backups_in_folder()
    {
        std::vector<std::string> names;
        DIR* d = opendir(store.unit_folder(bus.unit().serial).c_str());
        if (!d)
            return names;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("backup-", 0) == 0)
                names.push_back(name);
        }
        closedir(d);
        return names;
    }

    // The backup was tried once and nothing reached the bootloader: the
    // unit keeps its firmware and no restore is offered.
    void expect_nothing_flashed(const CliRun& r)
    {
        EXPECT_EQ(backups_tried, 1);
        EXPECT_EQ(r.member("backup"), "<missing>");
        EXPECT_EQ(bus.unit().bootloader_requests, 0u);
        EXPECT_EQ(bootloader->erases, 0u);
        EXPECT_FALSE(store.has_restore_offer(bus.unit().serial));
    }

    UnitStore store{dir.file("units"), clock};
    int backups_tried = 0;
    bool silent_at_backup = false;
};

TEST_F(CliBackupTest, FlashKeepsTheConfigurationAsReadConfigWritesIt)
{
    const std::string saved = dir.file("before.cfg");
    ASSERT_EQ(run({"read-config", saved}).code, 0);
    const std::string fw = firmware_file("fw.bin", 20000);

    const CliRun r = run({"--json", "flash", fw});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(flash_holds_image());
    const std::string backup = r.text("backup");
    ASSERT_FALSE(backup.empty()) << r.out;
    EXPECT_EQ(backup.rfind(store.unit_folder(bus.unit().serial) + "/", 0), 0u) << backup;
    EXPECT_EQ(read_bytes(backup), read_bytes(saved));
    // The window offers it back when the unit next comes back identified.
    EXPECT_EQ(store.take_restore_offer(bus.unit().serial), backup);
}

TEST_F(CliBackupTest, NoBackupFlashesWithoutReadingTheConfiguration)
{
    const std::string fw = firmware_file("fw.bin", 20000);
    const CliRun r = run({"--json", "--no-backup", "flash", fw});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(backups_tried, 0);
    EXPECT_TRUE(backups_in_folder().empty());
    EXPECT_TRUE(flash_holds_image());
}

TEST_F(CliBackupTest, AnUnreadableUnitStopsTheFlashBeforeTheBootloader)
{
    silent_at_backup = true;
    const std::string fw = firmware_file("fw.bin", 20000);
    const CliRun r = run({"--json", "flash", fw});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 9) << r.out;
    const std::string question = ui_text(TXT_BACKUP_READ_FAILED);
    EXPECT_EQ(r.text("message"), question.substr(0, question.rfind('\n')));
    expect_nothing_flashed(r);
}

TEST_F(CliBackupTest, AnUnwritableFolderStopsTheFlashAndNamesTheFolder)
{
    write_bytes(dir.file("units"), "a file where the units' folder should be");
    const std::string fw = firmware_file("fw.bin", 20000);
    const CliRun r = run({"--json", "flash", fw});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 7) << r.out;
    EXPECT_NE(r.text("message").find(store.unit_folder(bus.unit().serial)), std::string::npos)
        << r.text("message");
    expect_nothing_flashed(r);
}

}  // namespace
}  // namespace qv::test
