// The Language and Themes menus of the menu bar.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// "Language" with one radio item per language record, in table order, the
// language in use marked; choosing an item calls `choose` with its code
// (the shell restarts the program in another language). While the program
// stays in its language the mark stays with it.
GtkWidget* build_language_menu(std::function<void(std::string_view code)> choose);

// "Themes" with one item per installed theme, in byte order; nullptr when
// the themes folder beside the installation cannot be read. Choosing one
// applies it (a restart) once `may_leave` says the program may go.
GtkWidget* build_themes_menu(const std::string& program_path, std::function<bool()> may_leave);

}  // namespace qv
