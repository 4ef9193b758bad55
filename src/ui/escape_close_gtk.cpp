#include "ui/escape_close_gtk.h"

#include <gdk/gdkkeysyms.h>

#include "ui/key_modifiers_gtk.h"

namespace qv {

void close_as_from_title_bar(GtkWidget* window)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    if (GdkWindow* w = gtk_widget_get_window(window))
        event->any.window = GDK_WINDOW(g_object_ref(w));
    event->any.send_event = TRUE;
    // Held while the handlers run: one of them may destroy it.
    g_object_ref(window);
    gboolean kept = FALSE;
    g_signal_emit_by_name(window, "delete-event", event, &kept);
    if (!kept)
        gtk_widget_destroy(window);
    g_object_unref(window);
    gdk_event_free(event);
}

void close_on_escape(GtkWidget* window)
{
    // Once per window, however often it is asked.
    if (g_object_get_data(G_OBJECT(window), "qv-escape-closes"))
        return;
    g_object_set_data(G_OBJECT(window), "qv-escape-closes", window);
    // After the window's own handler: the focused widget (an open list,
    // an entry's completion) sees the key first.
    g_signal_connect_after(window, "key-press-event",
                           G_CALLBACK(+[](GtkWidget* self, GdkEventKey* ev, gpointer) -> gboolean {
                               if (ev->keyval != GDK_Escape || held_modifiers(ev) != 0)
                                   return FALSE;
                               close_as_from_title_bar(self);
                               return TRUE;
                           }),
                           nullptr);
}

}  // namespace qv
