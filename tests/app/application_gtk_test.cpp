// The real main window against the simulated unit, turn by turn.
#include <gtest/gtest.h>

#include <string>

#include "app/application_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/ui_text.h"
#include "link/hid_hidapi.h"
#include "qv_version.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/tools_panel_gtk.h"

#include <gdk/gdkkeysyms.h>
#include <unistd.h>

namespace qv {
namespace {

// The fixture gets bus, app, options, start_program, stop_program and run_until from ProgramRig.
// TearDown calls stop_program, so a test that leaves early through a failed ASSERT still ends the
// program it started. Tests that already stopped it inside a loop have it called again here.
class ApplicationTest : public ::testing::Test, protected test::ProgramRig {
protected:
    // Copies the label's text into a std::string so EXPECT_EQ compares contents. The widget must
    // be a GtkLabel.
    std::string label(GtkWidget* l) { return gtk_label_get_text(GTK_LABEL(l)); }
    void TearDown() override { stop_program(); }
};

TEST_F(ApplicationTest, ShowsTheIdentifiedUnit)
{
    bus.unit().serial = 1234;
    bus.plug_kind(SimKind::Wide);
    start_program();
    // Before run_until, the first turn already shows the waiting text while the unit is not yet
    // identified.
    app->turn();
    EXPECT_EQ(label(app->window.status_label), ui_text(TXT_PLEASE_WAIT));
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_EQ(label(app->window.status_label), "RU612 firmware 0430");
    // The serial set on the simulated unit above shows up at the end of this line.
    EXPECT_EQ(label(app->window.serial_label), "Device serial number 220000001234");
    EXPECT_EQ(label(app->window.hardware_label),
              std::string("(") + ui_text(TXT_HW_ORVIK_GPS_ALARM) + ")  ");
    // The scrolled content's size request is fixed once the unit is running, and the window itself
    // cannot be resized.
    gint w = 0, h = 0;
    gtk_widget_get_size_request(app->window.scrolled, &w, &h);
    EXPECT_EQ(w, 1010);
    EXPECT_EQ(h, 705);
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(app->window.main_window)));
}

TEST_F(ApplicationTest, ShowsTheFirmwareVariantBesideTheFirmwareVersion)
{
    struct Case {
        uint16_t firmware;
        uint8_t variant;    // as the unit answers: 1 A, 2 B, 0 none
        const char* shown;  // "" for no variant line
    };
    // Variants 1 and 2 are only shown for the firmware asked for them. Variant 0, and the firmware
    // not asked, both leave the line empty and hidden.
    const Case cases[] = {
        {0x041E, 1, "Firmware variant: A"},
        {0x041E, 2, "Firmware variant: B"},
        {0x041E, 0, ""},
        {0x041D, 2, ""},  // firmware that is not asked for its variant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("variant ") + std::to_string(c.variant) + ", firmware " +
                     std::to_string(c.firmware));
        bus.unit().set_firmware_version(c.firmware);
        bus.unit().variant = c.variant;
        bus.plug_kind(SimKind::Wide);
        start_program();
        ASSERT_TRUE(run_until(SessionRunning));
        EXPECT_EQ(label(app->window.variant_label), c.shown);
        // Visibility follows whether the expected text is non-empty.
        EXPECT_EQ(static_cast<bool>(gtk_widget_get_visible(app->window.variant_label)),
                  *c.shown != 0);
        // In the identification line, beside the firmware version.
        EXPECT_EQ(gtk_widget_get_parent(app->window.variant_label),
                  gtk_widget_get_parent(app->window.status_label));
        // The unit goes: the line forgets its variant.
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching));
        EXPECT_FALSE(gtk_widget_get_visible(app->window.variant_label));
        EXPECT_EQ(label(app->window.variant_label), "");
        // Each case stops the program, so the next case starts a fresh one with its own firmware
        // and variant.
        stop_program();
    }
}

