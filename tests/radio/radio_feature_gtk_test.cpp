// The radio windows registered in the running program: found in the
// registry, polled by the main loop, closed with the other tool windows and
// when the programmer goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/application_gtk.h"
#include "radio/radio_windows_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim/sim_remote.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

class RadioFeatureTest : public ::testing::Test, protected test::ProgramRig {
protected:
    // The program may look for its settings: a HOME of the test's own.
    test::TempDir home;
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    SimRadio radio{bus.unit()};
    SimRemoteReceiver receiver{bus.unit()};
    RadioWindows* radio_windows = nullptr;

    void SetUp() override
    {
        ASSERT_FALSE(home.path().empty());
        setenv("HOME", home.path().c_str(), 1);
        radio.devices = {{1, 2, "REMOTE"}, {3, 0, "TAG"}};
        bus.plug_kind(SimKind::Wide);
        start_program();
        radio_windows = app->features.find<RadioWindows>();
        ASSERT_NE(radio_windows, nullptr);
        radio_windows->module_window.screen = [] { return ScreenMinima{1280, 944}; };
        ASSERT_TRUE(run_until(SessionRunning));
    }
    void TearDown() override
    {
        stop_program();
        setenv("HOME", saved_home.c_str(), 1);
    }
};

TEST_F(RadioFeatureTest, PolledAndClosedWithTheToolWindows)
{
    RadioModuleWindow& w = radio_windows->module_window;
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    const size_t asked = radio.texts.size();
    for (int i = 0; i < 16; ++i)
        app->turn();
    const std::vector<std::string> polled(radio.texts.begin() + static_cast<long>(asked),
                                          radio.texts.end());
    EXPECT_EQ(std::count(polled.begin(), polled.end(), "02"), 2);
    EXPECT_EQ(std::count(polled.begin(), polled.end(), "15"), 2);

    app->close_tool_windows();
    EXPECT_EQ(w.radio_window, nullptr);
    EXPECT_FALSE(w.module.present());

    RemoteMonitorWindow& m = radio_windows->monitor_window;
    m.open();
    ASSERT_NE(m.monitor_window, nullptr);
    const size_t requests = receiver.modes.size();
    for (int i = 0; i < 8; ++i)
        app->turn();
    EXPECT_EQ(receiver.modes.size() - requests, 2u) << "every fourth turn";
    app->close_tool_windows();
    EXPECT_EQ(m.monitor_window, nullptr);
}

// The radio module window is fixed in size on a large enough screen unless
// the program was started maximised; maximising the main window by hand
// does not change that.
TEST_F(RadioFeatureTest, SizeRuleReadsTheStartOptionNotTheMainWindowsState)
{
    struct Case {
        bool start_maximized;
        bool maximized_by_hand;
        bool fixed;
    };
    const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start_maximized) + std::to_string(c.maximized_by_hand));
        app.reset();
        test::pump_events();
        AppOptions options;
        options.start_maximized = c.start_maximized;
        app = std::make_unique<Application>(bus, clock, options);
        app->build_window();
        radio_windows = app->features.find<RadioWindows>();
        ASSERT_NE(radio_windows, nullptr);
        radio_windows->module_window.screen = [] { return ScreenMinima{1280, 944}; };
        ASSERT_TRUE(run_until(SessionRunning));
        GtkWidget* main_window = app->window.main_window;
        if (c.maximized_by_hand) {
            // Without a window manager the state is taken over directly
            // while the window is not on screen.
            gtk_widget_hide(main_window);
            gtk_window_maximize(GTK_WINDOW(main_window));
            gtk_widget_show(main_window);
            test::pump_events();
            ASSERT_TRUE(gdk_window_get_state(gtk_widget_get_window(main_window)) &
                        GDK_WINDOW_STATE_MAXIMIZED);
        }
        RadioModuleWindow& w = radio_windows->module_window;
        w.open();
        ASSERT_NE(w.radio_window, nullptr);
        EXPECT_EQ(!gtk_window_get_resizable(GTK_WINDOW(w.radio_window)), c.fixed);
        w.close();
    }
}

TEST_F(RadioFeatureTest, UnpluggedProgrammerClosesBothWindows)
{
    radio_windows->monitor_window.open();
    ASSERT_TRUE(radio_windows->monitor_window.is_open());
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching, 20));
    EXPECT_FALSE(radio_windows->monitor_window.is_open());
    EXPECT_EQ(radio_windows->monitor_window.monitor_window, nullptr);
    bus.replug();
    ASSERT_TRUE(run_until(SessionRunning));
    radio_windows->module_window.open();
    ASSERT_TRUE(radio_windows->module_window.is_open());
    bus.unplug();
    ASSERT_TRUE(run_until(SessionSearching, 20));
    EXPECT_FALSE(radio_windows->module_window.module.present());
    EXPECT_EQ(radio_windows->module_window.radio_window, nullptr);
}

}  // namespace
}  // namespace qv
