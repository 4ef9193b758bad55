// The Language and Themes menus of the menu bar.
#pragma once
#include <gtk/gtk.h>

#include <string>

namespace qv {

// "Language" with one item per language record, in table order; choosing
// another language restarts the program in it.
GtkWidget* build_language_menu();

// "Themes" with one item per installed theme, in byte order; nullptr when
// the themes folder beside the installation cannot be read.
GtkWidget* build_themes_menu(const std::string& program_path);

}  // namespace qv