TEST_F(ApplicationTest, MaximisedWindowGivesTheContentItsSizeToo)
{
    // Starting maximised must not change the size request checked in ShowsTheIdentifiedUnit.
    options.start_maximized = true;
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    gint w = 0, h = 0;
    gtk_widget_get_size_request(app->window.scrolled, &w, &h);
    EXPECT_EQ(w, 1010);
    EXPECT_EQ(h, 705) << "restored from maximised, the content keeps its size";
}

// The Tools menu item whose label reads `text`.
GtkWidget* tools_menu_item(Application& app, const std::string& text)
{
    // Walks every widget under the Tools submenu and returns the first menu item whose child label
    // matches the text exactly. It returns nullptr if none does, which callers either assert
    // against or count as not sensitive.
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(app.window.menu(TXT_TOOLS)));
    for (GtkWidget* w : test::all_widgets(menu))
        if (GTK_IS_MENU_ITEM(w) && gtk_bin_get_child(GTK_BIN(w)) &&
            GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(w))) &&
            text == gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w)))))
            return w;
    return nullptr;
}

// What the user does in the .cfg choosers and the message: save under a
// name, OK the message, then cancel the load chooser.
struct FileSteps {
    // The folder the choosers are steered to. It is the test's temporary directory.
    std::string folder;
    // Steps: 0 is the save chooser and 1 the saved message, after which the timer waits at 2 until
    // the test body sets 3. Then 3 is the load chooser, 4 the loaded message and 5 done.
    int step = 0;
    // Counts the 5 ms timer calls. 2000 calls are about ten seconds before the timer gives up.
    int ticks = 0;
    bool saved_message = false;
    bool loaded_message = false;
};

