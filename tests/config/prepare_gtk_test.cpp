// "Prepare configuration..." in the running program under Xvfb: the dialog,
// the pages built for the chosen firmware without a unit, the menu and the
// tools panel around them, and the unit that replaces them.
#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/config_feature_gtk.h"
#include "config/firmware_versions.h"
#include "config/prepared_firmware.h"
#include "config/settings_pages_gtk.h"
#include "firmware/can_level_groups.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "qv_version.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/tools_panel_gtk.h"

namespace qv {
namespace {

using F = ConfigField;
using Memory = std::array<uint8_t, SimUnit::MEMORY_SIZE>;

// The shown window of the prepare dialog.
GtkWidget* prepare_dialog()
{
    // Matches the window title against the prepare title in the current language; it returns
    // nullptr while the dialog is not shown, which lets the callbacks below wait for it.
    for (GtkWidget* top : test::visible_toplevels()) {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(top));
        if (title && std::string(title) == ui_text(TXT_PREPARE_TITLE))
            return top;
    }
    return nullptr;
}

// The dialog's version entry (inside the combo with entry) and its variant
// combo.
GtkWidget* version_entry(GtkWidget* dialog)
{
    // Takes the first GtkEntry among the dialog's widgets, which is the version combo's entry as
    // long as no other entry comes before it.
    for (GtkWidget* w : test::all_widgets(dialog))
        if (GTK_IS_ENTRY(w))
            return w;
    return nullptr;
}

GtkWidget* variant_combo(GtkWidget* dialog)
{
    // The has-entry test tells the variant combo apart from the version combo, which is also a
    // GtkComboBox.
    for (GtkWidget* w : test::all_widgets(dialog))
        if (GTK_IS_COMBO_BOX(w) && !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w)))
            return w;
    return nullptr;
}

std::vector<std::string> message_texts(Application& app)
{
    // No message window gives an empty list, so shows() is then false.
    return app.dialogs.message_window ? test::label_texts(app.dialogs.message_window)
                                      : std::vector<std::string>{};
}

bool shows(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Answers the next ".cfg" chooser with `path`: a save chooser gets its
// folder and name, an open chooser the file.
void choose_file_later(const std::string& path, bool save)
{
    // Registered before the chooser opens; each call returns false until the chooser holds what is
    // wanted, so a folder or file set in one call is checked again in a later call before the
    // dialog is accepted.
    test::repeat_until("choose " + path, [path, save] {
        for (GtkWidget* top : test::visible_toplevels()) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(top))
                continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(top);
            if (save) {
                // The folder is everything before the last '/', e.g. "a/b/prepared.cfg" gives
                // "a/b" and the name "prepared.cfg".
                const std::string folder = path.substr(0, path.rfind('/'));
                gchar* current = gtk_file_chooser_get_current_folder(chooser);
                // The current folder may be null, hence the check before comparing.
                const bool there = current && folder == current;
                g_free(current);
                if (!there) {
                    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                    return false;
                }
                // The name is set only after the folder is confirmed, so accepting saves into that
                // folder.
                gtk_file_chooser_set_current_name(chooser,
                                                  path.substr(path.rfind('/') + 1).c_str());
            } else {
                gchar* chosen = gtk_file_chooser_get_filename(chooser);
                // Checked the same way as the folder: the chooser must report path as its chosen
                // file before it is accepted.
                const bool ready = chosen && path == chosen;
                g_free(chosen);
                if (!ready) {
                    gtk_file_chooser_set_filename(chooser, path.c_str());
                    return false;
                }
            }
            // Answers the chooser with ACCEPT, as if its confirm button were pressed; returning
            // true stops the repeats.
            gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
            return true;
        }
        // No chooser is shown yet, so the callback tries again later.
        return false;
    });
}

// A level of no variant group, with the extension bytes 0x210 and 0x217.
constexpr int64_t LEVEL = 600;

