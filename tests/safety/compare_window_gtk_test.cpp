// The compare window in the real program under Xvfb against the simulated
// unit: opened from the Tools menu, a file or the defaults beside the
// unit, the count, the load into the pages with their marks, bad files,
// rows an old firmware does not have, and the closing with the other tool
// windows.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"
#include "safety/compare_window_gtk.h"
#include "safety/history_window_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "ui/file_helpers.h"

namespace qv {
namespace {

using F = ConfigField;

// One row of the window's list as it stands in the model.
struct ShownRow {
    std::string number, caption, unit, other;
    int weight = 0;
    std::string background, foreground;  // empty: none
};

// Copies every row of the window's list, in model order, into ShownRow values. A null store gives
// an empty vector. Each string that gtk_tree_model_get hands out is a new allocation, so it is
// copied into the row and then freed. A null column value becomes "", which is how "no background"
// and "no foreground" show in the tests.
std::vector<ShownRow> shown_rows(GtkListStore* store)
{
    std::vector<ShownRow> out;
    if (!store)
        return out;
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    GtkTreeIter it;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
        gchar *number = nullptr, *caption = nullptr, *unit = nullptr, *other = nullptr;
        gchar *background = nullptr, *foreground = nullptr;
        ShownRow r;
        // The column ids are the compare window's own, and the list ends with -1 as
        // gtk_tree_model_get requires. The weight goes straight into the row's int field.
        gtk_tree_model_get(model, &it, CompareNumber, &number, CompareCaption, &caption,
                           CompareUnit, &unit, CompareOther, &other, CompareWeight, &r.weight,
                           CompareBackground, &background, CompareForeground, &foreground, -1);
        // Pairs each fetched C string with the field it fills, so copying and freeing are written
        // once for all six columns; g_free accepts a null pointer.
        for (auto [from, to] : {std::pair{number, &r.number},
                                {caption, &r.caption},
                                {unit, &r.unit},
                                {other, &r.other},
                                {background, &r.background},
                                {foreground, &r.foreground}}) {
            *to = from ? from : "";
            g_free(from);
        }
        out.push_back(r);
    }
    return out;
}

using test::painted_red;

// Runs the whole program under the program rig. pages and compare are looked up after start() and
// belong to the application, so the fixture only keeps raw pointers to them.
class CompareWindowTest : public ::testing::Test, protected test::ProgramRig {
protected:
    test::TempDir dir;
    SettingsPages* pages = nullptr;
    CompareWindow* compare = nullptr;

