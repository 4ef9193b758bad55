// The registry's shared places come out in rank order whatever the order of
// declaration, and the application builds its menus, panel, closers and
// poll list from them: the features registered in another order give the
// same program.
#include "ui/feature_registry_gtk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "app/features_gtk.h"
#include "config/config_feature_gtk.h"
#include "console/console_feature_gtk.h"
#include "firmware/auto_flash_gtk.h"
#include "firmware/firmware_install_gtk.h"
#include "i18n/ui_text.h"
#include "modules/modules_feature_gtk.h"
#include "net/net_feature_gtk.h"
#include "radio/radio_feature_gtk.h"
#include "radio/radio_windows_gtk.h"
#include "radio_firmware/radio_firmware_gtk.h"
#include "safety/safety_feature_gtk.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"
#include "tools/diagnostics_window_gtk.h"
#include "tools/service_pin_dialog_gtk.h"
#include "tools/signal_monitor_window_gtk.h"
#include "tools/tools_feature_gtk.h"

namespace qv {
namespace {

// Ranks sort ascending and equal ranks sort by name: at rank 50, "alarm log" comes before "event
// memory".
TEST(FeatureRegistry, ClosersRunInRankOrderWhateverTheDeclaration)
{
    FeatureRegistry r;
    std::vector<std::string> closed;
    // name is captured by value because the parameter refers to a temporary string that is gone by
    // the time close_tool_windows runs the closer.
    auto closer = [&](int rank, const std::string& name) {
        r.add_tool_window({rank, name, [&closed, name] { closed.push_back(name); }});
    };
    closer(90, "radio module");
    closer(50, "event memory");
    closer(0, "message");
    closer(30, "modules");
    closer(40, "module tests");
    closer(10, "console");
    closer(50, "alarm log");  // same rank: by name
    r.close_tool_windows();
    const std::vector<std::string> expected = {"message",      "console",   "modules",
                                               "module tests", "alarm log", "event memory",
                                               "radio module"};
    EXPECT_EQ(closed, expected);
    // tool_window_names lists the same order without running the closers.
    EXPECT_EQ(r.tool_window_names(), expected);
}

// A registry built with a sink hands each poll declaration to it as add_poll is called; this sink
// records the name and rank and polls only when due says so, so only the first routine runs and
// polled ends at 1, not 11.
TEST(FeatureRegistry, PollRoutinesReachTheSinkAsDeclared)
{
    std::vector<std::string> names;
    int polled = 0;
    FeatureRegistry r([&](const PollDeclaration& p) {
        names.push_back(p.name + "@" + std::to_string(p.rank));
        if (p.due())
            p.poll();
    });
    r.add_poll({30, "diagnostics_poll", [] { return true; }, [&] { ++polled; }});
    r.add_poll({80, "auto_flash_poll", [] { return false; }, [&] { polled += 10; }});
    EXPECT_EQ(names, (std::vector<std::string>{"diagnostics_poll@30", "auto_flash_poll@80"}));
    EXPECT_EQ(polled, 1);
}

TEST(FeatureRegistry, MenusItemsAndButtonsComeInRankOrder)
{
    // Menus sort by their own rank, so Tools (10) comes before Language (20); items are sorted
    // within each menu, giving Tools the ranks 10, 30, 110.
    FeatureRegistry r;
    r.add_menu({TXT_LANGUAGE, 20});
    r.add_menu({TXT_TOOLS, 10});
    r.add_menu_item({.menu = TXT_TOOLS, .rank = 110, .text = TXT_CHANGE_PIN});
    r.add_menu_item({.menu = TXT_LANGUAGE, .rank = 5, .text = TXT_YES});
    r.add_menu_item({.menu = TXT_TOOLS, .rank = 10, .text = TXT_MENU_CHANGE_FIRMWARE});
    r.add_menu_item({.menu = TXT_TOOLS, .rank = 30, .text = TXT_DEVICE_RESET});
    r.add_tool_button({.rank = 60, .text = TXT_SAVE});
    r.add_tool_button({.rank = 10, .text = TXT_SIGNAL_MONITOR});
    r.add_tool_button({.rank = 20, .text = TXT_DEFAULT_SETTINGS});

    std::vector<TextId> menus;
    for (const MenuDeclaration& m : r.menus())
        menus.push_back(m.title);
    EXPECT_EQ(menus, (std::vector<TextId>{TXT_TOOLS, TXT_LANGUAGE}));
    std::vector<TextId> items;
    for (const MenuItemDeclaration* m : r.menu_items(TXT_TOOLS))
        items.push_back(m->text);
    EXPECT_EQ(items,
              (std::vector<TextId>{TXT_MENU_CHANGE_FIRMWARE, TXT_DEVICE_RESET, TXT_CHANGE_PIN}));
    ASSERT_EQ(r.menu_items(TXT_LANGUAGE).size(), 1u);
    std::vector<TextId> buttons;
    // Buttons sort by rank across all declarations: 10, 20, 60.
    for (const ToolButtonDeclaration* b : r.tool_buttons())
        buttons.push_back(b->text);
    EXPECT_EQ(buttons, (std::vector<TextId>{TXT_SIGNAL_MONITOR, TXT_DEFAULT_SETTINGS, TXT_SAVE}));
}

TEST(FeatureRegistry, ActionsRunOnlyWhenDeclaredAndUnitStepsInRankOrder)
{
    FeatureRegistry r;
    std::vector<std::string> ran;
    // Before any declaration, each run method reports false, dialog_choices is empty and
    // run_update_check returns an empty string.
    EXPECT_FALSE(r.run_menu_action(TXT_CHANGE_PIN));
    EXPECT_FALSE(r.run_tool_button(TXT_DIAGNOSTICS));
    EXPECT_FALSE(r.run_key('s', KEY_MASK_CONTROL));
    EXPECT_TRUE(r.dialog_choices(ShellDialog::Bootloader).empty());
    EXPECT_EQ(r.run_update_check(), "");

    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 110,
                     .text = TXT_CHANGE_PIN,
                     .action = [&] { ran.push_back("pin"); },
                     .needs_unit = true});
    r.add_tool_button(
        {.rank = 50, .text = TXT_DIAGNOSTICS, .action = [&] { ran.push_back("diagnostics"); }});
    r.add_key({20, KeyChord{'s', KEY_MASK_CONTROL}, [&] { ran.push_back("console"); }});
    // The fields are the dialog, rank, text, width and action; the width appears again later as
    // the choice's width.
    r.add_dialog_choice({ShellDialog::Bootloader, 20, TXT_ENABLE_REMOTE_ACCESS, 180,
                         [&] { ran.push_back("remote"); }});
    r.set_update_check([] { return std::string("newer"); });
    r.on_unit_ready(10, [&] { ran.push_back("ready"); });
    r.on_unit_accepted(20, [&] { ran.push_back("panel"); });
    r.on_unit_accepted(10, [&] { ran.push_back("pages"); });
    r.on_tear_down(10, [&] { ran.push_back("gone"); });

