// The menus from the keyboard in every language: each menu of the menu bar
// and each item of each menu underlines a letter of its own label, no two
// of one menu the same; Alt with that letter opens the menu (Alt+T opens
// Tools in English, pressed as the keyboard sends it); the console is in
// the Tools menu with its key Ctrl+S beside it.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "app/shell_menus_gtk.h"
#include "console/console_feature_gtk.h"
#include "i18n/language.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"
#include "support/keyboard_gtk.h"
#include "ui/menu_mnemonics_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {
namespace {

using test::children;

// ------------------------------------------------------------ the choice

struct PositionsCase {
    const char* what;
    std::vector<std::string> labels;
    std::vector<int> positions;
};

TEST(MnemonicPositions, EachLabelGetsALetterOfItsOwnThatNoEarlierLabelHas)
{
    const std::vector<PositionsCase> cases = {
        {"first letters", {"Tools", "Language"}, {0, 0}},
        {"taken first letter: another word's first", {"Tools", "Take file"}, {0, 5}},
        {"taken first letter: the next free letter", {"Tools", "Themes"}, {0, 1}},
        {"case does not matter", {"tools", "Tools"}, {0, 1}},
        {"no letters at all", {"Tools", "..."}, {0, -1}},
        {"a one-letter label takes the letter of one that has others", {"Tools", "T"}, {1, 0}},
        {"digits count", {"1 KQ", "2 KQ"}, {0, 0}},
        {"Cyrillic", {"Инструменти", "Език", "Изглед"}, {0, 0, 1}},
        {"Greek: an accented letter is a letter of its own",
         {"Εργαλεία", "Γλώσσα", "Ένα"},
         {0, 0, 0}},
        {"positions count characters, not bytes", {"Ρυθμίσεις", "Ρίζα"}, {0, 1}},
        {"an empty label", {"", "Tools"}, {-1, 0}},
        {"an earlier label moves to give a later one a letter", {"ab", "a", "b"}, {1, 0, -1}},
        {"a chain of moves", {"Con", "Co", "C", "on"}, {2, 1, 0, -1}},
        {"more labels than letters: the last goes without",
         {"Console", "C", "o", "n", "s", "l", "e"},
         {6, 0, 0, 0, 0, 0, -1}},
    };
    for (const PositionsCase& c : cases)
        EXPECT_EQ(mnemonic_positions(c.labels), c.positions) << c.what;
}

// ------------------------------------------------------------ the menus

std::string label_text(GtkWidget* item)
{
    GtkWidget* l = gtk_bin_get_child(GTK_BIN(item));
    return l && GTK_IS_LABEL(l) ? gtk_label_get_text(GTK_LABEL(l)) : "";
}

guint mnemonic_of(GtkWidget* item)
{
    GtkWidget* l = gtk_bin_get_child(GTK_BIN(item));
    return l && GTK_IS_LABEL(l) ? gtk_label_get_mnemonic_keyval(GTK_LABEL(l)) : GDK_VoidSymbol;
}

// Whether `text` holds the character of `keyval`, either case.
bool holds(const std::string& text, guint keyval)
{
    const gunichar wanted = g_unichar_tolower(gdk_keyval_to_unicode(keyval));
    if (!wanted)
        return false;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
        if (g_unichar_tolower(g_utf8_get_char(p)) == wanted)
            return true;
    return false;
}

// Every letter of one menu (or the menu bar) exists in its label and is
// the only one of its kind there; each submenu is checked the same way.
void expect_menu_mnemonics(GtkWidget* shell, const std::string& where, int& items_checked)
{
    std::vector<guint> seen;
    for (GtkWidget* item : children(shell)) {
        if (!GTK_IS_MENU_ITEM(item))
            continue;
        const std::string text = label_text(item);
        if (text.empty())
            continue;
        ++items_checked;
        const guint key = mnemonic_of(item);
        ASSERT_NE(key, static_cast<guint>(GDK_VoidSymbol)) << where << ": \"" << text << "\"";
        EXPECT_TRUE(holds(text, key))
            << where << ": \"" << text << "\" underlines " << gdk_keyval_name(key);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), gdk_keyval_to_lower(key)), 0)
            << where << ": \"" << text << "\" shares its letter " << gdk_keyval_name(key);
        seen.push_back(gdk_keyval_to_lower(key));
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
            expect_menu_mnemonics(sub, where + " > " + text, items_checked);
    }
}

// The program's window with the menu bar the program builds: the features'
// menus, Language and Themes (two themes in a folder of the test's own).
class MenuKeyboard : public ::testing::TestWithParam<int> {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    std::unique_ptr<Application> app;
    int saved_language = lang_index();
    test::TempDir install;

