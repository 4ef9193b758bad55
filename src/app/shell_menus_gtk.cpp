#include "app/shell_menus_gtk.h"

#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "settings/themes.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

// What an item of the Language menu calls, kept with the item.
struct LanguageChoice {
    std::function<void(std::string_view)> choose;
    const char* code;
};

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
    for (int i = 0; lang_table[i].code; ++i) {
        GtkWidget* mi = new_menu_item(lang_table[i].menu_name);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        auto* choice = new LanguageChoice{choose, lang_table[i].code};
        g_object_set_data_full(
            G_OBJECT(mi), "qv-language-choice", choice,
            +[](gpointer d) { delete static_cast<LanguageChoice*>(d); });
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer d) {
                             const auto* c = static_cast<const LanguageChoice*>(d);
                             c->choose(c->code);
                         }),
                         choice);
    }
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