    ASSERT_NE(r.menu_item(TXT_CHANGE_PIN), nullptr);
    EXPECT_TRUE(r.menu_item(TXT_CHANGE_PIN)->needs_unit);
    EXPECT_EQ(r.menu_item(TXT_DEVICE_RESET), nullptr);
    EXPECT_TRUE(r.run_menu_action(TXT_CHANGE_PIN));
    EXPECT_TRUE(r.run_tool_button(TXT_DIAGNOSTICS));
    EXPECT_FALSE(r.run_tool_button(TXT_SIGNAL_MONITOR));
    // The chord includes the modifier mask, so the plain letter without Control does not match.
    EXPECT_FALSE(r.run_key('s', 0)) << "Control is part of the chord";
    // An upper-case 'S' with Control still runs the declaration made with 's'.
    EXPECT_TRUE(r.run_key('S', KEY_MASK_CONTROL));
    ASSERT_EQ(r.dialog_choices(ShellDialog::Bootloader).size(), 1u);
    EXPECT_TRUE(r.dialog_choices(ShellDialog::FirmwareError).empty());
    // A dialog choice is run by calling its action directly.
    r.dialog_choices(ShellDialog::Bootloader)[0]->action();
    EXPECT_EQ(r.run_update_check(), "newer");
    // Called before unit_ready, so "pages" and "panel" come before "ready" in ran; within
    // unit_accepted, rank 10 runs before rank 20 whatever the order of declaration.
    r.unit_accepted();
    r.unit_ready();
    r.tear_down();
    EXPECT_EQ(ran, (std::vector<std::string>{"pin", "diagnostics", "console", "remote", "pages",
                                             "panel", "ready", "gone"}));
}