TEST_F(ApplicationTest, SaveToFileThenLoadFromFileRunWithoutGtkWarnings)
{
    test::TempDir dir;
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    gtk_widget_show_all(app->window.main_window);
    test::pump_events();
    GtkWidget* save = tools_menu_item(*app, ui_text(TXT_SAVE_CONFIG_TO_FILE));
    GtkWidget* load = tools_menu_item(*app, ui_text(TXT_LOAD_CONFIG_FROM_FILE));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(load, nullptr);

    FileSteps steps;
    steps.folder = dir.path();
    // The timer plays the user. Returning TRUE keeps it running for another tick, and FALSE
    // removes it, which happens only at the tick limit or after the loaded message is closed.
    g_timeout_add(
        5,
        +[](gpointer d) -> gboolean {
            auto* st = static_cast<FileSteps*>(d);
            if (++st->ticks > 2000)  // ten seconds: give up, the test fails
                return FALSE;
            for (GtkWidget* top : test::visible_toplevels()) {
                if (st->step == 0 && GTK_IS_FILE_CHOOSER_DIALOG(top)) {
                    GtkFileChooser* chooser = GTK_FILE_CHOOSER(top);
                    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
                    const bool there = folder && st->folder == folder;
                    g_free(folder);
                    // The folder is set and only checked again on a later tick, so the name is
                    // given and the chooser accepted only once the chooser reports the temporary
                    // folder.
                    if (!there) {
                        gtk_file_chooser_set_current_folder(chooser, st->folder.c_str());
                        return TRUE;
                    }
                    // Only "garage" is typed, yet the message is expected to name garage.cfg. The
                    // test therefore checks that the program adds the extension.
                    gtk_file_chooser_set_current_name(chooser, "garage");
                    gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
                    st->step = 1;
                    return TRUE;
                }
                // Any visible toplevel with an OK button is taken as the message. Whether it
                // carried the saved text is recorded before it is closed.
                if (st->step == 1) {
                    if (GtkWidget* ok = test::find_button(top, "OK")) {
                        const auto texts = test::label_texts(top);
                        const std::string saved =
                            format_text(TXT_CONFIG_SAVED_TO_FILE, {st->folder + "/garage.cfg"});
                        st->saved_message =
                            std::find(texts.begin(), texts.end(), saved) != texts.end();
                        gtk_button_clicked(GTK_BUTTON(ok));
                        // At step 2 no branch matches, so the timer idles until the test body
                        // moves it to step 3.
                        st->step = 2;
                        return TRUE;
                    }
                }
                if (st->step == 3 && GTK_IS_FILE_CHOOSER_DIALOG(top)) {
                    GtkFileChooser* chooser = GTK_FILE_CHOOSER(top);
                    const std::string file = st->folder + "/garage.cfg";
                    gchar* chosen = gtk_file_chooser_get_filename(chooser);
                    const bool ready = chosen && file == chosen;
                    g_free(chosen);
                    // Like the save chooser, the filename is set and then confirmed on a later
                    // tick before accepting.
                    if (!ready) {
                        gtk_file_chooser_set_filename(chooser, file.c_str());
                        return TRUE;
                    }
                    gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
                    st->step = 4;
                    return TRUE;
                }
                if (st->step == 4) {
                    if (GtkWidget* ok = test::find_button(top, "OK")) {
                        const auto texts = test::label_texts(top);
                        st->loaded_message = std::find(texts.begin(), texts.end(),
                                                       ui_text(TXT_CONFIG_LOADED)) != texts.end();
                        gtk_button_clicked(GTK_BUTTON(ok));
                        st->step = 5;
                        // The last step removes the timer.
                        return FALSE;
                    }
                }
            }
            // No window matched the current step yet, so the timer tries again on the next tick.
            return TRUE;
        },
        &steps);
    gtk_menu_item_activate(GTK_MENU_ITEM(save));
    // If the timer gave up at its tick limit, the step never reaches 2 and the wait fails.
    ASSERT_TRUE(test::wait_until("the file saved", [&steps] { return steps.step >= 2; }));
    ASSERT_EQ(steps.step, 2);
    EXPECT_TRUE(steps.saved_message);
    // Moving the step to 3 here, before activating Load, lets the timer act on the load chooser.
    steps.step = 3;
    gtk_menu_item_activate(GTK_MENU_ITEM(load));
    EXPECT_TRUE(test::wait_until("the file loaded", [&steps] { return steps.step >= 5; }));
    EXPECT_EQ(steps.step, 5);
    EXPECT_TRUE(steps.loaded_message);
    // A few more turns run after the load before checking that the saved file is still in the
    // temporary folder.
    for (int i = 0; i < 20; ++i)
        app->turn();
    EXPECT_TRUE(test::file_exists(dir.file("garage.cfg")));
}

TEST_F(ApplicationTest, ItemsThatNeedAUnitAreInsensitiveWithoutOne)
{
    start_program();
    app->turn();
    // With no unit plugged in, the first turn leaves the session searching.
    ASSERT_EQ(app->loop.session.session_state, SessionSearching);
    const TextId needs_unit[] = {TXT_MENU_CHANGE_FIRMWARE, TXT_FIRMWARE_UPDATE_FROM_FILE,
                                 TXT_DEVICE_RESET,         TXT_LOAD_CONFIG_FROM_FILE,
                                 TXT_SAVE_CONFIG_TO_FILE,  TXT_MENU_RESTORE_BACKUP};
    // An item that cannot be found counts as not sensitive.
    const auto sensitive = [&](TextId text) {
        GtkWidget* item = tools_menu_item(*app, ui_text(text));
        return item && gtk_widget_is_sensitive(item);
    };
    for (TextId text : needs_unit)
        EXPECT_FALSE(sensitive(text)) << ui_text(text);
    // The startup update check needs no unit, so it stays usable throughout.
    EXPECT_TRUE(sensitive(TXT_CHECK_UPDATES_AT_STARTUP));

    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    for (TextId text : needs_unit)
        EXPECT_TRUE(sensitive(text)) << ui_text(text);

    // Unplugging must make every unit item insensitive again, not only the first time.
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    for (TextId text : needs_unit)
        EXPECT_FALSE(sensitive(text)) << ui_text(text);
}

