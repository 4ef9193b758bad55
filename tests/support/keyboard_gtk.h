// Keys pressed on shown windows as the keyboard sends them.
#pragma once
#include <gtk/gtk.h>

namespace qv::test {

// One key pressed and let go on a shown toplevel: the window hands it to
// its focus widget, whose key bindings (which look at the hardware key
// code) act on it, as with a real key.
void press_and_release(GtkWidget* toplevel, guint keyval);

}  // namespace qv::test