// Two buttons with the same text, or two keys with the same chord, count as one declaration: the
// later one replaces the earlier instead of adding a second.
TEST(FeatureRegistry, ADeclarationWithTheSameNameReplacesTheFirst)
{
    FeatureRegistry r;
    std::string ran;
    r.add_tool_button({.rank = 60, .text = TXT_SAVE, .action = [&] { ran = "first"; }});
    r.add_tool_button({.rank = 60, .text = TXT_SAVE, .action = [&] { ran = "second"; }});
    ASSERT_EQ(r.tool_buttons().size(), 1u);
    r.run_tool_button(TXT_SAVE);
    EXPECT_EQ(ran, "second");
    r.add_key({20, KeyChord{'s', KEY_MASK_CONTROL}, [&] { ran = "key 1"; }});
    r.add_key({20, KeyChord{'s', KEY_MASK_CONTROL}, [&] { ran = "key 2"; }});
    r.run_key('s', KEY_MASK_CONTROL);
    EXPECT_EQ(ran, "key 2");
}

// keep takes ownership and returns a reference; find returns the first kept object of a type, or
// null when none was kept; the registry destroys its kept objects newest first.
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
        // Each Tracked{...} argument is a temporary whose destructor logs its id at the end of its
        // statement, so those entries are cleared first.
        destroyed.clear();  // the temporaries above
        EXPECT_EQ(r.find<Tracked>(), &first);
        EXPECT_EQ(r.find<Other>(), nullptr);
    }
    // Leaving the scope destroys the registry: object 2, kept last, goes first.
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
}

// An item declared as needing a unit is insensitive until one is
// identified and again after it is gone; an item's own visibility rule
// shows and hides it.
TEST(FeatureRegistry, MenuItemsFollowTheirRulesThroughIdentification)
{
    VirtualClock clock;
    SimBus bus{clock};
    bus.plug_kind(SimKind::Wide);
    {
        // The application lives in its own scope so it is destroyed before pump_events handles
        // what is still pending.
        Application app(bus, clock, AppOptions{});
        int changes = 0;
        bool shown_with_unit = true;
        // Declared before build_window so the window creates the item; visible receives whether a
        // unit is identified and is asked again on each update.
        app.features.add_menu_item({.menu = TXT_TOOLS,
                                    .rank = 115,
                                    .text = TXT_YES,
                                    .action = [&] { ++changes; },
                                    .needs_unit = true,
                                    .visible = [&](bool unit) { return unit && shown_with_unit; }});
        app.build_window();
        GtkWidget* item = app.window.menu_item(TXT_YES);
        GtkWidget* update_check = app.window.menu_item(TXT_CHECK_UPDATES_AT_STARTUP);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(gtk_widget_get_sensitive(item));
        EXPECT_FALSE(gtk_widget_get_visible(item));
        // An item not declared as needing a unit is sensitive even before identification.
        EXPECT_TRUE(gtk_widget_get_sensitive(update_check));

        // At most 60 turns; the assertion after the loop turns a unit that never appears into a
        // failure instead of an endless loop.
        for (int i = 0; i < 60 && !app.session.unit_identified(); ++i)
            app.turn();
        ASSERT_TRUE(app.session.unit_identified());
        EXPECT_TRUE(gtk_widget_get_sensitive(item));
        EXPECT_TRUE(gtk_widget_get_visible(item));
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
        EXPECT_EQ(changes, 1);
        shown_with_unit = false;
        // update_menu asks each item's visibility rule again.
        app.update_menu();
        EXPECT_FALSE(gtk_widget_get_visible(item)) << "the rule is asked again";

        bus.unplug();
        // After unplugging, the session is turned until it is back in SessionSearching, at most 60
        // turns.
        for (int i = 0; i < 60 && app.session.session_state != SessionSearching; ++i)
            app.turn();
        ASSERT_EQ(app.session.session_state, SessionSearching);
        EXPECT_FALSE(gtk_widget_get_sensitive(item));
    }
    test::pump_events();
}

