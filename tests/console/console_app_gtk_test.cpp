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
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

const std::string IN = "[2026.01.01 00:00:00]> ";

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

class ConsoleAppTest : public ::testing::Test {
protected:
    test::ConsoleEnv env;
    VirtualClock clock;
    SimBus bus{clock};
    std::unique_ptr<Application> app;
    ConsoleFeature* feature = nullptr;

    void start()
    {
        AppOptions options;
        app = std::make_unique<Application>(bus, clock, options, Settings(env.home.file(".quorvelix")));
        app->build_window();
        test::pump_events();
        feature = app->features.find<ConsoleFeature>();
        ASSERT_NE(feature, nullptr);
    }
    bool run_until(int state, int max_turns = 80)
    {
        for (int i = 0; i < max_turns && app->session.session_state != state; ++i)
            app->turn();
        return app->session.session_state == state;
    }
    void TearDown() override
    {
        app.reset();
        test::pump_events();
    }
};

TEST_F(ConsoleAppTest, ControlSOpensTheConsoleWithTheUnitTextSinceTheStart)
{
    bus.plug_kind(SimKind::Wide);
    start();
    ASSERT_TRUE(run_until(RUNNING));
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
    ASSERT_TRUE(run_until(RUNNING));
    press_key(app->window.main_window, GDK_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    ASSERT_TRUE(feature->console.is_open());
    bus.unit().send_text("last words\n");
    for (int i = 0; i < 5; ++i)
        app->turn();
    bus.unplug();
    ASSERT_TRUE(run_until(SEARCHING));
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

TEST_F(ConsoleAppTest, ChosenFolderIsWatchedSavedAndShownAsAutoflash)
{
    start();
    AutoFlash* watch = app->features.find<AutoFlash>();
    ASSERT_NE(watch, nullptr);
    test::TempDir folder;
    choose_watched_folder(*watch, app->settings, [this](const std::string& t) { app->set_mode(t); },
                          [&] { return std::optional<std::string>(folder.path()); });
    EXPECT_TRUE(watch->watching());
    EXPECT_EQ(watch->watched_folder, folder.path());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(app->window.mode_label)), "AUTOFLASH");
    Settings saved(app->settings.path);
    ASSERT_TRUE(saved.load_settings());
    EXPECT_EQ(saved.last_folder, folder.path());

    // A later "Cancel" keeps the folder watched.
    choose_watched_folder(*watch, app->settings, [this](const std::string& t) { app->set_mode(t); },
                          [] { return std::optional<std::string>(); });
    EXPECT_EQ(watch->watched_folder, folder.path());
}

}  // namespace
}  // namespace qv
