// The backup before a flash, the pending-save journal and the history
// lines, headless against the simulated unit and bootloader on virtual
// time: what is on disk after a flash or a save cut short at every stage,
// and that writing it back leaves exactly the intended bytes in the unit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "firmware/flash_fixture.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "platform/crc.h"
#include "platform/files.h"
#include "safety/config_safety.h"
#include "safety/unit_store.h"
#include "sim/sim_config.h"
#include "sim/sim_firmware_image.h"

namespace qv {
namespace {

using F = ConfigField;
using Memory = std::array<uint8_t, SimUnit::MEMORY_SIZE>;

// Edits an installer makes on every page kind: options, the CAN level
// (spread over three writes) and the ignore code.
void make_edits(ValueControls& c, const char* level = "600")
{
    c.choose(F::OperatingMode, 2);
    c.choose(F::HazardLightsMode, 3);
    c.choose(F::Siren, 1);
    c.type_entry(F::CanLevel, level);
    c.type_entry(F::CanBusIgnoreCode, "200");
}

class ConfigSafetyTest : public test::FlashFixture {
protected:
    // Opened at its first use: a test can spoil its place first.
    std::unique_ptr<UnitStore> store_;
    UnitStore& store()
    {
        if (!store_)
            store_ = std::make_unique<UnitStore>(dir.file("units"), clock);
        return *store_;
    }
    std::vector<std::string> questions;
    bool flash_without_backup = false;
    Backup last_backup;

    ConfigSafetyTest()
    {
        sim_seed_config(bus.unit());
        // What the window does before every flash of an identified unit.
        flasher.before_restart = [this](const std::string&, const std::vector<uint8_t>&) {
            last_backup = backup_before_flash(link, facts, store());
            if (last_backup.result == BackupResult::Saved)
                return true;
            questions.push_back("flash without a backup?");
            return flash_without_backup;
        };
        flasher.after_run = [this](const std::string& path, const std::vector<uint8_t>& file,
                                   FlashOutcome outcome) {
            flash_ended(store(), *facts.serial_number, outcome);
            store().append_history(flash_history_line(store(), *facts.serial_number,
                                                      facts.device_type, facts.firmware_version,
                                                      facts.firmware_variant, path, file, outcome));
        };
    }

    uint32_t serial() { return bus.unit().serial; }
    // The ids of the unit's backups in the store.
    std::vector<std::string> backup_ids()
    {
        std::vector<std::string> ids;
        for (const UnitRecord& r : store().backups(serial()))
            ids.push_back(r.id);
        return ids;
    }