    // Points XDG_DATA_HOME into the test's temporary directory, so whatever the program keeps
    // under its data folder stays inside this test. TearDown stops the program before unsetting
    // it.
    void SetUp() override { setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1); }
    void TearDown() override
    {
        stop_program();
        unsetenv("XDG_DATA_HOME");
    }
    // Seeds the simulated unit, sets its firmware and plugs a Wide unit before the program starts,
    // so the first session sees that unit. The window is shown and events are pumped only once the
    // session runs, so widget sensitivity is up to date for the tests.
    void start(uint16_t firmware)
    {
        set_language(0);
        sim_seed_config(bus.unit());
        bus.unit().set_firmware_version(firmware);
        bus.plug_kind(SimKind::Wide);
        start_program();
        pages = app->features.find<SettingsPages>();
        compare = app->features.find<CompareWindow>();
        ASSERT_NE(pages, nullptr);
        ASSERT_NE(compare, nullptr);
        // Checked before run_until: until a session is running, the Compare menu item stays
        // disabled.
        EXPECT_FALSE(gtk_widget_get_sensitive(menu_item())) << "no unit yet";
        ASSERT_TRUE(run_until(SessionRunning));
        gtk_widget_show_all(app->window.main_window);
        test::pump_events();
    }
    GtkWidget* menu_item() { return app->window.menu_item(TXT_MENU_COMPARE_CONFIG); }
    // The Tools menu's item, as the user chooses it.
    void open_from_menu()
    {
        ASSERT_NE(menu_item(), nullptr);
        ASSERT_TRUE(gtk_widget_get_sensitive(menu_item()));
        // Activating the item runs the same handler a user's click would. pump_events lets it
        // finish before is_open is checked.
        gtk_menu_item_activate(GTK_MENU_ITEM(menu_item()));
        test::pump_events();
        ASSERT_TRUE(compare->is_open());
    }
    // The unit's own file, as "Save configuration to file" writes it, with
    // `extra` lines after it.
    std::string file_with(const std::string& extra, const std::string& name = "car.cfg")
    {
        const std::string path = dir.file(name);
        // Writes what the pages hold, just as the menu command does. That leaves a message window,
        // which is destroyed so that later message checks only see new messages. The file is then
        // read back and rewritten with extra appended. In the first test an appended siren=1 shows
        // as a difference, so the later line for a key is the one that counts.
        EXPECT_TRUE(pages->save_configuration_file_to(path));
        app->dialogs.destroy_message_window();
        std::string text;
        EXPECT_EQ(read_regular_file(path, CONFIG_FILE_MAX, text), FileResult::Ok);
        EXPECT_EQ(write_whole_file(path, text + extra), FileResult::Ok);
        return path;
    }
    void choose(const std::string& path)
    {
        // Replaces the window's file-chooser hook with one that returns path, so clicking the file
        // button compares without opening a dialog.
        compare->choose_file = [path] { return std::optional<std::string>(path); };
        gtk_button_clicked(GTK_BUTTON(compare->file_button));
        test::pump_events();
    }
    std::string count_text() { return gtk_label_get_text(GTK_LABEL(compare->count_label)); }
    std::string other_title() { return gtk_tree_view_column_get_title(compare->other_column); }
    std::vector<std::string> message() { return test::label_texts(app->dialogs.message_window); }
    bool message_shows(TextId id) { return message_shows(std::string(ui_text(id))); }
    // True when any label in the message window equals text exactly; a partial match does not
    // count.
    bool message_shows(const std::string& text)
    {
        const auto texts = message();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(CompareWindowTest, FileBesideTheUnitThenLoadedIntoThePages)
{
    start(0x041E);
    const std::string path = file_with("siren=1\r\ncanlevel=29\r\n");
    open_from_menu();
    // The Load button stays disabled until a comparison exists.
    EXPECT_FALSE(gtk_widget_get_sensitive(compare->load_button)) << "nothing compared yet";
    choose(path);

    const std::vector<ShownRow> rows = shown_rows(compare->rows);
    // 23 rows for this firmware, the same count the headless compare test expects.
    ASSERT_EQ(rows.size(), 23u);
    std::vector<std::string> bold;
    for (const ShownRow& r : rows) {
        // Bold weight marks a differing row, and only those rows get the differs background. No
        // row is grey on this firmware, and every non-bold row shows the same text on both sides.
        const bool differs = r.weight == PANGO_WEIGHT_BOLD;
        EXPECT_EQ(r.background, differs ? COMPARE_DIFFERS_BACKGROUND : "") << r.caption;
        EXPECT_EQ(r.foreground, "") << r.caption;
        if (differs) {
            bold.push_back(r.number);
        } else {
            EXPECT_EQ(r.unit, r.other) << r.caption;
        }
    }
    // Siren, and the level with the vehicle it chooses.
    EXPECT_EQ(bold, (std::vector<std::string>{"2", "3", "15"}));
    auto siren =
        std::find_if(rows.begin(), rows.end(), [](const ShownRow& r) { return r.number == "15"; });
    ASSERT_NE(siren, rows.end());
    EXPECT_EQ(siren->caption, ui_text(TXT_ROW_SIREN));
    EXPECT_EQ(siren->unit, "analogue");
    // The file's siren=1 shows as option 1's text, while the unit keeps its seeded option.
    EXPECT_EQ(siren->other, "analogue with pulsed output");
    EXPECT_EQ(count_text(), format_text(TXT_COMPARE_DIFFERENCES, {3}));
    EXPECT_EQ(other_title(), ui_text(TXT_COMPARE_FILE));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(compare->source_label)), path);
    EXPECT_TRUE(gtk_widget_get_sensitive(compare->load_button));

    // Loaded into the pages: their controls show the file, those that
    // differ from the unit are red, and the Save button is marked.
    app->dialogs.destroy_message_window();
    EXPECT_FALSE(app->save_mark.marked());
    // Snapshot of the unit's memory, so the end of the test can prove that Load changed only the
    // pages.
    const std::vector<uint8_t> memory_before(bus.unit().memory.begin(), bus.unit().memory.end());
    gtk_button_clicked(GTK_BUTTON(compare->load_button));
    test::pump_events();
    EXPECT_TRUE(message_shows(TXT_CONFIG_LOADED));
    // Active index 1 is the file's siren=1. Only controls whose value now differs from the unit
    // turn red; the operating mode, which is the same in the file, stays unmarked.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::Siren))), 1);
    EXPECT_TRUE(painted_red(gtk_bin_get_child(GTK_BIN(pages->combo(F::Siren))), GTK_RC_TEXT));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(pages->can_level_field)), "29");
    EXPECT_TRUE(painted_red(pages->can_level_field, GTK_RC_TEXT));
    EXPECT_FALSE(
        painted_red(gtk_bin_get_child(GTK_BIN(pages->combo(F::OperatingMode))), GTK_RC_TEXT));
    EXPECT_TRUE(app->save_mark.marked());
    EXPECT_TRUE(painted_red(child_label(app->save_mark.save_button()), GTK_RC_FG));
    EXPECT_TRUE(std::equal(memory_before.begin(), memory_before.end(), bus.unit().memory.begin()))
        << "nothing is written before Save";
}