    void SetUp() override
    {
        set_language(GetParam());
        std::filesystem::create_directories(install.file("bin"));
        for (const char* theme : {"Clearlooks", "Industrial"})
            std::filesystem::create_directories(install.file("share/themes/") + theme);
        bus.plug_kind(SimKind::Wide);
        app = std::make_unique<Application>(bus, clock, AppOptions{});
        GtkWidget* themes = build_themes_menu(install.file("bin/quorvelix"), [] { return false; });
        ASSERT_NE(themes, nullptr);
        app->build_window({build_language_menu([](std::string_view) {}), themes});
        for (int i = 0; i < 400 && app->loop.session.session_state != SessionRunning; ++i)
            app->turn();
        ASSERT_EQ(app->loop.session.session_state, SessionRunning);
        ASSERT_TRUE(test::wait_until_laid_out(app->window.main_window));
    }
    void TearDown() override
    {
        if (GtkWidget* bar = menu_bar())
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
        app.reset();
        test::pump_events();
        set_language(saved_language);
    }
    GtkWidget* menu_bar()
    {
        if (!app)
            return nullptr;
        for (GtkWidget* w : test::all_widgets(app->window.main_window))
            if (GTK_IS_MENU_BAR(w))
                return w;
        return nullptr;
    }
    GtkWidget* tools_menu() { return app->window.menu(TXT_TOOLS); }
    bool tools_shown()
    {
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(tools_menu()));
        return sub && gtk_widget_get_mapped(sub);
    }
    // An open menu grabs the pointer and keyboard; while another program
    // on the display holds a grab it does not open. Every fiftieth look
    // without it, the menu bar is let go and `press` is done again.
    void again(const std::function<void()>& press)
    {
        if (tools_shown() || ++looks_ % 50 != 0)
            return;
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu_bar()));
        test::pump_events();
        press();
    }
    int looks_ = 0;
};

TEST_P(MenuKeyboard, EveryMenuAndItemHasALetterOfItsOwn)
{
    GtkWidget* bar = menu_bar();
    ASSERT_NE(bar, nullptr);
    int items = 0;
    expect_menu_mnemonics(bar, lang_table[lang_index()].code, items);
    // Tools, Language, Themes; the Tools items, seven languages, two themes.
    EXPECT_GE(items, 3 + 10 + LANGUAGE_COUNT + 2);

    // A label that changes with a setting keeps a letter of its own.
    app->settings.update_check = !app->settings.update_check;
    app->window.update_menu();
    items = 0;
    expect_menu_mnemonics(bar, std::string(lang_table[lang_index()].code) + ", relabelled", items);
}

TEST_P(MenuKeyboard, AltWithTheToolsLetterOpensTools)
{
    ASSERT_NE(tools_menu(), nullptr);
    const guint key = mnemonic_of(tools_menu());
    ASSERT_NE(key, static_cast<guint>(GDK_VoidSymbol));
    EXPECT_FALSE(tools_shown());
    // What the window does with Alt and the letter, whatever the keyboard
    // map of the test's display holds.
    EXPECT_TRUE(
        gtk_window_mnemonic_activate(GTK_WINDOW(app->window.main_window), key, GDK_MOD1_MASK));
    EXPECT_TRUE(test::wait_until("the Tools menu shown", [&] {
        again([&] {
            gtk_window_mnemonic_activate(GTK_WINDOW(app->window.main_window), key, GDK_MOD1_MASK);
        });
        return tools_shown();
    }));
}

TEST_P(MenuKeyboard, ConsoleIsInTheToolsMenuWithItsKey)
{
    GtkWidget* item = app->window.menu_item(TXT_CONSOLE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(item), gtk_menu_item_get_submenu(GTK_MENU_ITEM(tools_menu())));
    EXPECT_TRUE(gtk_widget_get_visible(item));
    EXPECT_TRUE(gtk_widget_get_sensitive(item));
    ConsoleFeature* console = app->features.find<ConsoleFeature>();
    ASSERT_NE(console, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    EXPECT_TRUE(console->console.is_open());
    console->console.close_console();
    // The menu shows Control+S beside it, the key that opens it too.
    bool shown = false;
    GList* closures = gtk_widget_list_accel_closures(item);
    for (GList* c = closures; c; c = c->next) {
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(static_cast<GClosure*>(c->data));
        guint n = 0;
        GtkAccelGroupEntry* entries =
            group ? gtk_accel_group_query(group, GDK_s, GDK_CONTROL_MASK, &n) : nullptr;
        shown = shown || (entries && n > 0);
    }
    g_list_free(closures);
    EXPECT_TRUE(shown);
    test::press_and_release(app->window.main_window, GDK_Escape);  // nothing to close
    EXPECT_FALSE(console->console.is_open());
}

std::string language_name(const ::testing::TestParamInfo<int>& info)
{
    return lang_table[info.param].code;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, MenuKeyboard, ::testing::Range(0, LANGUAGE_COUNT),
                         language_name);

// Alt+T on the keyboard, as the window gets it from X in English.
class AltT : public MenuKeyboard {};

TEST_P(AltT, OpensTools)
{
    EXPECT_EQ(mnemonic_of(tools_menu()), static_cast<guint>(GDK_t));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), GDK_t, &keys, &n));
    const guint16 keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    EXPECT_FALSE(tools_shown());
    auto press = [&] {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(app->window.main_window)));
        ev->key.keyval = GDK_t;
        ev->key.state = GDK_MOD1_MASK;
        ev->key.hardware_keycode = keycode;
        ev->key.send_event = TRUE;
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    };
    press();
    EXPECT_TRUE(test::wait_until("the Tools menu shown", [&] {
        again(press);
        return tools_shown();
    }));
}

INSTANTIATE_TEST_SUITE_P(English, AltT, ::testing::Values(0), language_name);

}  // namespace
}  // namespace qv