TEST_F(ApplicationTest, ProgrammerWithoutPermissionNamesTheUdevRule)
{
    // Opening the programmer is refused, so the session stays searching and the status line names
    // the udev rule instead of the plain searching text.
    bus.deny_open = true;
    bus.plug_kind(SimKind::Wide);
    start_program();
    for (int i = 0; i < 5; ++i)
        app->turn();
    EXPECT_EQ(app->loop.session.session_state, SessionSearching);
    const std::string status = label(app->window.status_label);
    EXPECT_EQ(status, format_text(TXT_PROGRAMMER_NO_PERMISSION, {UDEV_RULE_PATH}));
    EXPECT_NE(status.find("/lib/udev/rules.d/60-quorvelix.rules"), std::string::npos);

    // With the rule in place the programmer opens and the unit is found.
    bus.deny_open = false;
    ASSERT_TRUE(run_until(SessionRunning));
    // Unplugged: plain searching again.
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    // One more turn lets the status line go back from the permission text to plain searching.
    app->turn();
    EXPECT_EQ(label(app->window.status_label), ui_text(TXT_SEARCHING));
}

TEST_F(ApplicationTest, PinItemFollowsFirmwareAndConnection)
{
    struct Case {
        uint16_t firmware;
        bool visible;
    };
    // The two firmware numbers are adjacent, so the cases sit on either side of where the PIN item
    // starts to show.
    for (Case c : {Case{0x0411, false}, Case{0x0412, true}}) {
        bus.unit().set_firmware_version(c.firmware);
        bus.plug_kind(SimKind::Wide);
        start_program();
        EXPECT_FALSE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)))
            << "hidden at start";
        ASSERT_TRUE(run_until(SessionRunning));
        EXPECT_EQ(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)), c.visible)
            << std::hex << c.firmware;
        // After an unplug, the item is hidden and the identification labels are cleared whatever
        // the firmware was.
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching));
        app->turn();
        EXPECT_FALSE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)));
        EXPECT_EQ(label(app->window.status_label), ui_text(TXT_SEARCHING));
        EXPECT_EQ(label(app->window.serial_label), "");
        EXPECT_EQ(label(app->window.hardware_label), "");
        stop_program();
    }
}

TEST_F(ApplicationTest, ShowMessageTwiceLeavesOneWindowWithTheSecondText)
{
    start_program();
    // The second message replaces the first. Afterwards no visible window may still carry "first",
    // and exactly one may carry "second".
    app->dialogs.show_message("first");
    app->dialogs.show_message("second");
    test::pump_events();
    int message_windows = 0;
    for (GtkWidget* top : test::visible_toplevels()) {
        auto texts = test::label_texts(top);
        bool has_first = std::find(texts.begin(), texts.end(), "first") != texts.end();
        bool has_second = std::find(texts.begin(), texts.end(), "second") != texts.end();
        EXPECT_FALSE(has_first);
        message_windows += has_second;
    }
    EXPECT_EQ(message_windows, 1);
    // Closing the message with OK also clears the dialogs' pointer to it.
    gtk_button_clicked(GTK_BUTTON(test::find_button(app->dialogs.message_window, "OK")));
    EXPECT_EQ(app->dialogs.message_window, nullptr);
}