// The unit was changed after the pages were loaded: the list shows the
// unit as read now, and the pages get exactly the File side of it, so a
// Save writes what the list showed.
TEST_F(CompareWindowTest, LoadIntoThePagesTakesTheFileSideTheListShows)
{
    start(0x041E);
    // The pages' mode is recorded before the unit is changed behind their back, so the test can
    // later show that the pages moved away from it.
    const int page_mode = pages->position(F::OperatingMode);
    // Another mode, set behind the pages' back.
    const uint8_t new_mode = 5;
    // Makes sure writing new_mode is a real change; otherwise the later checks would prove
    // nothing.
    ASSERT_NE(bus.unit().memory[0x200], new_mode);
    bus.unit().memory[0x200] = new_mode;
    const std::string path = dir.file("siren.cfg");
    ASSERT_EQ(write_whole_file(path, "siren=1\r\n"), FileResult::Ok);
    open_from_menu();
    choose(path);

    const std::vector<ShownRow> rows = shown_rows(compare->rows);
    auto mode_row =
        std::find_if(rows.begin(), rows.end(), [](const ShownRow& r) { return r.number == "1"; });
    ASSERT_NE(mode_row, rows.end());
    // The file has no operating mode line, so the File side takes the unit's current value. That
    // is why the row is equal and not bold, and why the count is 1, for the siren alone.
    EXPECT_EQ(mode_row->unit, mode_row->other) << "the file has no operating mode";
    EXPECT_EQ(mode_row->weight, PANGO_WEIGHT_NORMAL);
    EXPECT_EQ(count_text(), format_text(TXT_COMPARE_DIFFERENCES, {1}));

    app->dialogs.destroy_message_window();
    gtk_button_clicked(GTK_BUTTON(compare->load_button));
    test::pump_events();
    EXPECT_TRUE(message_shows(TXT_CONFIG_LOADED));
    // After Load the pages hold the unit's new mode, not the value they had before. It is not red
    // because it equals the unit.
    EXPECT_NE(pages->position(F::OperatingMode), page_mode) << "the pages' older mode stayed";
    EXPECT_FALSE(
        painted_red(gtk_bin_get_child(GTK_BIN(pages->combo(F::OperatingMode))), GTK_RC_TEXT));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::Siren))), 1);
    EXPECT_TRUE(painted_red(gtk_bin_get_child(GTK_BIN(pages->combo(F::Siren))), GTK_RC_TEXT));

    // Save writes the File side: the unit's new mode and the file's siren.
    app->dialogs.destroy_message_window();
    // Runs the Save tool button. The unit must then hold the mode set behind the pages' back and
    // the file's siren, so Save wrote exactly the File side.
    ASSERT_TRUE(app->features.run_tool_button(TXT_SAVE));
    app->dialogs.destroy_message_window();
    EXPECT_EQ(bus.unit().memory[0x200], new_mode);
    EXPECT_EQ(bus.unit().memory[0x212], 1);
}

TEST_F(CompareWindowTest, DefaultsBesideTheUnit)
{
    start(0x041E);
    // The unit leaves the factory with the defaults; one change.
    bus.unit().memory[0x200] = 5;
    open_from_menu();
    gtk_button_clicked(GTK_BUTTON(compare->defaults_button));
    test::pump_events();
    EXPECT_EQ(other_title(), ui_text(TXT_COMPARE_DEFAULTS));
    EXPECT_EQ(count_text(), format_text(TXT_COMPARE_DIFFERENCES, {1}));
    std::vector<std::string> bold;
    for (const ShownRow& r : shown_rows(compare->rows)) {
        if (r.weight == PANGO_WEIGHT_BOLD)
            bold.push_back(r.number);
    }
    // Only row 1, the operating mode, differs from the defaults.
    EXPECT_EQ(bold, std::vector<std::string>{"1"});

    // Loading the defaults marks the operating mode against the unit's 5.
    app->dialogs.destroy_message_window();
    gtk_button_clicked(GTK_BUTTON(compare->load_button));
    test::pump_events();
    EXPECT_TRUE(message_shows(TXT_DEFAULTS_LOADED));
    // Index 3 is the defaults' operating mode. It is red because it differs from the unit's 5, and
    // the Save button becomes marked.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::OperatingMode))), 3);
    EXPECT_TRUE(
        painted_red(gtk_bin_get_child(GTK_BIN(pages->combo(F::OperatingMode))), GTK_RC_TEXT));
    EXPECT_TRUE(app->save_mark.marked());
}

