// Escape closes every tool window, pressed on the real window as the
// keyboard sends it; another key leaves the window open.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "console/console_feature_gtk.h"
#include "i18n/text_ids.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/test_windows_gtk.h"
#include "modules/vev_ivador_window_gtk.h"
#include "net/net_feature_gtk.h"
#include "radio/radio_loop.h"
#include "radio/radio_windows_gtk.h"
#include "safety/compare_window_gtk.h"
#include "safety/history_window_gtk.h"
#include "sim/sim_onewire.h"
#include "sim/sim_vev_ivador.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/diagnostics_window_gtk.h"
#include "tools/event_memory_window_gtk.h"
#include "tools/service_pin_dialog_gtk.h"
#include "tools/signal_monitor_window_gtk.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

// Presses `key` on `window` as the keyboard sends it (the key's release
// goes to whatever window has the focus then), and lets the handlers it
// started finish.
void press(GtkWidget* window, guint key)
{
    // Asks the default keymap for a hardware keycode that produces the keyval, so the event looks
    // like one from the keyboard; if the keymap has no entry, the keycode stays 0 and only the
    // keyval is sent.
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    guint16 keycode = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), key, &keys, &n) && n > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    // g_free accepts the null that a failed lookup leaves in keys, so this runs on both paths.
    g_free(keys);
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops the event's reference to its GdkWindow, so the event takes its own
    // reference here and the widget's window survives the free.
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    ev->key.keyval = key;
    ev->key.hardware_keycode = keycode;
    ev->key.send_event = TRUE;
    // gtk_main_do_event hands the press straight to the widget that owns the window; no release is
    // sent from here.
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    // Closing may finish in queued handlers, so pumping here lets them run before the caller looks
    // at the window pointer again.
    test::pump_events();
}

// The feature's object that the program keeps, or a failed test.
template <class T>
T& kept(Application& app)
{
    // The type name in the failure message shows which feature lookup failed.
    T* found = app.features.find<T>();
    EXPECT_NE(found, nullptr) << typeid(T).name();
    return *found;
}

// A tool window: how the user opens it, and the window while it is open
// (nullptr once it is closed).
struct ToolWindowCase {
    // Appears in each failure message, and in the test's name once its characters other than
    // letters and digits are turned into underscores.
    const char* name;
    std::function<void(Application&)> open;
    // Called again after each key, so it must return the feature's current pointer; a closed
    // window shows up as nullptr.
    std::function<GtkWidget*(Application&)> window;
};

// Each row becomes one instance of OnlyEscapeClosesIt, opened the way its entry says.
const std::vector<ToolWindowCase> TOOL_WINDOWS = {
    {"diagnostics", [](Application& a) { a.features.run_tool_button(TXT_DIAGNOSTICS); },
     [](Application& a) { return kept<DiagnosticsWindow>(a).diagnostics_window; }},
    {"signal monitor", [](Application& a) { a.features.run_tool_button(TXT_SIGNAL_MONITOR); },
     [](Application& a) { return kept<SignalMonitorWindow>(a).signal_monitor_window; }},
    {"event memory", [](Application& a) { a.features.run_tool_button(TXT_EVENT_MEMORY); },
     [](Application& a) { return kept<EventMemoryWindow>(a).event_memory_window; }},
    {"additional modules",
     [](Application& a) { a.features.run_tool_button(TXT_ADDITIONAL_MODULES); },
     [](Application& a) { return kept<AdditionalModulesWindow>(a).modules_window; }},
    {"compare", [](Application& a) { a.features.run_menu_action(TXT_MENU_COMPARE_CONFIG); },
     [](Application& a) { return kept<CompareWindow>(a).compare_window; }},
    {"unit history", [](Application& a) { a.features.run_menu_action(TXT_MENU_UNIT_HISTORY); },
     [](Application& a) { return kept<HistoryWindow>(a).history_window; }},
    {"console", [](Application& a) { a.features.run_menu_action(TXT_CONSOLE); },
     [](Application& a) { return kept<ConsoleFeature>(a).console.console_window; }},
    {"message sound settings",
     [](Application& a) {
         // The sound settings window is reached from the console, so the console is opened first
         // and only then is its sound settings key handled.
         ConsoleFeature& f = kept<ConsoleFeature>(a);
         f.console.open_console();
         f.console.sound_settings_key();
     },
     [](Application& a) { return kept<ConsoleFeature>(a).sound_window.window; }},
    {"service PIN", [](Application& a) { a.features.run_menu_action(TXT_CHANGE_PIN); },
     [](Application& a) { return kept<PinDialog>(a).pin_dialog; }},
    {"VEV-IVADOR", [](Application& a) { kept<VevIvadorWindow>(a).open_vev_ivador_window(); },
     [](Application& a) { return kept<VevIvadorWindow>(a).vev_ivador_window; }},
    {"module test window",
     [](Application& a) { kept<TestWindows>(a).open_test_window(0, 0, "A74F5256494B10C9"); },
     [](Application& a) { return kept<TestWindows>(a).slots[0].window; }},
    {"remote access", [](Application& a) { a.features.run_menu_action(TXT_ENABLE_REMOTE_ACCESS); },
     [](Application& a) { return kept<NetServices>(a).remote.remote_window; }},
};

