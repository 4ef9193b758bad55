#include "app/shell_menus_gtk.h"

#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "settings/themes.h"
#include "ui/widgets_gtk.h"

#include <vector>

namespace qv {

namespace {

// What the items of the Language menu call, kept with the menu.
struct LanguageChoice {
    std::function<void(std::string_view)> choose;
    // The items in table order, to mark the language in use again.
    std::vector<GtkWidget*> items;
    // While the mark is put back: the activation that causes is no choice.
    bool marking = false;
};

// Marks the item of the language in use.
void mark_current_language(LanguageChoice& c)
{
    const std::size_t current = static_cast<std::size_t>(lang_index());
    if (current >= c.items.size())
        return;
    c.marking = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(c.items[current]), TRUE);
    c.marking = false;
}

// Kept with the Themes menu.
struct ThemeChoice {
    std::function<bool()> may_leave;
};

}  // namespace

GtkWidget* build_language_menu(std::function<void(std::string_view code)> choose)
{
    GtkWidget* item = new_menu_item(ui_text(TXT_LANGUAGE));
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    auto* choice = new LanguageChoice{std::move(choose), {}};
    g_object_set_data_full(
        G_OBJECT(menu), "qv-language-choice", choice,
        +[](gpointer d) { delete static_cast<LanguageChoice*>(d); });
    // Radio items: the language in use is the marked one.
    GSList* group = nullptr;
    for (int i = 0; lang_table[i].code; ++i) {
        GtkWidget* mi = gtk_radio_menu_item_new_with_label(group, lang_table[i].menu_name);
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(mi));
        gtk_misc_set_alignment(GTK_MISC(child_label(mi)), 0.0f, 0.5f);
        gtk_widget_show(mi);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        g_object_set_data(G_OBJECT(mi), "qv-language-code", const_cast<char*>(lang_table[i].code));
        choice->items.push_back(mi);
    }
    mark_current_language(*choice);
    for (GtkWidget* mi : choice->items)
        g_signal_connect(
            mi, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer d) {
                auto* c = static_cast<LanguageChoice*>(d);
                // The item left by the choice of another is
                // activated too, turning it off.
                if (c->marking || !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(self)))
                    return;
                c->choose(static_cast<const char*>(
                    g_object_get_data(G_OBJECT(self), "qv-language-code")));
                // Still here: the language did not change (the
                // user stayed, or chose the one in use).
                mark_current_language(*c);
            }),
            choice);
    return item;
}

GtkWidget* build_themes_menu(const std::string& program_path, std::function<bool()> may_leave)
{
    std::optional<std::string> dir = themes_directory(program_path);
    if (!dir)
        return nullptr;
    ThemeList themes = list_themes(*dir);
    if (!themes.directory_found)
        return nullptr;
    GtkWidget* item = new_menu_item(ui_text(TXT_THEMES));
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    auto* choice = new ThemeChoice{std::move(may_leave)};
    g_object_set_data_full(
        G_OBJECT(menu), "qv-theme-choice", choice,
        +[](gpointer d) { delete static_cast<ThemeChoice*>(d); });
    for (const std::string& name : themes.names) {
        GtkWidget* mi = new_menu_item(name.c_str());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        // The item's label is the theme name.
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer d) {
                             const auto* c = static_cast<const ThemeChoice*>(d);
                             if (c->may_leave && !c->may_leave())
                                 return;
                             GtkWidget* label = gtk_bin_get_child(GTK_BIN(self));
                             apply_theme(gtk_label_get_text(GTK_LABEL(label)));
                         }),
                         choice);
    }
    return item;
}

}  // namespace qv
