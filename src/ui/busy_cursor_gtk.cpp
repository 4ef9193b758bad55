#include "ui/busy_cursor_gtk.h"

#include <initializer_list>

namespace qv {

BusyCursor::~BusyCursor()
{
    track(main_window_, nullptr);
    track(modules_window_, nullptr);
    if (busy_cursor_)
        gdk_cursor_unref(busy_cursor_);
}

void BusyCursor::track(GtkWidget*& slot, GtkWidget* window)
{
    if (slot)
        g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    slot = window;
    if (slot)
        g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
}

void BusyCursor::set_cursor(GdkCursor* cursor)
{
    for (GtkWidget* w : {main_window_, modules_window_}) {
        // A window not yet realized has no GDK window to carry a cursor.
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