// Each case runs the whole program through test::ProgramRig, with a simulated VEV-IVADOR and
// one-wire bus on the rig's unit.
class EscapeClosesToolWindow : public ::testing::TestWithParam<ToolWindowCase>,
                               protected test::ProgramRig {
protected:
    // Base classes are built before these members, so the rig's bus already exists when they
    // attach to its unit.
    SimVevIvador vev_ivador{bus.unit()};
    SimOnewireBus onewire{bus.unit()};
    // Read at construction, before SetUp switches to language 0, and put back in TearDown.
    int saved_language = lang_index();

    void SetUp() override
    {
        set_language(0);
        // An accessory module and the cable loom on the unit's bus.
        onewire.devices = {{0xA1, 0, 0, 0, 0, 0, 0, 1}, CABLE_LOOM_ID};
        // The unit is plugged before start_running, so the program finds it when it starts.
        bus.plug_kind(SimKind::Wide);
        // A failed start ends the case here, before the body tries to open windows on a program
        // that is not running.
        ASSERT_TRUE(start_running());
    }
    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }
};

TEST_P(EscapeClosesToolWindow, OnlyEscapeClosesIt)
{
    const ToolWindowCase& c = GetParam();
    c.open(*app);
    // Opening may finish in queued handlers, so events are pumped before the window pointer is
    // read.
    test::pump_events();
    GtkWidget* window = c.window(*app);
    ASSERT_NE(window, nullptr) << c.name << " did not open";
    ASSERT_TRUE(gtk_widget_get_visible(window)) << c.name;

    press(window, GDK_x);
    // ASSERT rather than EXPECT: if another key closed or replaced the window, the Escape step
    // below would test nothing.
    ASSERT_EQ(c.window(*app), window) << c.name << " closed on another key";
    EXPECT_TRUE(gtk_widget_get_visible(window)) << c.name;

    press(window, GDK_Escape);
    // Escape must leave the feature's pointer cleared, not just hide the window.
    EXPECT_EQ(c.window(*app), nullptr) << c.name << " stayed open after Escape";
    EXPECT_TRUE(gtk_widget_get_visible(app->window.main_window))
        << "the main window is back after " << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryToolWindow, EscapeClosesToolWindow, ::testing::ValuesIn(TOOL_WINDOWS),
                         [](const ::testing::TestParamInfo<ToolWindowCase>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so "signal monitor" becomes signal_monitor and "VEV-IVADOR"
                             // becomes VEV_IVADOR.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The radio module's windows, over the simulated radio module.
class EscapeClosesRadioWindow : public ::testing::Test, protected test::RadioLoop<GtkEventPump> {
protected:
    // These are built in declaration order from the base loop's events, clock and link, and
    // RadioWindows needs dialogs and busy, so they are declared before it.
    Dialogs dialogs{events, clock};
    BusyCursor busy{clock, events};
    RadioWindows radio_windows{link, clock, events, dialogs, busy};
    // Aliases of the two windows that radio_windows owns; they stay valid as long as the fixture
    // lives.
    RadioModuleWindow& module_window = radio_windows.module_window;
    RemoteMonitorWindow& monitor_window = radio_windows.monitor_window;

    void SetUp() override
    {
        set_language(0);
        // Put in the shared state before plug_and_identify, so it is there when the windows open.
        radio_windows.shared.radio_onewire_id = {0x1D, 1, 2, 3, 4, 5, 6, 0x9A};
        // A fixed screen size of 1280 by 944 keeps the module window's sizing independent of the
        // display the test runs on.
        module_window.screen = [] { return ScreenMinima{1280, 944}; };
        ASSERT_TRUE(plug_and_identify());
    }
    void TearDown() override
    {
        // Both windows and the message window are closed, and events are pumped, so their handlers
        // finish before the fixture's members are destroyed.
        monitor_window.close();
        module_window.close();
        dialogs.destroy_message_window();
        test::pump_events();
        set_language(saved_language);
    }
};

TEST_F(EscapeClosesRadioWindow, RadioModuleWindowAndRadioMonitor)
{
    module_window.open();
    ASSERT_NE(module_window.radio_window, nullptr);
    press(module_window.radio_window, GDK_x);
    EXPECT_TRUE(module_window.is_open()) << "closed on another key";
    press(module_window.radio_window, GDK_Escape);
    // is_open and the cleared pointer together show that Escape closed the window, not just hid
    // it.
    EXPECT_FALSE(module_window.is_open());
    EXPECT_EQ(module_window.radio_window, nullptr);

    monitor_window.open();
    ASSERT_NE(monitor_window.monitor_window, nullptr);
    press(monitor_window.monitor_window, GDK_x);
    EXPECT_TRUE(monitor_window.is_open()) << "closed on another key";
    press(monitor_window.monitor_window, GDK_Escape);
    EXPECT_FALSE(monitor_window.is_open());
    EXPECT_EQ(monitor_window.monitor_window, nullptr);
}

}  // namespace
}  // namespace qv