// An installer's edits through the pages' widgets.
void edit(SettingsPages& p)
{
    const auto choose = [&p](F field, int position) {
        // ASSERT_NE inside the lambda returns only from the lambda, so a missing combo is reported
        // and only that choice is skipped while the other edits go on.
        ASSERT_NE(p.combo(field), nullptr) << field_info(field).key;
        gtk_combo_box_set_active(GTK_COMBO_BOX(p.combo(field)), position);
    };
    choose(F::OperatingMode, 2);
    choose(F::HazardLightsMode, 5);
    choose(F::CanBusControl, 9);
    choose(F::Siren, 2);
    choose(F::Immobiliser, 6);
    choose(F::WejDod, 3);
    choose(F::SmsPowerSupplyStatus, 2);
    choose(F::SupplyVoltage, SUPPLY_OTHER);
    gtk_entry_set_text(GTK_ENTRY(p.voltage_field), "12.7");
    // Index 1 is the second radio of each pair.
    gtk_button_clicked(GTK_BUTTON(p.radios(F::Prealarm3x)[1]));
    gtk_button_clicked(GTK_BUTTON(p.radios(F::AutorizePa)[1]));
    gtk_entry_set_text(GTK_ENTRY(p.can_level_field), std::to_string(LEVEL).c_str());
    // 201 is the value the second test finds at byte 0x20E of the unit's memory after saving.
    gtk_entry_set_text(GTK_ENTRY(p.ignore_code_field), "201");
}

// Each test builds its own program on a simulated bus and clock; the three feature pointers are
// found by start() and belong to the program, so they are valid only while app lives.
class PrepareTest : public ::testing::Test {
protected:
    test::TempDir dir;
    VirtualClock clock;
    // A bus exists from construction, so tests that never call new_unit can still start the
    // program with no unit plugged.
    std::unique_ptr<SimBus> bus = std::make_unique<SimBus>(clock);
    std::unique_ptr<Application> app;
    SettingsPages* pages = nullptr;
    ToolsPanel* panel = nullptr;
    ConfigFeature* feature = nullptr;

