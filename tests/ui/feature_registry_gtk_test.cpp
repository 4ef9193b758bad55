// The registry's shared places run in their fixed order whatever the order
// of registration, and the application builds its Tools menu from it.
#include "ui/feature_registry_gtk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

TEST(FeatureRegistry, ClosersRunInTheFixedOrderWhateverTheRegistration)
{
    FeatureRegistry r;
    std::vector<std::string> closed;
    r.add_tool_window_closer(ToolWindow::RadioModule, [&] { closed.push_back("radio module"); });
    r.add_tool_window_closer(ToolWindow::EventMemory, [&] { closed.push_back("event memory"); });
    r.add_tool_window_closer(ToolWindow::Message, [&] { closed.push_back("message"); });
    r.add_tool_window_closer(ToolWindow::AdditionalModules, [&] { closed.push_back("modules"); });
    r.add_tool_window_closer(ToolWindow::ModuleTests, [&] { closed.push_back("module tests"); });
    r.add_tool_window_closer(ToolWindow::Console, [&] { closed.push_back("console"); });
    r.add_tool_window_closer(ToolWindow::EventMemory, [&] { closed.push_back("event memory 2"); });
    r.close_tool_windows();
    EXPECT_EQ(closed, (std::vector<std::string>{"message", "console", "modules", "module tests",
                                                "event memory", "event memory 2", "radio module"}));
}

TEST(FeatureRegistry, PollRoutinesReachTheSinkWithTheirSlot)
{
    std::vector<PollSlot> slots;
    int polled = 0;
    FeatureRegistry r([&](PollSlot slot, std::function<bool()> active, std::function<void()> poll) {
        slots.push_back(slot);
        if (active())
            poll();
    });
    r.add_poll(
        PollSlot::Diagnostics, [] { return true; }, [&] { ++polled; });
    r.add_poll(
        PollSlot::WatchedFolder, [] { return false; }, [&] { polled += 10; });
    EXPECT_EQ(slots, (std::vector<PollSlot>{PollSlot::Diagnostics, PollSlot::WatchedFolder}));
    EXPECT_EQ(polled, 1);
}

TEST(FeatureRegistry, ActionsRunOnlyWhenRegisteredAndUnitStepsInOrder)
{
    FeatureRegistry r;
    std::vector<std::string> ran;
    EXPECT_FALSE(r.run_menu_action(MenuItem::ChangePin));
    EXPECT_FALSE(r.run_tool_button(ToolButton::Diagnostics));
    EXPECT_FALSE(r.run_shortcut(Shortcut::Console));
    EXPECT_FALSE(r.run_flow(Flow::RemoteAccess));
    EXPECT_EQ(r.run_update_check(), "");

    r.set_menu_action(
        MenuItem::ChangePin, [&] { ran.push_back("pin"); }, true);
    r.set_tool_button(ToolButton::Diagnostics, [&] { ran.push_back("diagnostics"); });
    r.set_shortcut(Shortcut::Console, [&] { ran.push_back("console"); });
    r.set_flow(Flow::RemoteAccess, [&] { ran.push_back("remote"); });
    r.set_update_check([] { return std::string("newer"); });
    r.on_unit_ready([&] { ran.push_back("ready"); });
    r.on_unit_accepted([&] { ran.push_back("pages"); });
    r.on_unit_accepted([&] { ran.push_back("panel"); });
    r.on_tear_down([&] { ran.push_back("gone"); });

    EXPECT_TRUE(r.menu_needs_unit(MenuItem::ChangePin));
    EXPECT_FALSE(r.menu_needs_unit(MenuItem::DeviceReset));
    EXPECT_TRUE(r.has_tool_button(ToolButton::Diagnostics));
    EXPECT_FALSE(r.has_tool_button(ToolButton::SignalMonitor));
    EXPECT_TRUE(r.run_menu_action(MenuItem::ChangePin));
    EXPECT_TRUE(r.run_tool_button(ToolButton::Diagnostics));
    EXPECT_TRUE(r.run_shortcut(Shortcut::Console));
    EXPECT_TRUE(r.run_flow(Flow::RemoteAccess));
    EXPECT_EQ(r.run_update_check(), "newer");
    r.unit_accepted();
    r.unit_ready();
    r.tear_down();
    EXPECT_EQ(ran, (std::vector<std::string>{"pin", "diagnostics", "console", "remote", "pages",
                                             "panel", "ready", "gone"}));
}

TEST(FeatureRegistry, KeptObjectsAreFoundByTypeAndDestroyedNewestFirst)
{
    std::vector<int> destroyed;
    struct Tracked {
        std::vector<int>* log;
        int id;
        ~Tracked() { log->push_back(id); }
    };
    struct Other {};
    {
        FeatureRegistry r;
        Tracked& first = r.keep(std::make_unique<Tracked>(Tracked{&destroyed, 1}));
        r.keep(std::make_unique<Tracked>(Tracked{&destroyed, 2}));
        destroyed.clear();  // the temporaries above
        EXPECT_EQ(r.find<Tracked>(), &first);
        EXPECT_EQ(r.find<Other>(), nullptr);
    }
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
}

// An item registered as needing a unit is insensitive until one is
// identified and again after it is gone.
TEST(FeatureRegistry, MenuItemsThatNeedAUnitFollowIdentification)
{
    VirtualClock clock;
    SimBus bus{clock};
    bus.plug_kind(SimKind::Wide);
    {
        Application app(bus, clock, AppOptions{});
        int pin_changes = 0;
        app.features.set_menu_action(
            MenuItem::ChangePin, [&] { ++pin_changes; }, true);
        app.build_window();
        GtkWidget* pin = app.window.menu_items[static_cast<std::size_t>(MenuItem::ChangePin)];
        GtkWidget* update_check =
            app.window.menu_items[static_cast<std::size_t>(MenuItem::UpdateCheck)];
        ASSERT_NE(pin, nullptr);
        EXPECT_FALSE(gtk_widget_get_sensitive(pin));
        EXPECT_TRUE(gtk_widget_get_sensitive(update_check));

        for (int i = 0; i < 60 && !app.session.unit_identified(); ++i)
            app.turn();
        ASSERT_TRUE(app.session.unit_identified());
        EXPECT_TRUE(gtk_widget_get_sensitive(pin));
        gtk_menu_item_activate(GTK_MENU_ITEM(pin));
        EXPECT_EQ(pin_changes, 1);

        bus.unplug();
        for (int i = 0; i < 60 && app.session.session_state != SEARCHING; ++i)
            app.turn();
        ASSERT_EQ(app.session.session_state, SEARCHING);
        EXPECT_FALSE(gtk_widget_get_sensitive(pin));
    }
    test::pump_events();
}

}  // namespace
}  // namespace qv