TEST_F(ApplicationTest, RefusedUnitShowsTheFirmwareDialogAndTryAgainSearches)
{
    // This hardware version gets the unit refused during identification, which leaves the session
    // in the identifying state after one turn.
    bus.unit().hardware_version = 5;
    bus.plug_kind(SimKind::Wide);
    start_program();
    app->turn();
    ASSERT_EQ(app->loop.session.session_state, SessionIdentifying);
    std::string shown;
    // The callback searches the dialog's labels for the refused unit's line before Try again is
    // clicked. That line also ends the turn loop below.
    test::click_later(ui_text(TXT_TRY_AGAIN), [&](GtkWidget* top) {  // "Try again"
        for (const std::string& t : test::label_texts(top))
            if (t.find("6-5") != std::string::npos)
                shown = t;
    });
    // Identification blocks in the dialog until the click.
    for (int i = 0; i < 10 && shown.empty(); ++i)
        app->turn();
    EXPECT_NE(shown.find("0612-0430/6-5"), std::string::npos) << shown;
    EXPECT_FALSE(app->link.is_open());
    // The next turn tears the connection down and searches again, which
    // finds the programmer still plugged in.
    uint64_t opens = bus.opens;
    app->turn();
    EXPECT_EQ(bus.opens, opens + 1);
    EXPECT_EQ(label(app->window.status_label), ui_text(TXT_PLEASE_WAIT));
}

TEST_F(ApplicationTest, DeviceResetSendsTheResetCommandOnlyWithAProgrammer)
{
    start_program();
    // With no programmer, device_reset shows no message at all.
    app->device_reset();
    EXPECT_EQ(app->dialogs.message_window, nullptr) << "nothing without a programmer";
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    app->device_reset();
    ASSERT_NE(app->dialogs.message_window, nullptr);
    auto texts = test::label_texts(app->dialogs.message_window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reset OK"), texts.end());
    // Besides the "Reset OK" message, the last command the simulated unit received must be the
    // reset.
    EXPECT_EQ(bus.unit().received.back().command, 0xFA);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ApplicationTest, ToolsMenuHasItsItemsInOrder)
{
    start_program();
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(app->window.menu(TXT_TOOLS)));
    std::vector<std::string> items;
    // Each child is read as a bin holding a label, so the comparison covers item labels in their
    // order.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next)
        items.push_back(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(c->data)))));
    g_list_free(children);
    std::vector<std::string> expected;
    for (TextId t :
         {TXT_MENU_CHANGE_FIRMWARE, TXT_FIRMWARE_UPDATE_FROM_FILE, TXT_DEVICE_RESET,
          TXT_CHECK_UPDATES_AT_STARTUP, TXT_RADIO_FIRMWARE_UPDATE, TXT_RADIO_FIRMWARE_UPDATE_OTA,
          TXT_PREPARE_CONFIGURATION, TXT_LOAD_CONFIG_FROM_FILE, TXT_SAVE_CONFIG_TO_FILE,
          TXT_MENU_COMPARE_CONFIG, TXT_CHANGE_PIN, TXT_ENABLE_REMOTE_ACCESS, TXT_MENU_UNIT_HISTORY,
          TXT_MENU_RESTORE_BACKUP, TXT_CONSOLE})
        expected.push_back(ui_text(t));
    EXPECT_EQ(items, expected);
}

// The notice line keeps one notice per source and is hidden without one.
TEST_F(ApplicationTest, NoticeLineShowsEachSourceOnceAndHidesWhenEmpty)
{
    start_program();
    GtkWidget* line = app->window.notice_label;
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(line));
    // The third call uses the same source as the first, so it replaces that notice and does not
    // add a second one.
    app->set_notice(UPDATE_NOTICE, ui_text(TXT_CANNOT_FIND_UPDATE_SERVER));
    app->set_notice("other", "second");
    app->set_notice(UPDATE_NOTICE, ui_text(TXT_CANNOT_FIND_UPDATE_SERVER));  // replaces, not adds
    EXPECT_TRUE(gtk_widget_get_visible(line));
    // "second" comes first although the update notice was set earlier, so the line's order is not
    // the order of the calls.
    EXPECT_EQ(label(line), std::string("second\n") + ui_text(TXT_CANNOT_FIND_UPDATE_SERVER));
    // An empty text removes that source's notice. When no source has one left, the line is hidden.
    app->set_notice(UPDATE_NOTICE, "");
    EXPECT_EQ(label(line), "second");
    app->set_notice("other", "");
    EXPECT_FALSE(gtk_widget_get_visible(line));
}

