// The safety nets in the real program under Xvfb: a flash leaves a backup
// equal to "Save configuration to file", the unit back with new firmware
// is offered it once (Yes writes it, No leaves the unit alone), and a Save
// cut short by an unplug is offered again when the unit is back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "firmware/firmware_install_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"
#include "records/record_ids.h"
#include "safety/history_window_gtk.h"
#include "safety/restore_window_gtk.h"
#include "safety/safety_feature_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_firmware_image.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tests/safety/safety_rig_gtk.h"

namespace qv {
namespace {

using test::edits;
using test::read_all;
using test::SafetyWindowTest;
using test::shows;
using Memory = test::Memory;

TEST_F(SafetyWindowTest, TheBackupEqualsSaveToFileAndYesRestoresItOnce)
{
    // The first of the three history lines checked below, and the configuration the backup must
    // hold.
    save(600);
    const Memory before = bus.unit().memory;
    // The file Save to file writes from the same pages, which the backup's text is later compared
    // with byte for byte.
    ASSERT_TRUE(pages->save_configuration_file_to(dir.file("before.cfg")));
    flash();
    // The flash went through the simulated bootloader exactly once, and the backup taken before it
    // left a restore offer keyed by the unit's serial.
    ASSERT_EQ(bus.unit().bootloader_requests, 1u);
    ASSERT_TRUE(safety->store.has_restore_offer(serial()));
    const std::vector<uint32_t> serials = safety->store.serials();
    ASSERT_EQ(serials, std::vector<uint32_t>{1234});

    // Without this the unit would still match the backup and no question would come, as the next
    // test shows.
    new_firmware_defaults();
    std::vector<std::string> asked;
    // Arms a click on Yes in the next dialog, first keeping its label texts so the question can be
    // checked afterwards.
    test::click_later(
        ui_text(TXT_YES), [&](GtkWidget* w) { asked = test::label_texts(w); },
        test::WindowKind::Dialog);
    // The question comes up while the loop finds and identifies the unit again.
    ASSERT_TRUE(comes_back());
    // Lets the restore started by Yes and its message finish before the unit's memory is compared.
    test::pump_events();
    EXPECT_TRUE(shows(asked, ui_text(TXT_RESTORE_BACKUP_QUESTION)));
    EXPECT_TRUE(bus.unit().memory == before);
    // Yes uses the offer up, so a later return cannot ask again.
    EXPECT_FALSE(safety->store.has_restore_offer(serial()));

    // The backup is the file "Save to file" wrote from the pages before.
    const std::vector<HistoryLine> lines = safety->store.read_history(serial());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].action, "save");
    EXPECT_EQ(lines[1].action, "flash");
    EXPECT_EQ(lines[1].firmware_after, 0x41Eu);  // known once the unit was back
    EXPECT_EQ(lines[2].action, "restore");
    // The restore line names the backup by its id.
    EXPECT_EQ(safety->store.backup_text(lines[2].file_name), read_all(dir.file("before.cfg")));

    // Back again: nothing is asked (a question would block until the
    // watchdog fails the test).
    bus.unplug();
    // No click is armed, so any question here would hang.
    bus.replug();
    ASSERT_TRUE(comes_back());
    // Still three lines: no second restore was written.
    EXPECT_EQ(safety->store.read_history(serial()).size(), 3u);
}

TEST_F(SafetyWindowTest, AUnitThatKeptItsConfigurationIsNotAsked)
{
    save(600);
    const Memory before = bus.unit().memory;
    // The unit keeps the configuration it had before the flash, so the pages equal the backup when
    // it returns.
    flash();
    ASSERT_TRUE(safety->store.has_restore_offer(serial()));
    // A question here would block until the watchdog fails the test.
    ASSERT_TRUE(comes_back());
    EXPECT_FALSE(safety->store.has_restore_offer(serial()));
    EXPECT_TRUE(bus.unit().memory == before);
}

