// The console and the watched folder in the running program: the keys of
// the main window, unit text from the start, close_tool_windows.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/application_gtk.h"
#include "console/console_env.h"
#include "console/console_feature_gtk.h"
#include "firmware/auto_flash_gtk.h"
#include "radio/radio_windows_gtk.h"
#include "sim/sim_radio.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

const std::string IN = "[2026.01.01 00:00:00]> ";
const std::string OUT = "[2026.01.01 00:00:00]< ";

gboolean press_key(GtkWidget* widget, guint keyval, guint state)
{
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.send_event = TRUE;
    const gboolean handled = gtk_widget_event(widget, ev);
    gdk_event_free(ev);
    return handled;
}

class ConsoleAppTest : public ::testing::Test, protected test::ProgramRig {
protected:
    test::ConsoleEnv env;
    ConsoleFeature* feature = nullptr;

    void start()
    {
        start_program(Settings(env.home.file(".quorvelix")));
        test::pump_events();
        feature = app->features.find<ConsoleFeature>();
        ASSERT_NE(feature, nullptr);
    }
    void TearDown() override { stop_program(); }
};

TEST_F(ConsoleAppTest, ControlSOpensTheConsoleWithTheUnitTextSinceTheStart)
{
    bus.plug_kind(SimKind::Wide);
    start();
    ASSERT_TRUE(run_until(SessionRunning));
    bus.unit().send_text("boot done\n");
    for (int i = 0; i < 5; ++i)
        app->turn();
    EXPECT_EQ(app->console_log.text(), IN + "boot done\r\n");
    EXPECT_FALSE(feature->console.is_open());
    EXPECT_TRUE(press_key(app->window.main_window, GDK_s, GDK_CONTROL_MASK));
    ASSERT_TRUE(feature->console.is_open());
    EXPECT_EQ(feature->console.view_text(), IN + "boot done\r\n");
    bus.unit().send_text("more\n");
    for (int i = 0; i < 5; ++i)
        app->turn();
    EXPECT_EQ(feature->console.view_text(), IN + "boot done\r\n" + IN + "more\r\n");
}

TEST_F(ConsoleAppTest, DisconnectionClosesTheConsoleAndTheLogLives)
{
    bus.plug_kind(SimKind::Wide);
    start();
    ASSERT_TRUE(run_until(SessionRunning));
    press_key(app->window.main_window, GDK_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    ASSERT_TRUE(feature->console.is_open());
    bus.unit().send_text("last words\n");
    for (int i = 0; i < 5; ++i)
        app->turn();
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching));
    app->turn();
    EXPECT_FALSE(feature->console.is_open());
    EXPECT_NE(app->console_log.text().find("last words"), std::string::npos);
}

TEST_F(ConsoleAppTest, ControlAltFAsksForTheFolderAndCancelChangesNothing)
{
    start();
    std::string title;
    test::click_later("Cancel", [&](GtkWidget* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        EXPECT_NE(test::find_button(dialog, "Open"), nullptr);
    });
    EXPECT_TRUE(press_key(app->window.main_window, GDK_F, GDK_CONTROL_MASK | GDK_MOD1_MASK));
    EXPECT_EQ(title, "Wybierz katalog");
    AutoFlash* watch = app->features.find<AutoFlash>();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->watching());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(app->window.mode_label)), "");
    // Control+F alone is not the key.
    EXPECT_FALSE(press_key(app->window.main_window, GDK_f, GDK_CONTROL_MASK) && watch->watching());
}

// Notes every folder chooser shown while it lives and cancels it, so that a
// key that should not open one fails the test instead of waiting for a user.
class ChooserWatch {
public:
    ChooserWatch() : timer_(g_timeout_add(test::WINDOW_TICK_MS, tick, this)) {}
    ~ChooserWatch() { g_source_remove(timer_); }
    bool shown = false;

private:
    static gboolean tick(gpointer self)
    {
        for (GtkWidget* w : test::visible_toplevels())
            if (GTK_IS_DIALOG(w) && gtk_window_get_title(GTK_WINDOW(w)) &&
                std::string(gtk_window_get_title(GTK_WINDOW(w))) == "Wybierz katalog") {
                static_cast<ChooserWatch*>(self)->shown = true;
                gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
            }
        return TRUE;
    }
    guint timer_;
};