TEST_F(CompareWindowTest, FilesThatCannotBeComparedGiveTheirMessageAndNoList)
{
    start(0x041E);
    open_from_menu();
    const std::string good = file_with("siren=1\r\n");
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // A text file that is not a configuration. Even with its siren=9 line, it is expected to give
    // the corrupted-file message.
    test::write_bytes(dir.file("passwd.cfg"), "root:x:0:0:root:/root:/bin/bash\nsiren=9\n");
    test::write_bytes(dir.file("empty.cfg"), "");
    const Case cases[] = {
        {"no usable line", dir.file("passwd.cfg"), ui_text(TXT_FILE_CORRUPTED)},
        {"empty", dir.file("empty.cfg"), ui_text(TXT_FILE_CORRUPTED)},
        {"missing", dir.file("none.cfg"),
         file_error_text(TXT_ERROR_OPENING_FILE, dir.file("none.cfg"), ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a good comparison, so an empty list afterwards can only come from
        // the bad file.
        choose(good);
        ASSERT_FALSE(shown_rows(compare->rows).empty());
        // The good file's message is removed, so message_shows only sees the bad file's message.
        app->dialogs.destroy_message_window();
        choose(c.path);
        EXPECT_TRUE(message_shows(c.message));
        // A failed compare clears the earlier result entirely: no rows, an empty count, Load
        // disabled and no stored comparison.
        EXPECT_TRUE(shown_rows(compare->rows).empty());
        EXPECT_EQ(count_text(), "");
        EXPECT_FALSE(gtk_widget_get_sensitive(compare->load_button));
        EXPECT_FALSE(compare->comparison().has_value());
    }
}

TEST_F(CompareWindowTest, RowsTheOldFirmwareDoesNotHaveAreGreyAndNotCounted)
{
    // An older firmware, so some rows of the file exist only in newer firmware.
    start(0x0300);
    const std::string path = file_with("wej_dod=3\r\ninhibitarm=2\r\ncanbusignorecode=9\r\n");
    open_from_menu();
    choose(path);
    int grey = 0;
    // Grey rows are those with a foreground set. They must use the absent colour, never be bold
    // and carry no row number.
    for (const ShownRow& r : shown_rows(compare->rows)) {
        if (r.foreground.empty())
            continue;
        ++grey;
        EXPECT_EQ(r.foreground, COMPARE_ABSENT_FOREGROUND);
        EXPECT_EQ(r.weight, PANGO_WEIGHT_NORMAL) << r.caption;
        EXPECT_EQ(r.number, "") << r.caption;
    }
    // Seven rows are absent on this firmware. The file's lines for them (wej_dod, inhibitarm) add
    // nothing to the count.
    EXPECT_EQ(grey, 7);
    // Only the ignore code, row 12 on this firmware.
    EXPECT_EQ(count_text(), format_text(TXT_COMPARE_DIFFERENCES, {1}));
}

TEST_F(CompareWindowTest, ToolWindowsCloseWithTheConnection)
{
    start(0x041E);
    open_from_menu();
    HistoryWindow* history = app->features.find<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_UNIT_HISTORY));
    ASSERT_TRUE(history->is_open());

    // Closing the tool windows shuts both the compare and the history window.
    app->features.close_tool_windows();
    EXPECT_FALSE(compare->is_open());
    EXPECT_FALSE(history->is_open());

    // Unplugged: the loop tears down and closes both.
    open_from_menu();
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_UNIT_HISTORY));
    bus.unplug();
    // Once the unit is gone the loop returns to searching. Both windows close and the menu item is
    // disabled again.
    ASSERT_TRUE(run_until(SessionSearching));
    EXPECT_FALSE(compare->is_open());
    EXPECT_FALSE(history->is_open());
    EXPECT_FALSE(gtk_widget_get_sensitive(menu_item()));
}

}  // namespace
}  // namespace qv