    void SetUp() override
    {
        // Where the file chooser keeps its recent files.
        const char* home = g_getenv("HOME");
        ASSERT_NE(home, nullptr);
        // Uses mode 0700; a folder that already exists is not an error.
        g_mkdir_with_parents((std::string(home) + "/.local/share").c_str(), 0700);
    }
    // Runs even when a test body stops at a failed ASSERT, so the program is closed in that case
    // too.
    void TearDown() override { test::close_program(app); }
    // A 4.30 unit of variant A with the factory configuration, not plugged.
    void new_unit()
    {
        // Replaces the bus, so it must come before start(), which builds the program on whatever
        // bus is current.
        bus = std::make_unique<SimBus>(clock);
        bus->unit().set_firmware_version(0x041E);
        bus->unit().variant = 1;
        sim_seed_config(bus->unit());
    }
    void start()
    {
        // All three features must exist for the test to go on; the window is shown and turned once
        // before any test checks it.
        app = test::make_program(*bus, clock);
        pages = app->features.find<SettingsPages>();
        panel = app->features.find<ToolsPanel>();
        feature = app->features.find<ConfigFeature>();
        ASSERT_NE(pages, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(feature, nullptr);
        gtk_widget_show_all(app->window.main_window);
        app->turn();
    }
    bool run_until(SessionState state) { return test::turn_until(*app, state); }
    GtkWidget* item(TextId m) { return app->window.menu_item(m); }
    bool sensitive(TextId m) { return gtk_widget_is_sensitive(item(m)); }
    GtkWidget* panel_button(TextId text)
    {
        // nullptr when no tools panel is built, as before anything is prepared or after the unit
        // leaves.
        return panel->tools_panel ? test::find_button(panel->tools_panel, ui_text(text)) : nullptr;
    }
    // The Tools menu's "Prepare configuration...", answered with `version`
    // and variant `letter` (0 leaves the dialog's choice).
    void prepare(const std::string& version, char letter = 0)
    {
        // The callback is set before the menu item is activated, because the activation brings up
        // the dialog that this answers: it types the version, picks variant index 1 for 'B' and 0
        // for any other letter, then presses OK.
        test::repeat_until("the prepare dialog", [version, letter] {
            GtkWidget* dialog = prepare_dialog();
            if (!dialog)
                return false;
            gtk_entry_set_text(GTK_ENTRY(version_entry(dialog)), version.c_str());
            if (letter)
                gtk_combo_box_set_active(GTK_COMBO_BOX(variant_combo(dialog)),
                                         letter == 'B' ? 1 : 0);
            gtk_button_clicked(GTK_BUTTON(test::find_button(dialog, "OK")));
            return true;
        });
        gtk_menu_item_activate(GTK_MENU_ITEM(item(TXT_PREPARE_CONFIGURATION)));
        // Lets the events from the answered dialog be handled before the caller checks the result.
        test::pump_events();
    }
    std::string title() { return gtk_window_get_title(GTK_WINDOW(app->window.main_window)); }
    std::string plain_title()
    {
        // The main title filled in with the version numbers, which is what the title reads with
        // nothing prepared.
        return format_text(TXT_MAIN_TITLE, {VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH});
    }
    // The Save button of the tools panel, then its message closed.
    void click_save()
    {
        GtkWidget* save = panel_button(TXT_SAVE);
        ASSERT_NE(save, nullptr);
        gtk_button_clicked(GTK_BUTTON(save));
        // Saving must show the saved message; closing it keeps it out of later checks.
        EXPECT_TRUE(shows(message_texts(*app), ui_text(TXT_CONFIG_SAVED)));
        app->dialogs.destroy_message_window();
    }
};

// Walks the program through four stages: no unit, prepared pages, a unit that arrives, and a unit
// that leaves. At each stage it checks the menu, the panel, the title and the save mark.
TEST_F(PrepareTest, MenuAndPanelFollowPreparedPagesAndIdentification)
{
    new_unit();
    start();
    // No unit is plugged, so the file items are off and only Prepare is on.
    ASSERT_EQ(app->loop.session.session_state, SessionSearching);
    EXPECT_TRUE(sensitive(TXT_PREPARE_CONFIGURATION));
    EXPECT_FALSE(sensitive(TXT_LOAD_CONFIG_FROM_FILE));
    EXPECT_FALSE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_EQ(title(), plain_title());

    prepare("4.30", 'B');
    ASSERT_TRUE(pages->without_unit());
    EXPECT_EQ(pages->firmware_version(), 0x041Eu);
    EXPECT_EQ(feature->prepared_facts().firmware_variant, 'B');
    // Preparing "4.30" sets the pages' firmware to 0x041E, while the program's own facts keep
    // version 0 and no unit is identified.
    EXPECT_EQ(app->facts.firmware_version, 0u) << "no unit is believed to be there";
    EXPECT_FALSE(app->session.unit_identified());
    EXPECT_EQ(title(), plain_title() + " - " + format_text(TXT_PREPARED_TITLE_NOTE, {"4.30 B"}));
    EXPECT_EQ(app->dialogs.message_window, nullptr) << "the defaults came in silently";

    // The file items work on the prepared pages; what needs the unit does not.
    EXPECT_TRUE(sensitive(TXT_LOAD_CONFIG_FROM_FILE));
    EXPECT_TRUE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_TRUE(sensitive(TXT_PREPARE_CONFIGURATION));
    // Items that need the unit stay insensitive, and Change PIN is hidden as well.
    for (TextId m : {TXT_MENU_CHANGE_FIRMWARE, TXT_FIRMWARE_UPDATE_FROM_FILE, TXT_DEVICE_RESET,
                     TXT_CHANGE_PIN})
        EXPECT_FALSE(sensitive(m)) << ui_text(m);
    EXPECT_FALSE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)));

    ASSERT_TRUE(panel->without_unit);
    // Panel buttons that need the unit are built but insensitive; the save mark follows the
    // panel's Save button.
    for (TextId t : {TXT_SIGNAL_MONITOR, TXT_EVENT_MEMORY, TXT_LOAD, TXT_DIAGNOSTICS, TXT_SAVE,
                     TXT_ADDITIONAL_MODULES}) {
        ASSERT_NE(panel_button(t), nullptr) << ui_text(t);
        EXPECT_FALSE(gtk_widget_is_sensitive(panel_button(t))) << ui_text(t);
    }
    EXPECT_EQ(app->save_mark.save_button(), panel->save_button);
    GtkWidget* defaults = panel_button(TXT_DEFAULT_SETTINGS);
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(gtk_widget_is_sensitive(defaults));
    // Setting OperatingMode to 5 marks unsaved changes; Default settings then puts it back to
    // position 3 and clears the mark.
    gtk_combo_box_set_active(GTK_COMBO_BOX(pages->combo(F::OperatingMode)), 5);
    EXPECT_TRUE(app->save_mark.marked());
    gtk_button_clicked(GTK_BUTTON(defaults));
    EXPECT_TRUE(shows(message_texts(*app), ui_text(TXT_DEFAULTS_LOADED)));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::OperatingMode))), 3);
    EXPECT_FALSE(app->save_mark.marked());
    app->dialogs.destroy_message_window();

    // Once a unit runs, prepared mode ends: Prepare is off, the pages and panel serve the unit,
    // and the title loses its note.
    bus->plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_FALSE(sensitive(TXT_PREPARE_CONFIGURATION));
    EXPECT_TRUE(sensitive(TXT_LOAD_CONFIG_FROM_FILE));
    EXPECT_TRUE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_TRUE(sensitive(TXT_DEVICE_RESET));
    EXPECT_FALSE(pages->without_unit());
    EXPECT_FALSE(panel->without_unit);
    ASSERT_NE(panel_button(TXT_SAVE), nullptr);
    EXPECT_TRUE(gtk_widget_is_sensitive(panel_button(TXT_SAVE)));
    EXPECT_TRUE(gtk_widget_is_sensitive(panel_button(TXT_SIGNAL_MONITOR)));
    EXPECT_EQ(title(), plain_title());

    // When the unit leaves, the pages and panel are removed and the file items are off again.
    bus->unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    EXPECT_TRUE(sensitive(TXT_PREPARE_CONFIGURATION));
    EXPECT_FALSE(sensitive(TXT_LOAD_CONFIG_FROM_FILE));
    EXPECT_FALSE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_EQ(pages->settings_notebook, nullptr);
    EXPECT_EQ(panel->tools_panel, nullptr);
}

