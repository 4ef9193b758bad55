#include "app/shell_menus_gtk.h"

#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "settings/themes.h"
#include "ui/widgets_gtk.h"

namespace qv {

GtkWidget* build_language_menu()
{
    GtkWidget* item = new_menu_item(ui_text(TXT_LANGUAGE));
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    for (int i = 0; lang_table[i].code; ++i) {
        GtkWidget* mi = new_menu_item(lang_table[i].menu_name);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer code) {
                             select_language(static_cast<const char*>(code));
                         }),
                         const_cast<char*>(lang_table[i].code));
    }
    return item;
}

GtkWidget* build_themes_menu(const std::string& program_path)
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
    for (const std::string& name : themes.names) {
        GtkWidget* mi = new_menu_item(name.c_str());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        // The item's label is the theme name.
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer) {
                             GtkWidget* label = gtk_bin_get_child(GTK_BIN(self));
                             apply_theme(gtk_label_get_text(GTK_LABEL(label)));
                         }),
                         nullptr);
    }
    return item;
}

}  // namespace qv