// What a program shows of its registrations, with a unit identified.
struct Built {
    std::vector<std::string> menu;   // every Tools item: text, shown, sensitive
    std::vector<std::string> panel;  // every panel button in widget order
    std::string save_mark;           // the button the change marks paint
    // Tool window names, in the order their closers would run.
    std::vector<std::string> closers;
    // The loop's poll routine names, in the order the loop reports them.
    std::vector<std::string> polls;
    std::vector<std::string> keys;        // keys that were taken
    std::vector<std::string> bootloader;  // the bootloader dialog's choices
    std::vector<std::string> firmware_error;
    // True when the panel is the last child of the content box and the box holds more than three
    // children.
    bool panel_below_pages = false;
};

using Registration = std::function<void(Services&, FeatureRegistry&)>;

// Returns the text of the button's label child, or an empty string when the child is missing or is
// not a label.
std::string button_text(GtkWidget* button)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
    return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// Builds the whole application with the features registered in the given order, turns it until the
// simulated unit is identified (at most 400 turns), then reads back what the window and registry
// show.
Built build_with(const std::vector<Registration>& order)
{
    VirtualClock clock;
    SimBus bus{clock};
    bus.unit().set_firmware_version(0x041E);
    bus.plug_kind(SimKind::Wide);
    Built b;
    {
        AppOptions options;
        // Runs each registration in the given order, then joins the interfaces; the resolved()
        // check skips this when the registration has already joined them itself, as
        // register_features does.
        options.register_features = [&order](Services& s, FeatureRegistry& r) {
            for (const Registration& f : order)
                f(s, r);
            if (!r.interfaces.resolved())
                r.interfaces.resolve_or_stop();
        };
        Application app(bus, clock, options);
        app.build_window();
        for (int i = 0; i < 400 && !app.session.unit_identified(); ++i)
            app.turn();
        EXPECT_TRUE(app.session.unit_identified());
        // The Tools menu is found by its label; if it is never found, menu stays empty and the
        // size checks fail.
        GtkWidget* tools = nullptr;
        for (GtkWidget* w : test::all_widgets(app.window.main_window))
            if (GTK_IS_MENU_ITEM(w) && gtk_bin_get_child(GTK_BIN(w)) &&
                std::string(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))))) ==
                    ui_text(TXT_TOOLS))
                tools = w;
        if (tools)
            for (GtkWidget* w : test::all_widgets(gtk_menu_item_get_submenu(GTK_MENU_ITEM(tools))))
                if (GTK_IS_MENU_ITEM(w))
                    b.menu.push_back(
                        std::string(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))))) +
                        (gtk_widget_get_visible(w) ? " shown" : " hidden") +
                        (gtk_widget_get_sensitive(w) ? " sensitive" : " insensitive"));
        // The panel is taken as the widget three parents above the Signal monitor button.
        GtkWidget* panel = nullptr;
        for (GtkWidget* w : test::all_widgets(app.window.content_box))
            if (GTK_IS_BUTTON(w)) {
                GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
                if (child && GTK_IS_LABEL(child) &&
                    std::string(gtk_label_get_text(GTK_LABEL(child))) ==
                        ui_text(TXT_SIGNAL_MONITOR))
                    panel = gtk_widget_get_parent(gtk_widget_get_parent(gtk_widget_get_parent(w)));
            }
        if (panel) {
            for (GtkWidget* w : test::all_widgets(panel))
                if (GTK_IS_BUTTON(w))
                    b.panel.push_back(button_text(w));
            // The content box: menu bar, status rows, pages, then the panel.
            GList* children = gtk_container_get_children(GTK_CONTAINER(app.window.content_box));
            // A null last child leaves the flag false instead of being compared.
            b.panel_below_pages = g_list_last(children) && g_list_last(children)->data == panel &&
                                  g_list_length(children) > 3;
            g_list_free(children);
        }
        // save_button may be null, leaving save_mark empty.
        if (app.save_mark.save_button())
            b.save_mark = button_text(app.save_mark.save_button());
        b.closers = app.features.tool_window_names();
        b.polls = app.loop.poll_names();
        // The third chord differs from the second only in Mod1, showing that each modifier counts
        // on its own.
        const std::pair<char, uint32_t> keys[] = {{'s', KEY_MASK_CONTROL},
                                                  {'f', KEY_MASK_CONTROL | KEY_MASK_MOD1},
                                                  {'f', KEY_MASK_CONTROL}};
        for (const auto& [letter, state] : keys) {
            // Taken keys open windows: which declaration takes it is compared.
            const KeyDeclaration* k = app.features.key_for(static_cast<uint32_t>(letter), state);
            b.keys.push_back(std::string(1, letter) + " " + std::to_string(state) +
                             (k ? " taken at rank " + std::to_string(k->rank) : " free"));
        }
        // Each choice's width is recorded with its text, so widths are compared as well as order.
        for (const DialogChoiceDeclaration* c :
             app.features.dialog_choices(ShellDialog::Bootloader))
            b.bootloader.push_back(std::string(ui_text(c->text)) + " " + std::to_string(c->width));
        for (const DialogChoiceDeclaration* c :
             app.features.dialog_choices(ShellDialog::FirmwareError))
            b.firmware_error.push_back(std::string(ui_text(c->text)) + " " +
                                       std::to_string(c->width));
        // Tool windows are closed while the application still exists.
        app.close_tool_windows();
    }
    test::pump_events();
    return b;
}

