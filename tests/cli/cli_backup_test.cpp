// quorvelix-cli keeps the unit's configuration before a flash, as the
// window does, and stops the flash when no backup can be made unless
// --no-backup says to go on without one.
#include <sys/stat.h>

#include <memory>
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
            return cli_backup_before_flash(link, facts, store(), report);
        };
    }

    // The store, opened at its first use: a test can spoil its place first.
    UnitStore& store()
    {
        if (!store_)
            store_ = std::make_unique<UnitStore>(dir.file("units"), clock);
        return *store_;
    }

    std::vector<UnitRecord> backups_kept() { return store().backups(bus.unit().serial); }

    // The backup was tried once and nothing reached the bootloader: the
    // unit keeps its firmware and no restore is offered.
    void expect_nothing_flashed(const CliRun& r)
    {
        EXPECT_EQ(backups_tried, 1);
        EXPECT_EQ(r.member("backup"), "<missing>");
        EXPECT_EQ(bus.unit().bootloader_requests, 0u);
        EXPECT_EQ(bootloader->erases, 0u);
        EXPECT_FALSE(store().has_restore_offer(bus.unit().serial));
    }

    std::unique_ptr<UnitStore> store_;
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
    // The backup is a record of the store, named by its id.
    const std::vector<UnitRecord> kept = backups_kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, backup);
    EXPECT_EQ(store().backup_text(backup), read_bytes(saved));
    // The window offers it back when the unit next comes back identified.
    EXPECT_EQ(store().take_restore_offer(bus.unit().serial), backup);
}

TEST_F(CliBackupTest, NoBackupFlashesWithoutReadingTheConfiguration)
{
    const std::string fw = firmware_file("fw.bin", 20000);
    const CliRun r = run({"--json", "--no-backup", "flash", fw});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(backups_tried, 0);
    EXPECT_TRUE(backups_kept().empty());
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

TEST_F(CliBackupTest, AnUnwritableStoreStopsTheFlashAndNamesItsFolder)
{
    // A folder where the store file should be: it cannot be opened.
    ASSERT_EQ(mkdir(dir.file("records.sqlite").c_str(), 0700), 0);
    const std::string fw = firmware_file("fw.bin", 20000);
    const CliRun r = run({"--json", "flash", fw});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 7) << r.out;
    EXPECT_NE(r.text("message").find(store().store_folder()), std::string::npos)
        << r.text("message");
    expect_nothing_flashed(r);
}

}  // namespace
}  // namespace qv::test
