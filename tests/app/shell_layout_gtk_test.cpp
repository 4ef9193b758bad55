// The menus and the tools panel as the user sees them, item by item: every
// menu of the menu bar, every Tools item with its text, accelerator,
// visibility and sensitivity with and without an identified unit, and every
// tools panel button in its column and row. Read from the widgets only, so
// the check holds however the shell comes to build them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "app/shell_menus_gtk.h"
#include "i18n/language.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

using test::children;

// Gives the text of the bin's label child, or "" when it has no child or the child is not a label.
// Menu items and buttons that carry something other than a plain label therefore compare as empty.
std::string child_text(GtkWidget* bin)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(bin));
    return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// The accelerators the item answers to, as GTK names them ("" for none).
std::string accelerators(GtkWidget* item)
{
    std::string names;
    // The list belongs to the caller and is freed with g_list_free at the end; the closures in it
    // are only borrowed.
    GList* closures = gtk_widget_list_accel_closures(item);
    for (GList* c = closures; c; c = c->next) {
        auto* closure = static_cast<GClosure*>(c->data);
        // A closure with no accel group cannot name a key, so it adds nothing to the result.
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        if (!group)
            continue;
        // Looks up the key bound to this very closure by comparing closure pointers. The unary +
        // turns the captureless lambda into the plain function pointer that gtk_accel_group_find
        // takes.
        GtkAccelKey* key = gtk_accel_group_find(
            group,
            +[](GtkAccelKey*, GClosure* cl, gpointer data) -> gboolean { return cl == data; },
            closure);
        if (!key)
            continue;
        // gtk_accelerator_name returns a newly allocated string that is freed with g_free. For
        // Control+S it gives "<Primary>s", as the Console row expects.
        gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
        // Several accelerators are joined with single spaces; an item with none yields "".
        if (!names.empty())
            names += " ";
        names += name;
        g_free(name);
    }
    g_list_free(closures);
    return names;
}

// What the widgets show for one menu item. It is compared as a whole, and operator<< lets a
// failing EXPECT_EQ print the text, the accelerator and both flags.
struct ItemSeen {
    std::string text;
    std::string accelerator;
    bool visible;
    bool sensitive;
};

bool operator==(const ItemSeen& a, const ItemSeen& b)
{
    return a.text == b.text && a.accelerator == b.accelerator && a.visible == b.visible &&
           a.sensitive == b.sensitive;
}

std::ostream& operator<<(std::ostream& os, const ItemSeen& s)
{
    return os << "\"" << s.text << "\" accel \"" << s.accelerator << "\""
              << (s.visible ? " shown" : " hidden")
              << (s.sensitive ? " sensitive" : " insensitive");
}

// One Tools item as the user must find it.
struct ItemWanted {
    // A TextId rather than a string, so wanted() can resolve it with ui_text in the language SetUp
    // chose.
    TextId text;
    const char* accelerator;
    bool visible;
    bool sensitive;
};

// Turns the wanted items into ItemSeen values, so seen and expected items compare with one
// operator==.
std::vector<ItemSeen> wanted(std::initializer_list<ItemWanted> items)
{
    std::vector<ItemSeen> out;
    for (const ItemWanted& w : items)
        out.push_back({ui_text(w.text), w.accelerator, w.visible, w.sensitive});
    return out;
}

class ShellLayoutTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    std::unique_ptr<Application> app;
    // Read when the fixture is constructed, before SetUp switches to language 0. TearDown puts it
    // back, so later tests start in the language they would have had.
    int saved_language = lang_index();

    void SetUp() override
    {
        // The language is fixed before the window is built, so the widget texts and the ui_text
        // strings come from the same table.
        set_language(0);
        bus.unit().set_firmware_version(0x041E);  // 4.30: has the service PIN
        app = std::make_unique<Application>(bus, clock, AppOptions{});
        // The window gets the language menu with a callback that does nothing;
        // MenuBarHoldsToolsThenLanguage checks it stands second in the bar.
        app->build_window({build_language_menu([](std::string_view) {})});
        // One turn after building; ToolsMenuWithoutAUnit expects SessionSearching straight after
        // SetUp.
        app->turn();
    }
    void TearDown() override
    {
        // The application is destroyed first, then pending GTK events are pumped, and only after
        // that is the language restored.
        app.reset();
        test::pump_events();
        set_language(saved_language);
    }
    // Turns the loop at most max_turns times and reports whether the state was reached. A false
    // result lets ASSERT_TRUE fail instead of the test looping without end.
    bool run_until(int state, int max_turns = 400)
    {
        for (int i = 0; i < max_turns && app->loop.session.session_state != state; ++i)
            app->turn();
        return app->loop.session.session_state == state;
    }
    // Gives the first GtkMenuBar found under the main window, or nullptr if there is none.
    GtkWidget* menu_bar()
    {
        for (GtkWidget* w : test::all_widgets(app->window.main_window))
            if (GTK_IS_MENU_BAR(w))
                return w;
        return nullptr;
    }
    // The top-level menus' texts, in bar order.
    std::vector<std::string> bar_texts()
    {
        std::vector<std::string> out;
        for (GtkWidget* item : children(menu_bar()))
            out.push_back(child_text(item));
        return out;
    }
    // The items of the menu titled `title`, in menu order.
    std::vector<ItemSeen> menu_items(const std::string& title)
    {
        std::vector<ItemSeen> out;
        // Every top-level item whose label matches the title adds its submenu's items. A title
        // that no item carries yields an empty vector.
        for (GtkWidget* top : children(menu_bar())) {
            if (child_text(top) != title)
                continue;
            GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
            // gtk_widget_get_visible reads the item's own visible flag. It does not tell whether
            // the menu is open, which it never is in these tests.
            for (GtkWidget* item : children(menu))
                out.push_back({child_text(item), accelerators(item),
                               static_cast<bool>(gtk_widget_get_visible(item)),
                               static_cast<bool>(gtk_widget_get_sensitive(item))});
        }
        return out;
    }
    // The tools panel: column by column, each button's text and whether it
    // is sensitive ("-" for the blank cell).
    std::vector<std::vector<std::string>> panel_cells()
    {
        std::vector<std::vector<std::string>> out;
        // The panel is found through its Signal Monitor button. Before a unit is identified there
        // is no such button, so the result is empty, and ToolsPanelWithAUnit relies on that.
        GtkWidget* first = test::find_button(app->window.content_box, ui_text(TXT_SIGNAL_MONITOR));
        if (!first)
            return out;
        // The button's parent is taken as its column and the grandparent as the row of columns, so
        // each child of the row is read top to bottom.
        GtkWidget* row = gtk_widget_get_parent(gtk_widget_get_parent(first));
        for (GtkWidget* column : children(row)) {
            std::vector<std::string> cells;
            for (GtkWidget* cell : children(column)) {
                // A button gives its text, with " (insensitive)" added when it is disabled. An
                // empty label gives "-". Any other widget gives "?", so an unexpected widget makes
                // the comparison fail where it is seen.
                if (GTK_IS_BUTTON(cell))
                    cells.push_back(child_text(cell) +
                                    (gtk_widget_get_sensitive(cell) ? "" : " (insensitive)"));
                else if (GTK_IS_LABEL(cell) &&
                         std::string(gtk_label_get_text(GTK_LABEL(cell))).empty())
                    cells.push_back("-");
                else
                    cells.push_back("?");
            }
            out.push_back(cells);
        }
        return out;
    }
};

TEST_F(ShellLayoutTest, MenuBarHoldsToolsThenLanguage)
{
    const std::vector<std::string> texts = bar_texts();
    // Exactly two top-level menus; a size mismatch stops the test before the indexing below.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], ui_text(TXT_TOOLS));
    EXPECT_EQ(texts[1], ui_text(TXT_LANGUAGE));
}