TEST_F(SafetyWindowTest, NoLeavesTheUnitAloneAndIsNotAskedAgain)
{
    save(600);
    flash();
    new_firmware_defaults();
    const Memory defaults = bus.unit().memory;
    // An empty callback: only the No button is clicked and no labels are kept.
    test::click_later(ui_text(TXT_NO), {}, test::WindowKind::Dialog);
    ASSERT_TRUE(comes_back());
    test::pump_events();
    // No wrote nothing, so the unit keeps the defaults the new firmware started with.
    EXPECT_TRUE(bus.unit().memory == defaults);
    EXPECT_FALSE(safety->store.has_restore_offer(serial()));
    bus.unplug();
    bus.replug();
    // A second return finds no offer left and still leaves the defaults alone.
    ASSERT_TRUE(comes_back());
    EXPECT_TRUE(bus.unit().memory == defaults);
}

TEST_F(SafetyWindowTest, ASaveCutShortIsOfferedAgainAndYesWritesTheIntendedBytes)
{
    // Two saves give two different memory images: start at level 304 and intended at level 600.
    save(304);
    const Memory start = bus.unit().memory;
    save(600);
    const Memory intended = bus.unit().memory;
    ASSERT_FALSE(intended == start);

    // The unit goes back to the 304 image while the pages hold the 600 edits, so this Save has
    // real bytes to write.
    bus.unit().memory = start;
    apply_config_file(parse_config_file(edits(600)), *pages, app->facts.firmware_version);
    // The simulated bus drops the unit after 12 reports, cutting the write short.
    bus.unplug_after_reports(12);
    app->features.run_tool_button(TXT_SAVE);
    app->dialogs.destroy_message_window();
    // Turned off again so the replug and the write offered later run to the end.
    bus.unplug_after_reports(std::nullopt);
    ASSERT_FALSE(bus.unit().memory == intended);
    // The cut-short save leaves its journal behind, and that journal is what gets offered on
    // return.
    ASSERT_TRUE(safety->store.pending_save(serial()));

    bus.replug();
    std::vector<std::string> asked;
    test::click_later(
        ui_text(TXT_YES), [&](GtkWidget* w) { asked = test::label_texts(w); },
        test::WindowKind::Dialog);
    ASSERT_TRUE(comes_back());
    test::pump_events();
    EXPECT_TRUE(shows(asked, ui_text(TXT_SAVE_UNFINISHED)));
    // Yes writes the bytes the interrupted save meant to write, not a backup.
    EXPECT_TRUE(bus.unit().memory == intended);
    EXPECT_FALSE(safety->store.pending_save(serial()));
}

// The store file cannot be opened: a folder stands where it should be.
class UnwritableStoreTest : public SafetyWindowTest {
protected:
    // Runs after XDG_DATA_HOME points at dir/data and before the program starts, so the store
    // finds a folder where its records.sqlite file should be.
    void before_start() override
    {
        // Each mkdir must return 0; the test's folder starts empty, so none of these exists yet.
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("data/quorvelix").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("data/quorvelix/records.sqlite").c_str(), 0700), 0);
    }
};