TEST(FeatureRegistry, AnotherOrderOfRegistrationBuildsTheSameProgram)
{
    // The program's features, as app/features_gtk.cpp lists them.
    const std::vector<Registration> features = {
        register_firmware,
        register_settings_pages,
        register_safety,
        register_tools_panel,
        register_event_memory,
        register_radio,
        register_radio_firmware,
        register_additional_modules,
        register_console,
        register_auto_flash,
        register_net,
        register_signal_monitor,
        register_diagnostics,
        register_service_pin,
    };
    // The same features in the opposite order.
    std::vector<Registration> reversed(features.rbegin(), features.rend());

    // The program's own function, which joins the interfaces itself.
    const Built program = build_with({register_features});
    // Compared with the program's own build only in menu, closers and polls.
    const Built in_order = build_with(features);
    const Built backwards = build_with(reversed);

    // The program's own list is the one above.
    EXPECT_EQ(in_order.menu, program.menu);
    EXPECT_EQ(in_order.closers, program.closers);
    EXPECT_EQ(in_order.polls, program.polls);

    // Fixed counts and lists pin down the program itself, so an order-dependent fault cannot pass
    // just because all three builds share it.
    EXPECT_EQ(program.menu.size(), 15u);
    EXPECT_EQ(program.panel.size(), 7u);
    EXPECT_EQ(program.save_mark, ui_text(TXT_SAVE));
    EXPECT_TRUE(program.panel_below_pages);
    EXPECT_EQ(program.closers,
              (std::vector<std::string>{
                  "message", "console", "signal monitor", "additional modules", "module tests",
                  "event memory", "diagnostics", "VEV-IVADOR", "radio monitor", "radio module",
                  "unit history", "compare configuration", "restore backup"}));
    EXPECT_EQ(program.polls, (std::vector<std::string>{"signal_monitor_poll", "radio_monitor_poll",
                                                       "diagnostics_poll", "event_memory_poll",
                                                       "radio_module_poll", "vev_ivador_poll",
                                                       "module_tests_poll", "auto_flash_poll"}));
    EXPECT_EQ(program.keys, (std::vector<std::string>{"s 4 taken at rank 20",
                                                      "f 12 taken at rank 10", "f 4 free"}));
    EXPECT_EQ(program.bootloader.size(), 3u);
    EXPECT_EQ(program.firmware_error.size(), 3u);

    // The reversed build must match the program in every recorded field, so the order of
    // registration changes nothing the user sees.
    EXPECT_EQ(backwards.menu, program.menu);
    EXPECT_EQ(backwards.panel, program.panel);
    EXPECT_EQ(backwards.save_mark, program.save_mark);
    EXPECT_TRUE(backwards.panel_below_pages);
    EXPECT_EQ(backwards.closers, program.closers);
    EXPECT_EQ(backwards.polls, program.polls);
    EXPECT_EQ(backwards.keys, program.keys);
    EXPECT_EQ(backwards.bootloader, program.bootloader);
    EXPECT_EQ(backwards.firmware_error, program.firmware_error);
}

}  // namespace
}  // namespace qv