TEST_F(ShellLayoutTest, ToolsMenuWithoutAUnit)
{
    // The unit-less expectations hold only while the session is still searching.
    ASSERT_EQ(app->loop.session.session_state, SessionSearching);
    // Without a unit, the items that act on one are shown but disabled, Change PIN is hidden, and
    // Prepare configuration is enabled. Console keeps <Primary>s in both tables.
    const std::vector<ItemSeen> expected = wanted({
        {TXT_MENU_CHANGE_FIRMWARE, "", true, false},
        {TXT_FIRMWARE_UPDATE_FROM_FILE, "", true, false},
        {TXT_DEVICE_RESET, "", true, false},
        {TXT_CHECK_UPDATES_AT_STARTUP, "", true, true},
        {TXT_RADIO_FIRMWARE_UPDATE, "", true, true},
        {TXT_RADIO_FIRMWARE_UPDATE_OTA, "", true, true},
        {TXT_PREPARE_CONFIGURATION, "", true, true},
        {TXT_LOAD_CONFIG_FROM_FILE, "", true, false},
        {TXT_SAVE_CONFIG_TO_FILE, "", true, false},
        {TXT_MENU_COMPARE_CONFIG, "", true, false},
        {TXT_CHANGE_PIN, "", false, false},
        {TXT_ENABLE_REMOTE_ACCESS, "", true, true},
        {TXT_MENU_UNIT_HISTORY, "", true, true},
        {TXT_MENU_RESTORE_BACKUP, "", true, false},
        {TXT_CONSOLE, "<Primary>s", true, true},
    });
    const std::vector<ItemSeen> seen = menu_items(ui_text(TXT_TOOLS));
    // Checking the sizes first keeps seen[i] within range in the loop below.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]) << "item " << i;
}

TEST_F(ShellLayoutTest, ToolsMenuWithAUnit)
{
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    // Compared with the unit-less table, every item becomes enabled except Prepare configuration,
    // which is disabled, and Change PIN is shown. SetUp gave the simulated unit firmware 4.30.
    const std::vector<ItemSeen> expected = wanted({
        {TXT_MENU_CHANGE_FIRMWARE, "", true, true},
        {TXT_FIRMWARE_UPDATE_FROM_FILE, "", true, true},
        {TXT_DEVICE_RESET, "", true, true},
        {TXT_CHECK_UPDATES_AT_STARTUP, "", true, true},
        {TXT_RADIO_FIRMWARE_UPDATE, "", true, true},
        {TXT_RADIO_FIRMWARE_UPDATE_OTA, "", true, true},
        {TXT_PREPARE_CONFIGURATION, "", true, false},
        {TXT_LOAD_CONFIG_FROM_FILE, "", true, true},
        {TXT_SAVE_CONFIG_TO_FILE, "", true, true},
        {TXT_MENU_COMPARE_CONFIG, "", true, true},
        {TXT_CHANGE_PIN, "", true, true},
        {TXT_ENABLE_REMOTE_ACCESS, "", true, true},
        {TXT_MENU_UNIT_HISTORY, "", true, true},
        {TXT_MENU_RESTORE_BACKUP, "", true, true},
        {TXT_CONSOLE, "<Primary>s", true, true},
    });
    const std::vector<ItemSeen> seen = menu_items(ui_text(TXT_TOOLS));
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]) << "item " << i;

    // The unit goes: back to the items of no unit.
    bus.unplug();
    // After the unplug only four items are spot-checked. The indices follow the order of the
    // expected list: 0 change firmware, 6 prepare configuration, 10 change PIN, 13 restore a
    // backup.
    ASSERT_TRUE(run_until(SessionSearching));
    const std::vector<ItemSeen> gone = menu_items(ui_text(TXT_TOOLS));
    ASSERT_EQ(gone.size(), expected.size());
    EXPECT_FALSE(gone[0].sensitive) << "change firmware";
    EXPECT_FALSE(gone[10].visible) << "change PIN";
    EXPECT_TRUE(gone[6].sensitive) << "prepare configuration";
    EXPECT_FALSE(gone[13].sensitive) << "restore a backup";
}

TEST_F(ShellLayoutTest, ToolsPanelWithAUnit)
{
    // Before any unit the Signal Monitor button is absent, so panel_cells finds no row.
    EXPECT_TRUE(panel_cells().empty()) << "no panel before a unit";
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(run_until(SessionRunning));
    const std::vector<std::vector<std::string>> expected = {
        {ui_text(TXT_SIGNAL_MONITOR), ui_text(TXT_DEFAULT_SETTINGS)},
        {ui_text(TXT_EVENT_MEMORY), ui_text(TXT_LOAD)},
        {ui_text(TXT_DIAGNOSTICS), ui_text(TXT_SAVE)},
        {ui_text(TXT_ADDITIONAL_MODULES), "-"},
    };
    EXPECT_EQ(panel_cells(), expected);
    // The same widget pointer: the save mark is tied to the panel's own Save button, not to a copy
    // or another button with the same text.
    EXPECT_EQ(app->save_mark.save_button(),
              test::find_button(app->window.content_box, ui_text(TXT_SAVE)))
        << "the panel's Save button carries the change mark";
}

}  // namespace
}  // namespace qv