TEST_F(UnwritableStoreTest, AnUnwritableStoreGivesOneMessageAndTheSavesGoOn)
{
    std::vector<std::string> shown;
    // Keeps the warning's labels before OK closes it.
    test::click_later("OK", [&](GtkWidget* w) { shown = test::label_texts(w); });
    apply_config_file(parse_config_file(edits(600)), *pages, app->facts.firmware_version);
    app->features.run_tool_button(TXT_SAVE);
    EXPECT_TRUE(
        shows(shown, format_text(TXT_UNIT_FOLDER_UNWRITABLE, {dir.file("data/quorvelix")})));
    app->dialogs.destroy_message_window();
    // Saved all the same, and the second save shows no second warning.
    const Memory first = bus.unit().memory;
    // A different CAN level, so a successful second save changes the unit's memory.
    apply_config_file(parse_config_file(edits(287)), *pages, app->facts.firmware_version);
    app->features.run_tool_button(TXT_SAVE);
    EXPECT_FALSE(bus.unit().memory == first);
    // The message after the second save is the saved notice; the store warning is not shown again.
    ASSERT_NE(app->dialogs.message_window, nullptr);
    EXPECT_TRUE(shows(test::label_texts(app->dialogs.message_window), ui_text(TXT_CONFIG_SAVED)));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(SafetyWindowTest, HistoryWindowListsNewestFirstAndExportsCsv)
{
    save(600);
    // Keeps the two history lines' times apart so their order is certain.
    clock.advance(2000);
    save(304);
    HistoryWindow* history = app->features.find<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    // The rows read in the user's language.
    struct Polish {
        Polish() { set_language(find_language("pl")); }
        ~Polish() { set_language(0); }
    } polish;
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_UNIT_HISTORY));
    ASSERT_TRUE(history->is_open());
    test::pump_events();
    // Only the one simulated unit has records, and its history is the one shown.
    EXPECT_EQ(history->serials, std::vector<uint32_t>{1234});
    EXPECT_EQ(history->shown_serial, 1234u);
    // No workshop server: no sender, and no line is marked as not sent.
    const std::vector<std::string> polls = app->loop.poll_names();
    EXPECT_EQ(std::find(polls.begin(), polls.end(), "records_sender"), polls.end());
    EXPECT_FALSE(gtk_widget_get_visible(history->unsent_legend));

    std::vector<std::string> times;
    GtkTreeModel* model = GTK_TREE_MODEL(history->rows);
    GtkTreeIter it;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
        gchar* time = nullptr;
        gchar* serial = nullptr;
        gchar* firmware = nullptr;
        gchar* action = nullptr;
        // Columns 0, 1, 3 and 5 hold time, serial, firmware and action; gtk_tree_model_get returns
        // newly allocated copies, freed below with g_free.
        gtk_tree_model_get(model, &it, 0, &time, 1, &serial, 3, &firmware, 5, &action, -1);
        // A missing time is kept as an empty string so the order check below still compares two
        // entries.
        times.push_back(time ? time : "");
        // As the main window writes the serial, with the firmware's variant.
        EXPECT_STREQ(serial, "220000001234");
        // Stops the test if the unit reported no variant, since the expected firmware text adds it
        // after a space.
        ASSERT_NE(app->facts.firmware_variant, 0);
        EXPECT_EQ(std::string(firmware),
                  firmware_text(app->facts.firmware_version) + " " + app->facts.firmware_variant);
        // Both rows are saves, shown by the Polish word for the save action.
        EXPECT_STREQ(action, "Zapis");
        g_free(time);
        g_free(serial);
        g_free(firmware);
        g_free(action);
    }
    const std::vector<HistoryLine> lines = safety->store.read_history(1234);
    ASSERT_EQ(lines.size(), 2u);
    // The rows are newest first while read_history returns oldest first, as the next check shows,
    // so row 0 matches lines[1].
    EXPECT_EQ(times, (std::vector<std::string>{utc_time_text(lines[1].time),
                                               utc_time_text(lines[0].time)}));
    EXPECT_LT(lines[0].time, lines[1].time);

    const std::string csv = dir.file("history.csv");
    // The export gets its path from choose_export_file, so here it writes the test's own file.
    history->choose_export_file = [&] { return std::optional<std::string>(csv); };
    GtkWidget* export_button = test::find_button(history->history_window, ui_text(TXT_EXPORT_CSV));
    ASSERT_NE(export_button, nullptr);
    gtk_button_clicked(GTK_BUTTON(export_button));
    // The exported file is exactly history_csv applied to the store's lines in the store's order.
    EXPECT_EQ(read_all(csv), history_csv(lines));

    GtkWidget* close_button = test::find_button(history->history_window, ui_text(TXT_CLOSE));
    ASSERT_NE(close_button, nullptr);
    gtk_button_clicked(GTK_BUTTON(close_button));
    EXPECT_FALSE(history->is_open());
}

