// Finding and pressing widgets in real GTK windows from tests.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// Every descendant of `root` (depth first), root included.
std::vector<GtkWidget*> all_widgets(GtkWidget* root);
// The first button under root whose label (or child label) reads `label`.
GtkWidget* find_button(GtkWidget* root, const std::string& label);
// The texts of all labels under root, in order.
std::vector<std::string> label_texts(GtkWidget* root);
// Toplevel windows that are currently shown.
std::vector<GtkWidget*> visible_toplevels();
// Handle pending events.
void pump_events();
// Press the button labelled `label` in whatever window shows it, from a
// timer that fires while a blocking dialog handles events. `seen` gets the
// window holding the button just before the click.
void click_later(const std::string& label, std::function<void(GtkWidget*)> seen = {});

}  // namespace qv::test