    // The controls after a "Load" from the unit.
    std::unique_ptr<ValueControls> loaded_controls()
    {
        auto c = std::make_unique<ValueControls>(facts.firmware_version, vehicle_table());
        ConfigIo io(link, facts, *c);
        EXPECT_TRUE(io.load_configuration(LoadSilent));
        return c;
    }
    WriteResult write(ValueControls& c)
    {
        ConfigIo io(link, facts, c);
        return io.write_configuration();
    }
    // The installer's edits saved to the unit; the text "Save to file"
    // writes from the pages right after.
    std::string edit_and_save(const char* level = "600")
    {
        auto c = loaded_controls();
        make_edits(*c, level);
        // Written either way; a level of the other variant is declined.
        const WriteResult r = write(*c);
        EXPECT_TRUE(r == WriteResult::Saved || r == WriteResult::Declined);
        return config_file_text(*c);
    }
    // After a failure the user puts the unit back until it runs again; a
    // unit left in its bootloader gets the file flashed there.
    ::testing::AssertionResult bring_unit_back(const std::string& firmware)
    {
        bus.unplug_after_reports(std::nullopt);
        if (!bus.device() || !bus.device()->plugged())
            bus.replug();
        view.files_to_choose.push_back(firmware);
        // The loop notices the closed link on its next turn.
        if (!link.is_open())
            loop.turn();
        if (!run_until(SessionRunning, 400))
            return ::testing::AssertionFailure() << "the unit did not come back";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ConfigSafetyTest, EveryEntryPointLeavesABackupEqualToSaveToFileBeforeTheRestart)
{
    struct Case {
        const char* name;
        FlashMode mode;
    };
    // The Tools menu's file flash chooses; the catalogue (Tools menu or
    // after a save) and the watched folder hand over a given file.
    const Case cases[] = {{"from file", FlashChooseFile}, {"given file", FlashGivenFile}};
    start_running();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(facts.serial_number);
        const std::string saved = edit_and_save(c.mode == FlashChooseFile ? "300" : "600");
        const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
        // The backup must be on disk when the unit is told to restart.
        std::vector<std::string> at_restart;
        bool restart_seen = false;
        const auto factory = bus.bootloader_factory;
        bus.bootloader_factory = [&, factory] {
            restart_seen = true;
            at_restart = backup_ids();
            return factory();
        };
        if (c.mode == FlashChooseFile)
            view.files_to_choose.push_back(fw);
        flasher.flash_firmware(c.mode, fw);
        bus.bootloader_factory = factory;

        EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        ASSERT_EQ(last_backup.result, BackupResult::Saved);
        EXPECT_TRUE(restart_seen);
        EXPECT_NE(std::find(at_restart.begin(), at_restart.end(), last_backup.id),
                  at_restart.end());
        EXPECT_EQ(store().backup_text(last_backup.id), saved);
        EXPECT_TRUE(store().has_restore_offer(serial()));
        EXPECT_TRUE(questions.empty());
        ASSERT_TRUE(unit_comes_back());
        EXPECT_EQ(store().take_restore_offer(serial()), last_backup.id);
        clock.advance(1000);  // the next backup gets its own second
    }
}

TEST_F(ConfigSafetyTest, AnUnplugAtAnyReportOfTheFlashLeavesTheBackupWholeOrNoneAtAll)
{
    start_running();
    const std::string saved = edit_and_save();
    const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
    const Memory before = bus.unit().memory;

    // Reports of the backup read alone, then of the whole run.
    const uint64_t at_start = bus.reports_written + bus.reports_read;
    ASSERT_TRUE(read_unit_config_text(link, facts));
    const uint64_t backup_reports = bus.reports_written + bus.reports_read - at_start;
    flasher.flash_firmware(FlashGivenFile, fw);
    ASSERT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
    const uint64_t run_reports = bus.reports_written + bus.reports_read - at_start - backup_reports;
    ASSERT_TRUE(unit_comes_back());
    ASSERT_GT(run_reports, backup_reports + 100);

    const uint64_t cases[] = {1,
                              backup_reports / 2,
                              backup_reports - 1,
                              backup_reports + 1,
                              backup_reports + 4,
                              backup_reports + 20,
                              (backup_reports + run_reports) / 2,
                              run_reports - 10,
                              run_reports - 2};
    for (const uint64_t n : cases) {
        SCOPED_TRACE("unplugged after report " + std::to_string(n));
        store().take_restore_offer(serial());
        questions.clear();
        last_backup = {};
        const std::vector<std::string> backups_before = backup_ids();
        clock.advance(1000);

        bus.unplug_after_reports(n);
        flasher.flash_firmware(FlashGivenFile, fw);
        ASSERT_TRUE(bring_unit_back(fw));

        const std::vector<std::string> backups_after = backup_ids();
        if (last_backup.result == BackupResult::Saved) {
            // Whole, and offered now that the unit is back.
            EXPECT_EQ(store().backup_text(last_backup.id), saved);
            EXPECT_TRUE(store().has_restore_offer(serial()));
            EXPECT_EQ(store().take_restore_offer(serial()), last_backup.id);
        } else {
            // The read was cut: the user was asked, no backup was
            // stored, and nothing is offered.
            EXPECT_EQ(last_backup.result, BackupResult::ReadFailed);
            EXPECT_EQ(questions.size(), 1u);
            EXPECT_FALSE(store().has_restore_offer(serial()));
            EXPECT_EQ(backups_after, backups_before);
        }
        if (n > backup_reports)
            EXPECT_EQ(last_backup.result, BackupResult::Saved);
        // Flashing never touches the configuration memory.
        EXPECT_TRUE(bus.unit().memory == before);
    }
}

TEST_F(ConfigSafetyTest, RestoringTheBackupAfterNewFirmwareDefaultsIsByteExact)
{
    start_running();
    edit_and_save();
    const Memory before = bus.unit().memory;
    const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
    flasher.flash_firmware(FlashGivenFile, fw);
    ASSERT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
    // The new firmware starts from its defaults.
    bus.unit().memory.fill(0xFF);
    sim_seed_config(bus.unit());
    ASSERT_TRUE(unit_comes_back());
    ASSERT_FALSE(bus.unit().memory == before);

    // "Yes": the backup goes through the normal save path.
    const std::optional<std::string> backup = store().take_restore_offer(serial());
    ASSERT_TRUE(backup);
    auto c = loaded_controls();
    const std::optional<std::string> text = store().backup_text(*backup);
    ASSERT_TRUE(text);
    apply_config_file(parse_config_file(*text), *c, facts.firmware_version);
    EXPECT_EQ(write(*c), WriteResult::Saved);
    EXPECT_TRUE(bus.unit().memory == before);
    // Asked once: nothing is offered again.
    EXPECT_EQ(store().take_restore_offer(serial()), std::nullopt);
}

TEST_F(ConfigSafetyTest, AnUnreadableUnitAsksAndNoStopsTheFlashBeforeTheRestart)
{
    start_running();
    const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
    bus.unit().silent = true;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        questions.clear();
        flash_without_backup = yes;
        const unsigned restarts = bus.unit().bootloader_requests;
        bus.unit().silent = true;
        flasher.flash_firmware(FlashGivenFile, fw);
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(last_backup.result, BackupResult::ReadFailed);
        EXPECT_FALSE(store().has_restore_offer(serial()));
        if (!yes) {
            EXPECT_EQ(bus.unit().bootloader_requests, restarts);
            EXPECT_FALSE(flasher.last_outcome);
        }
    }
}

TEST_F(ConfigSafetyTest, AFlashThatErasedNothingOffersNoRestore)
{
    start_running();
    bootloader->hardware_id = 6;  // other hardware: refused before the erase
    const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
    flasher.flash_firmware(FlashGivenFile, fw);
    EXPECT_EQ(flasher.last_outcome, FlashOutcome::Incompatible);
    EXPECT_EQ(last_backup.result, BackupResult::Saved);
    EXPECT_FALSE(store().has_restore_offer(serial()));
}

TEST_F(ConfigSafetyTest, FlashHistoryLines)
{
    start_running();
    const std::vector<uint8_t> file = make_firmware_file(test::make_image(56 * 200));
    const std::string fw = write_file("fw 5.00.bin", file);
    flasher.flash_firmware(FlashGivenFile, fw);
    ASSERT_TRUE(unit_comes_back());
    bootloader->hardware_id = 6;
    flasher.flash_firmware(FlashGivenFile, fw);

    const std::vector<HistoryLine> lines = store().read_history(serial());
    ASSERT_EQ(lines.size(), 2u);
    for (const HistoryLine& l : lines) {
        EXPECT_EQ(l.serial, 1234u);
        EXPECT_EQ(l.device_type, 612);
        EXPECT_EQ(l.firmware_before, 0x41Eu);
        EXPECT_EQ(l.action, "flash");
        EXPECT_EQ(l.file_name, "fw 5.00.bin");
        EXPECT_EQ(l.file_crc32, crc32_step(0, file.data(), file.size()));
        EXPECT_GE(l.time, 1767225600);  // the virtual clock's start
        EXPECT_LE(l.time, clock.wall_time());
    }
    EXPECT_EQ(lines[0].result, ui_text(TXT_PROGRAMMED_OK));
    EXPECT_EQ(lines[1].result, ui_text(TXT_NOT_COMPATIBLE_HARDWARE));
    EXPECT_LE(lines[0].time, lines[1].time);
}

// A save through the journal, as the Save button makes it.
class SaveJournalTest : public ConfigSafetyTest {
protected:
    WriteResult journaled_save(ValueControls& c, const std::string& action = "save")
    {
        const std::string text = config_text_of(c);
        const WriteResult r =
            write_with_journal(store(), facts.serial_number, c, [&] { return write(c); });
        record_save(store(), facts, action, {}, text, r);
        return r;
    }
};

TEST_F(SaveJournalTest, TheJournalTextDoesNotMoveTheChangeMarks)
{
    start_running();
    auto c = loaded_controls();
    make_edits(*c);
    ASSERT_TRUE(c->marked(F::OperatingMode));
    const std::string text = config_text_of(*c);
    EXPECT_TRUE(c->marked(F::OperatingMode));
    EXPECT_NE(c->loaded(F::CanLevel), 600);
    EXPECT_EQ(text, config_file_text(*c));  // the file writer gives the same text
}

TEST_F(SaveJournalTest, ASaveUnpluggedAtAnyReportIsOfferedAgainAndYesLeavesTheIntendedBytes)
{
    start_running();
    edit_and_save("300");
    const Memory start = bus.unit().memory;

    // The intended bytes: the same edits saved without interruption.
    uint64_t at_start = 0;
    {
        auto c = loaded_controls();
        make_edits(*c, "600");
        at_start = bus.reports_written + bus.reports_read;
        ASSERT_EQ(journaled_save(*c), WriteResult::Saved);
    }
    const uint64_t save_reports = bus.reports_written + bus.reports_read - at_start;
    const Memory intended = bus.unit().memory;
    ASSERT_FALSE(intended == start);
    EXPECT_EQ(store().pending_save(serial()), std::nullopt);

    int mixed = 0;
    for (uint64_t n = 1; n < save_reports; n += std::max<uint64_t>(1, save_reports / 40)) {
        SCOPED_TRACE("unplugged after report " + std::to_string(n) + " of " +
                     std::to_string(save_reports));
        bus.unit().memory = start;
        auto c = loaded_controls();
        make_edits(*c, "600");
        bus.unplug_after_reports(n);
        const WriteResult r = journaled_save(*c);

        bus.unplug_after_reports(std::nullopt);
        bus.replug();
        loop.turn();  // the loop notices the closed link
        ASSERT_TRUE(run_until(SessionRunning, 200));
        if (r != WriteResult::WriteError) {
            EXPECT_EQ(store().pending_save(serial()), std::nullopt);
            EXPECT_TRUE(bus.unit().memory == intended);
            continue;
        }
        if (!(bus.unit().memory == intended) && !(bus.unit().memory == start))
            ++mixed;
        // Offered again; "Yes" writes it through the normal save path.
        const std::optional<std::string> pending = store().pending_save(serial());
        ASSERT_TRUE(pending);
        store().end_save(serial());
        auto again = loaded_controls();
        apply_config_file(parse_config_file(*pending), *again, facts.firmware_version);
        EXPECT_EQ(journaled_save(*again), WriteResult::Saved);
        EXPECT_TRUE(bus.unit().memory == intended);
        EXPECT_EQ(store().pending_save(serial()), std::nullopt);
    }
    // The sweep did cut saves in the middle.
    EXPECT_GT(mixed, 3);
}

TEST_F(SaveJournalTest, SaveHistoryLines)
{
    start_running();
    auto c = loaded_controls();
    make_edits(*c);
    const std::string text = config_text_of(*c);
    ASSERT_EQ(journaled_save(*c), WriteResult::Saved);
    c->type_entry(F::CanLevel, "99999");  // refused before writing: no line
    ASSERT_EQ(journaled_save(*c), WriteResult::BadLevel);
    c->type_entry(F::CanLevel, "600");
    bus.unplug_after_reports(30);
    ASSERT_EQ(journaled_save(*c), WriteResult::WriteError);

    const std::vector<HistoryLine> lines = store().read_history(serial());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].action, "save");
    EXPECT_EQ(lines[0].serial, 1234u);
    EXPECT_EQ(lines[0].firmware_before, 0x41Eu);
    EXPECT_EQ(lines[0].firmware_after, 0x41Eu);
    EXPECT_EQ(lines[0].file_crc32, crc32_step(0, text));
    EXPECT_EQ(lines[0].result, ui_text(TXT_CONFIG_SAVED));
    EXPECT_EQ(lines[1].result, ui_text(TXT_WRITE_ERROR));
    EXPECT_TRUE(store().pending_save(serial()));
}

TEST_F(SaveJournalTest, AnUnwritableStoreLetsTheSaveGoOn)
{
    // A folder where the store file should be: it cannot be opened.
    ASSERT_EQ(mkdir(dir.file("records.sqlite").c_str(), 0700), 0);
    start_running();
    auto c = loaded_controls();
    make_edits(*c);
    bool kept = true;
    EXPECT_EQ(write_with_journal(
                  store(), facts.serial_number, *c, [&] { return write(*c); }, &kept),
              WriteResult::Saved);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(record_save(store(), facts, "save", {}, "x", WriteResult::Saved));
    auto check = loaded_controls();
    EXPECT_EQ(check->loaded(F::CanLevel), 600);
    // And a flash asks before going on without its backup.
    const std::string fw = write_image_file("fw.bin", test::make_image(56 * 200));
    flasher.flash_firmware(FlashGivenFile, fw);
    EXPECT_EQ(last_backup.result, BackupResult::WriteFailed);
    EXPECT_EQ(questions.size(), 1u);
}

}  // namespace
}  // namespace qv