TEST_F(SafetyWindowTest, RestoreABackupWritesTheChosenOneThroughSaveAndExportsIt)
{
    // Two backups of the unit: at CAN level 600, then at 304; the unit then
    // runs at 287.
    save(600);
    const Memory at_600 = bus.unit().memory;
    ASSERT_TRUE(pages->save_configuration_file_to(dir.file("at600.cfg")));
    // write_backup returns the new backup's id, or nothing if it could not write one.
    const std::optional<std::string> older =
        safety->store.write_backup(serial(), read_all(dir.file("at600.cfg")), 0x41E);
    // Gives the two backups different times, so the newest-first order below is certain.
    clock.advance(2000);
    save(304);
    ASSERT_TRUE(pages->save_configuration_file_to(dir.file("at304.cfg")));
    const std::optional<std::string> newer =
        safety->store.write_backup(serial(), read_all(dir.file("at304.cfg")), 0x41E);
    ASSERT_TRUE(older && newer);
    clock.advance(2000);
    save(287);
    // The unit now runs at level 287, so a restored backup shows up as a change in memory.
    ASSERT_FALSE(bus.unit().memory == at_600);

    RestoreWindow* restore = app->features.find<RestoreWindow>();
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_RESTORE_BACKUP));
    ASSERT_TRUE(restore->is_open());
    test::pump_events();
    // Newest first, with time, firmware and bench; the newest is chosen.
    ASSERT_EQ(restore->backups.size(), 2u);
    EXPECT_EQ(restore->backups[0].id, *newer);
    EXPECT_EQ(restore->backups[1].id, *older);
    GtkTreeModel* model = GTK_TREE_MODEL(restore->rows);
    GtkTreeIter it;
    // Row 1 is the older backup; its iterator is kept for the selection below.
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 1));
    gchar* time = nullptr;
    gchar* firmware = nullptr;
    gchar* bench = nullptr;
    gtk_tree_model_get(model, &it, 0, &time, 1, &firmware, 2, &bench, -1);
    EXPECT_STREQ(time, utc_time_text(restore->backups[1].time).c_str());
    // Firmware 0x41E, as written with the backup, is shown as 4.30.
    EXPECT_STREQ(firmware, "4.30");
    EXPECT_STREQ(bench, bench_name().c_str());
    g_free(time);
    g_free(firmware);
    g_free(bench);
    ASSERT_TRUE(restore->chosen());
    // With nothing selected yet, the newest backup is the one chosen.
    EXPECT_EQ(restore->chosen()->id, *newer);

    // The older one, written to the unit with the Save's hooks.
    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(restore->list)), &it);
    ASSERT_TRUE(restore->chosen());
    EXPECT_EQ(restore->chosen()->id, *older);
    // The chosen backup is written through the Save path, so the save hooks run around it.
    gtk_button_clicked(GTK_BUTTON(restore->write_button));
    app->dialogs.destroy_message_window();
    // The unit holds again exactly what it held at level 600.
    EXPECT_TRUE(bus.unit().memory == at_600);
    const std::vector<HistoryLine> lines = safety->store.read_history(serial());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().action, "restore");
    EXPECT_EQ(lines.back().file_name, *older);
    // The save hooks ran to the end, so no journal is left for an unfinished save.
    EXPECT_FALSE(safety->store.pending_save(serial()));

    // Written out, it is the ".cfg" file it was made from.
    restore->choose_export_file = [&] { return std::optional<std::string>(dir.file("out")); };
    gtk_button_clicked(GTK_BUTTON(restore->export_button));
    EXPECT_EQ(read_all(dir.file("out.cfg")), read_all(dir.file("at600.cfg")));
    restore->close();
    EXPECT_FALSE(restore->is_open());
}

TEST_F(SafetyWindowTest, RestoreABackupWithoutBackupsSaysSoAndWritesNothing)
{
    // Nothing has been saved in this test, so the store holds no backup and no history line for
    // the unit.
    const Memory before = bus.unit().memory;
    RestoreWindow* restore = app->features.find<RestoreWindow>();
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_RESTORE_BACKUP));
    test::pump_events();
    ASSERT_TRUE(restore->is_open());
    EXPECT_TRUE(restore->backups.empty());
    EXPECT_TRUE(shows(test::label_texts(restore->restore_window), ui_text(TXT_NO_BACKUPS)));
    // With nothing to choose, the write button cannot be clicked.
    EXPECT_FALSE(gtk_widget_is_sensitive(restore->write_button));
    // Called directly, as a click cannot reach it; it must neither write the unit nor add a
    // history line.
    restore->write_chosen();
    EXPECT_TRUE(bus.unit().memory == before);
    EXPECT_TRUE(safety->store.read_history(serial()).empty());
}

}  // namespace
}  // namespace qv