// Prepared offline for 4.30 and saved as ".cfg"; then a 4.30 unit is
// identified, the file loaded and saved to it: its memory holds what the
// same edits made with the unit present leave there.
TEST_F(PrepareTest, APreparedFileWritesWhatTheSameEditsWithTheUnitWrite)
{
    ASSERT_NE(can_level_group_letter(LEVEL), 'B');
    const std::string file = dir.file("prepared.cfg");

    // With the unit present.
    new_unit();
    // First run: the same edits saved straight to a plugged unit give the reference memory,
    // direct.
    bus->plug_kind(SimKind::Wide);
    start();
    ASSERT_TRUE(run_until(SessionRunning));
    edit(*pages);
    click_save();
    const Memory direct = bus->unit().memory;
    // The program is closed so that the second run starts from a fresh program and, through
    // new_unit, from fresh factory memory.
    test::close_program(app);

    // Prepared without a unit, saved to a file through the menu.
    new_unit();
    // Another configuration than the factory's, in fields nobody edits too.
    bus->unit().memory[0x202] = 0x02;
    bus->unit().memory[0x205] = 0x01;
    bus->unit().memory[0x20C] = 0x03;
    bus->unit().memory[0x3DE] = 0x01;
    start();
    prepare("4.30", 'A');
    ASSERT_TRUE(pages->without_unit());
    edit(*pages);
    EXPECT_TRUE(app->save_mark.marked());
    // Set before the menu item, so the save chooser that the item opens is answered with file.
    choose_file_later(file, true);
    gtk_menu_item_activate(GTK_MENU_ITEM(item(TXT_SAVE_CONFIG_TO_FILE)));
    EXPECT_TRUE(shows(message_texts(*app), format_text(TXT_CONFIG_SAVED_TO_FILE, {file})));
    app->dialogs.destroy_message_window();
    ASSERT_TRUE(test::file_exists(file));

    // The unit arrives with its own configuration, which the pages show.
    const Memory before = bus->unit().memory;
    bus->plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_FALSE(pages->without_unit());
    EXPECT_EQ(bus->unit().memory, before) << "the prepared edits went nowhere";
    // The pages show the unit's own values, e.g. grey wire 2 from the byte set above, and not the
    // prepared edits.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::GreyWireActiveSignal))), 2);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::OperatingMode))), 3);

    choose_file_later(file, false);
    gtk_menu_item_activate(GTK_MENU_ITEM(item(TXT_LOAD_CONFIG_FROM_FILE)));
    EXPECT_TRUE(shows(message_texts(*app), ui_text(TXT_CONFIG_LOADED)));
    app->dialogs.destroy_message_window();
    // Loading the file only fills the pages; this save writes them to the unit.
    click_save();

    // Matching direct means the file also carried the factory values for fields nobody edited:
    // 0x202, set to 0x02 above, is back to 0, and the edits show as 2 at 0x200 and 201 at 0x20E.
    EXPECT_EQ(bus->unit().memory, direct);
    EXPECT_EQ(direct[0x200], 2);
    EXPECT_EQ(direct[0x20E], 201);
    EXPECT_EQ(direct[0x202], 0) << "the factory's grey wire";
}

