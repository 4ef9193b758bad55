// Mnemonics for the menus, in every language: each item of a menu (and
// each menu of the menu bar) underlines one letter of its own label, no
// two items of one menu the same letter, so Alt+T opens Tools in English
// and Alt with the underlined letter of each translated title opens it.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace qv {

// The place (in characters) of the letter each label gets, or -1 when no
// letter is left for it. Labels earlier in the list choose first: the
// first letter of a word, else any other letter or digit, compared without
// case. A label whose letters are all taken takes one from an earlier label
// that can move to another free letter of its own, so as many labels as
// possible get one.
std::vector<int> mnemonic_positions(const std::vector<std::string>& labels);

// Gives the items of `shell` (a menu bar or a menu) their mnemonics, and
// the items of every submenu below them theirs. An item keeps its letter
// while its label stays the same; a label replaced by gtk_label_set_text
// loses it until this is called again.
void give_mnemonics(GtkWidget* shell);

}  // namespace qv