TEST_F(ApplicationTest, TitleCarriesTheVersionOfTheBuild)
{
    start_program();
    // The title joins a fixed prefix with the build's version text. The next check ties that text
    // to the three version numbers.
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(app->window.main_window)),
                 (std::string("RU612 programmer v.") + VERSION_TEXT).c_str());
    // project(VERSION) has three numbers, as the title's format wants.
    EXPECT_EQ(std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." +
                  std::to_string(VERSION_PATCH),
              VERSION_TEXT);
}

// The item is a check item: its mark shows the setting, choosing it
// switches the setting once and saves it.
TEST_F(ApplicationTest, UpdateCheckItemCarriesTheSettingAsItsMark)
{
    // mkdtemp replaces the Xs in place, which is why the path is a writable array. The settings
    // file lives inside that directory and is removed at the end.
    char dir[] = "/tmp/qv-app-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/.quorvelix";
    Settings first(path);
    first.update_check = false;  // no check runs when the item is chosen below
    start_program(std::move(first));
    GtkWidget* item = app->window.menu_item(TXT_CHECK_UPDATES_AT_STARTUP);
    ASSERT_TRUE(item && GTK_IS_CHECK_MENU_ITEM(item));
    EXPECT_EQ(label(child_label(item)), ui_text(TXT_CHECK_UPDATES_AT_STARTUP));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    Settings saved(path);
    int checks = 0;  // in place of the network's check
    // This replaces the network check with a counter. It returns an empty string and never
    // contacts a server.
    app->features.set_update_check([&checks] {
        ++checks;
        return std::string();
    });
    // The first activation switches the setting on and the second switches it off. Each time, the
    // item's mark, its unchanged label and the file re-read through a second Settings object must
    // all agree.
    for (const bool on : {true, false}) {
        gtk_menu_item_activate(GTK_MENU_ITEM(item));  // as a click does
        EXPECT_EQ(app->settings.update_check, on);
        EXPECT_EQ(static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))), on);
        EXPECT_EQ(label(child_label(item)), ui_text(TXT_CHECK_UPDATES_AT_STARTUP));
        ASSERT_TRUE(saved.load_settings());
        EXPECT_EQ(saved.update_check, on);
    }
    EXPECT_EQ(checks, 1) << "switching the check on runs it once, switching it off not";
    // Cleanup removes the settings file first, so rmdir finds the directory empty.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(ApplicationTest, KeyHandlersTakeOnlyTheirKeys)
{
    start_program();
    int consoles = 0, folders = 0;
    // In place of the console's and the watched folder's own actions.
    app->features.add_key({20, KeyChord{'s', KEY_MASK_CONTROL}, [&] { ++consoles; }});
    app->features.add_key(
        {10, KeyChord{'f', KEY_MASK_CONTROL | KEY_MASK_MOD1}, [&] { ++folders; }});
    // The lambda builds a key press by hand and emits it on the main window. It returns whether a
    // handler claimed it.
    auto press = [&](guint key, guint state) {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        // The event takes its own reference on the window. gdk_event_free drops that reference
        // along with the event.
        ev->key.window = GDK_WINDOW(g_object_ref(app->window.main_window->window));
        ev->key.keyval = key;
        ev->key.state = state;
        gboolean handled = FALSE;
        g_signal_emit_by_name(app->window.main_window, "key_press_event", ev, &handled);
        gdk_event_free(ev);
        return handled;
    };
    EXPECT_TRUE(press(GDK_s, GDK_CONTROL_MASK));
    // An upper-case F with Control+Alt still reaches the handler added for 'f', which the folder
    // count below confirms.
    EXPECT_TRUE(press(GDK_F, GDK_CONTROL_MASK | GDK_MOD1_MASK));
    // A plain f with no modifiers must be taken by neither handler, so both counts stay at one.
    press(GDK_f, 0);
    EXPECT_EQ(consoles, 1);
    EXPECT_EQ(folders, 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ApplicationTest, IdentifiedUnitGetsPagesAndPanelAndTheirSaveWritesTheUnit)
{
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    SettingsPages* pages = app->features.find<SettingsPages>();
    ToolsPanel* panel = app->features.find<ToolsPanel>();
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(pages->settings_notebook, nullptr);
    ASSERT_NE(panel->tools_panel, nullptr);
    // Pages first, then the panel, below the menu bar and the header.
    GList* children = gtk_container_get_children(GTK_CONTAINER(app->window.content_box));
    std::vector<GtkWidget*> order;
    for (GList* c = children; c; c = c->next)
        order.push_back(GTK_WIDGET(c->data));
    g_list_free(children);
    // The content box holds exactly four children. The two before the pages sit above them, and
    // the pages come before the panel.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[2], pages->settings_notebook);
    EXPECT_EQ(order[3], panel->tools_panel);
    // The silent first load showed nothing.
    EXPECT_EQ(app->dialogs.message_window, nullptr);

    // Entering a value in the ignore-code field and pressing the panel's Save must write it into
    // the simulated unit's memory and show the saved message.
    gtk_entry_set_text(GTK_ENTRY(pages->ignore_code_field), "5");
    GtkWidget* save = test::find_button(panel->tools_panel, ui_text(TXT_SAVE));
    ASSERT_NE(save, nullptr);
    gtk_button_clicked(GTK_BUTTON(save));
    EXPECT_EQ(bus.unit().memory[0x20E], 5);
    ASSERT_NE(app->dialogs.message_window, nullptr);
    auto texts = test::label_texts(app->dialogs.message_window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), ui_text(TXT_CONFIG_SAVED)), texts.end());

    // Unplugging takes the pages and the panel away.
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    EXPECT_EQ(pages->settings_notebook, nullptr);
    EXPECT_EQ(panel->tools_panel, nullptr);
    EXPECT_EQ(app->save_mark.save_button(), nullptr);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ApplicationTest, BootloaderDialogOffersItsThreeButtonsAndProgramLeadsToFlashing)
{
    bus.plug_kind(SimKind::Bootloader);
    start_program();
    int flashes = 0;
    // In place of the firmware feature's own "Program".
    app->features.add_dialog_choice(
        {ShellDialog::Bootloader, 10, TXT_PROGRAM, 180, [&] { ++flashes; }});
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    // Before Program is clicked, the callback records the dialog's texts and its button labels in
    // the order they appear in the window.
    test::click_later(ui_text(TXT_PROGRAM), [&](GtkWidget* window) {  // "Program"
        texts = test::label_texts(window);
        for (GtkWidget* w : test::all_widgets(window))
            if (GTK_IS_BUTTON(w))
                buttons.push_back(gtk_button_get_label(GTK_BUTTON(w)));
    });
    // One turn finds the bootloader, shows the dialog and, through the click, runs the Program
    // choice once.
    app->turn();
    EXPECT_EQ(flashes, 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), ui_text(TXT_NOT_PROGRAMMED)), texts.end());
    EXPECT_EQ(buttons,
              (std::vector<std::string>{ui_text(TXT_PROGRAM), ui_text(TXT_ENABLE_REMOTE_ACCESS),
                                        ui_text(TXT_EXIT_PROGRAM)}));
    EXPECT_FALSE(app->link.is_open()) << "the flashing opens the bootloader itself";
    EXPECT_EQ(app->dialogs.message_window, nullptr);
}

TEST_F(ApplicationTest, DeleteEventRunsTheExitHandlerWithStatusZero)
{
    // The threadsafe style runs the death test in a fresh run of the test binary. That run repeats
    // the setup above before emitting the delete event.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    // Closing the main window must end the whole process with status 0, not just return from the
    // handler.
    EXPECT_EXIT(
        {
            GdkEvent* ev = gdk_event_new(GDK_DELETE);
            gboolean handled = FALSE;
            g_signal_emit_by_name(app->window.main_window, "delete-event", ev, &handled);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
