/*
 * Switches the cursor of the main window and of each added window to a watch and back. Windows are
 * held through GObject weak pointers set by track, so a destroyed window turns its slot to
 * nullptr, and add_window sweeps those empty slots. busy_on pumps events around the change so the
 * watch shows before the work starts.
 */
#include "ui/busy_cursor_gtk.h"

#include <algorithm>

namespace qv {

BusyCursor::~BusyCursor()
{
    track(main_window_, nullptr);
    for (GtkWidget*& w : windows_)
        track(w, nullptr);
    if (busy_cursor_)
        gdk_cursor_unref(busy_cursor_);
}

void BusyCursor::track(GtkWidget*& slot, GtkWidget* window)
{
    // The old weak pointer goes first, or destroying that window would later null a slot that now
    // holds another.
    if (slot)
        g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    slot = window;
    if (slot)
        g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
}

void BusyCursor::add_window(GtkWidget* window)
{
    // The places of destroyed windows go first.
    windows_.remove(nullptr);
    if (!window || window == main_window_ ||
        std::find(windows_.begin(), windows_.end(), window) != windows_.end())
        return;
    // The slot is tracked in place, because the weak pointer records the slot's own address.
    windows_.push_back(nullptr);
    track(windows_.back(), window);
}

void BusyCursor::set_cursor(GdkCursor* cursor)
{
    // A window not yet realized has no GDK window to carry a cursor.
    if (main_window_ && gtk_widget_get_window(main_window_))
        gdk_window_set_cursor(gtk_widget_get_window(main_window_), cursor);
    for (GtkWidget* w : windows_) {
        if (w && gtk_widget_get_window(w))
            gdk_window_set_cursor(gtk_widget_get_window(w), cursor);
    }
}

void BusyCursor::busy_on()
{
    clock_.sleep_ms(10);
    events_.pump();
    if (!busy_cursor_)
        busy_cursor_ = gdk_cursor_new(GDK_WATCH);
    set_cursor(busy_cursor_);
    clock_.sleep_ms(10);
    events_.pump();
}

void BusyCursor::busy_off()
{
    set_cursor(nullptr);
}

}  // namespace qv