// Types each bad text into one showing of the dialog and records the message each one brings, then
// ends with an accepted "3.50".
TEST_F(PrepareTest, RefusedVersionsKeepTheDialogOpen)
{
    struct Case {
        const char* text;
        std::string message;
    };
    // The unknown-version message names the typed text and the oldest and newest known versions.
    const auto unknown = [](const char* version) {
        return format_text(TXT_PREPARE_VERSION_UNKNOWN,
                           {version, firmware_version_text(FW_OLDEST_KNOWN),
                            firmware_version_text(FW_NEWEST_KNOWN)});
    };
    // Texts that cannot be read as a version, including empty and three-part ones, get a different
    // message from readable versions outside the known range; "9999" is reported as "99.99".
    const std::vector<Case> cases = {
        {"abc", format_text(TXT_PREPARE_VERSION_UNREADABLE, {"abc"})},
        {"", format_text(TXT_PREPARE_VERSION_UNREADABLE, {""})},
        {"4.3.0", format_text(TXT_PREPARE_VERSION_UNREADABLE, {"4.3.0"})},
        {"4.31", unknown("4.31")},
        {"0.50", unknown("0.50")},
        {"9999", unknown("99.99")},
    };
    start();
    // Lives outside the callback, so each call continues where the previous call stopped.
    struct Progress {
        size_t next = 0;       // the case to type
        bool waiting = false;  // its message is due
        std::vector<std::string> seen;
    } progress;
    test::repeat_until("the refused versions", [&] {
        GtkWidget* dialog = prepare_dialog();
        if (!dialog)
            return false;
        // While a message is awaited nothing is typed; the case advances only after its message
        // has been read and closed.
        if (progress.waiting) {
            if (!app->dialogs.message_window)
                return false;
            // The message's text among the window's labels (spacers, its button).
            std::string shown;
            for (const std::string& t : test::label_texts(app->dialogs.message_window))
                if (shown.empty() && !t.empty() && t != "OK")
                    shown = t;
            progress.seen.push_back(shown);
            app->dialogs.destroy_message_window();
            progress.waiting = false;
            ++progress.next;
            return false;
        }
        // After the last case, the accepted "3.50" is typed, and returning true ends the repeats.
        const std::string text =
            progress.next < cases.size() ? cases[progress.next].text : std::string("3.50");
        gtk_entry_set_text(GTK_ENTRY(version_entry(dialog)), text.c_str());
        gtk_button_clicked(GTK_BUTTON(test::find_button(dialog, "OK")));
        if (progress.next < cases.size()) {
            progress.waiting = true;
            return false;
        }
        return true;
    });
    // A single activation: every refusal and the final acceptance happen within this one showing
    // of the dialog.
    gtk_menu_item_activate(GTK_MENU_ITEM(item(TXT_PREPARE_CONFIGURATION)));
    test::pump_events();

    ASSERT_EQ(progress.seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(progress.seen[i], cases[i].message) << "\"" << cases[i].text << "\"";
    // After every refusal the dialog was still there to take the next text.
    EXPECT_TRUE(pages->without_unit());
    EXPECT_EQ(pages->firmware_version(), 0x0332u);  // 3.50
    // The accepted version closed the dialog.
    EXPECT_EQ(prepare_dialog(), nullptr);
}

TEST_F(PrepareTest, CancelPreparesNothing)
{
    start();
    // Set before the activation, so the dialog's Cancel button is pressed once the dialog shows.
    test::click_later(ui_text(TXT_CANCEL));
    gtk_menu_item_activate(GTK_MENU_ITEM(item(TXT_PREPARE_CONFIGURATION)));
    test::pump_events();
    EXPECT_EQ(pages->settings_notebook, nullptr);
    EXPECT_EQ(panel->tools_panel, nullptr);
    EXPECT_FALSE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_EQ(title(), plain_title());
}

// Prepares three versions in turn in one program, each one replacing the pages built before it.
TEST_F(PrepareTest, PagesHaveTheRowsOfThePreparedFirmware)
{
    struct Case {
        const char* version;
        int pages;
        int power_window_options;
        bool white_red_row;
        bool ignore_code_on_page_1;
    };
    // For each version: the page count, the number of power-window choices, whether the WejDod row
    // has a caption, and whether the ignore-code field sits on page 1.
    const Case cases[] = {
        {"3.50", 1, 2, false, true},
        {"4.20", 2, 8, false, false},
        {"4.30", 2, 8, true, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        prepare(c.version);
        ASSERT_NE(pages->settings_notebook, nullptr);
        EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(pages->settings_notebook)), c.pages);
        EXPECT_EQ(pages->page2 != nullptr, c.pages == 2);
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(pages->combo(F::PowerWindows)));
        EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), c.power_window_options);
        EXPECT_EQ(pages->caption(F::WejDod) != nullptr, c.white_red_row);
        ASSERT_NE(pages->ignore_code_field, nullptr);
        // gtk_widget_is_ancestor returns a gboolean, so it is compared with TRUE to get a bool.
        EXPECT_EQ(gtk_widget_is_ancestor(pages->ignore_code_field, pages->page1) == TRUE,
                  c.ignore_code_on_page_1);
        // One notebook and one panel, whatever was prepared before.
        int notebooks = 0;
        // Counting the notebooks in the content box shows that earlier pages were removed, not
        // stacked.
        for (GtkWidget* w : test::all_widgets(app->window.content_box))
            notebooks += GTK_IS_NOTEBOOK(w);
        EXPECT_EQ(notebooks, 1);
        EXPECT_TRUE(panel->without_unit);
    }
}