// Num Lock (Mod2 on X11) and Caps Lock are states, not keys held: with
// either on, the main window's keys work as without, and Control+F never
// stands in for Control+Alt+F.
TEST_F(ConsoleAppTest, MainWindowKeysIgnoreTheLockModifiers)
{
    start();
    const guint C = GDK_CONTROL_MASK, ALT = GDK_MOD1_MASK, NUM = GDK_MOD2_MASK,
                CAPS = GDK_LOCK_MASK;
    struct Case {
        guint key, state;
        bool handled, chooser, console;
    };
    const Case cases[] = {
        {GDK_f, C | NUM, false, false, false},
        {GDK_f, C | NUM | CAPS, false, false, false},
        {GDK_F, C | CAPS, false, false, false},
        {GDK_f, C | GDK_MOD4_MASK, false, false, false},  // Alt is the one asked for
        {GDK_f, NUM, false, false, false},
        {GDK_f, C | ALT | NUM, true, true, false},
        {GDK_F, C | ALT | NUM | CAPS, true, true, false},
        {GDK_s, C | NUM, true, false, true},
        {GDK_S, C | CAPS | NUM, true, false, true},
        {GDK_s, NUM | CAPS, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " state " << c.state);
        bool handled = false;
        bool chooser = false;
        {
            ChooserWatch watch;
            handled = press_key(app->window.main_window, c.key, c.state);
            chooser = watch.shown;
        }
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(chooser, c.chooser);
        EXPECT_EQ(feature->console.is_open(), c.console);
        feature->console.close_console();
        test::pump_events();
    }
}

TEST_F(ConsoleAppTest, ChosenFolderIsWatchedSavedAndShownAsAutoflash)
{
    start();
    AutoFlash* watch = app->features.find<AutoFlash>();
    ASSERT_NE(watch, nullptr);
    test::TempDir folder;
    choose_watched_folder(
        *watch, app->settings, [this](const std::string& t) { app->set_mode(t); },
        [&] { return std::optional<std::string>(folder.path()); });
    EXPECT_TRUE(watch->watching());
    EXPECT_EQ(watch->watched_folder, folder.path());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(app->window.mode_label)), "AUTOFLASH");
    Settings saved(app->settings.path);
    ASSERT_TRUE(saved.load_settings());
    EXPECT_EQ(saved.last_folder, folder.path());

    // A later "Cancel" keeps the folder watched.
    choose_watched_folder(
        *watch, app->settings, [this](const std::string& t) { app->set_mode(t); },
        [] { return std::optional<std::string>(); });
    EXPECT_EQ(watch->watched_folder, folder.path());
}

// Radio mode: the command goes to the radio module as a text request, and
// its answer line is logged; it needs the radio module window open.
TEST_F(ConsoleAppTest, RadioModeAsksTheRadioModuleWhileItsWindowIsOpen)
{
    SimRadio radio{bus.unit()};
    bus.plug_kind(SimKind::Wide);
    start();
    ASSERT_TRUE(run_until(SessionRunning));
    RadioWindows* radio_windows = app->features.find<RadioWindows>();
    ASSERT_NE(radio_windows, nullptr);
    ConsoleWindow& console = feature->console;
    console.open_console();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console.response_check), TRUE);

    // Window closed: the request is logged, nothing reaches the module.
    size_t asked = radio.texts.size();
    gtk_entry_set_text(GTK_ENTRY(console.command_entry), "02b");
    gtk_button_clicked(GTK_BUTTON(console.send_button));
    EXPECT_EQ(radio.texts.size(), asked);
    EXPECT_EQ(app->console_log.text(), "\r\n" + OUT + "\\x02B \r\n");

    radio_windows->module_window.screen = [] { return ScreenMinima{1280, 944}; };
    radio_windows->module_window.open();
    ASSERT_TRUE(radio_windows->module_window.is_open());
    app->console_log.clear();
    asked = radio.texts.size();
    // Opening the window took time; the request is stamped when it is sent.
    const std::string sent_stamp = app->console_log.line_stamp(LogSent);
    gtk_entry_set_text(GTK_ENTRY(console.command_entry), "02B");
    gtk_button_clicked(GTK_BUTTON(console.send_button));
    ASSERT_EQ(radio.texts.size(), asked + 1);
    EXPECT_EQ(radio.texts.back(), "02");
    const std::string& log = app->console_log.text();
    const std::string request = "\r\n" + sent_stamp + "\\x02B \r\n";
    ASSERT_EQ(log.rfind(request, 0), 0u) << "[" << log << "]";
    // The answer follows as one received line.
    const std::string answer = log.substr(request.size());
    ASSERT_GT(answer.size(), LINE_STAMP_LENGTH + 2) << log;
    EXPECT_EQ(answer.substr(LINE_STAMP_LENGTH - 2, 2), "> ") << log;
    EXPECT_EQ(answer.substr(answer.size() - 2), "\r\n");
    EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1);
}

}  // namespace
}  // namespace qv
