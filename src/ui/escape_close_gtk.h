// Escape closes a tool window as its close button in the title bar does:
// the window's own delete handler runs (it may ask first, or only hide the
// window) and, when it does not keep the window, the window is destroyed.
#pragma once
#include <gtk/gtk.h>

namespace qv {

// Escape pressed in `window` without a held modifier closes it, unless the
// focused widget took the key for itself. Asking again for the same window
// changes nothing.
void close_on_escape(GtkWidget* window);

// Closes `window` as the window manager's close button does.
void close_as_from_title_bar(GtkWidget* window);

}  // namespace qv