// A unit that never answers keeps the session identifying; the prepared pages and their unsaved
// edit must outlast that and come back once it is unplugged.
TEST_F(PrepareTest, AProgrammerWhoseUnitNeverAnsweredLeavesThePreparedPages)
{
    new_unit();
    bus->unit().silent = true;
    start();
    prepare("4.30");
    gtk_combo_box_set_active(GTK_COMBO_BOX(pages->combo(F::Siren)), 1);
    ASSERT_TRUE(app->save_mark.marked());

    bus->plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionIdentifying));
    for (int i = 0; i < 5; ++i)
        app->turn();
    // Save is insensitive and, pressed anyway, writes nothing.
    const size_t frames = bus->unit().received.size();
    EXPECT_EQ(pages->write_configuration(), WriteResult::WriteError);
    // The Save tool is run anyway; the checks below show that no MEMORY_WRITE_EXT frame, and
    // indeed no frame at all, reached the unit.
    EXPECT_TRUE(app->features.run_tool_button(TXT_SAVE));
    for (const SimFrame& f : bus->unit().received)
        EXPECT_NE(f.command, cmd::MEMORY_WRITE_EXT);
    EXPECT_EQ(bus->unit().received.size(), frames);
    // Loading from the unit fails as well, so the pages keep the prepared edit.
    EXPECT_FALSE(pages->load_configuration(LoadFromUnit));

    // After unplugging, the prepared pages, the panel, the save mark and the title note all come
    // back, with the Siren edit kept.
    bus->unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    app->turn();
    EXPECT_TRUE(pages->without_unit());
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(pages->combo(F::Siren))), 1);
    EXPECT_NE(panel->tools_panel, nullptr);
    EXPECT_EQ(app->save_mark.save_button(), panel->save_button);
    EXPECT_TRUE(app->save_mark.marked());
    EXPECT_TRUE(sensitive(TXT_SAVE_CONFIG_TO_FILE));
    EXPECT_NE(title(), plain_title());
}

}  // namespace
}  // namespace qv
