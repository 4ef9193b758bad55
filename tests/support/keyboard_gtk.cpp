/*
 * Feeds one key to a toplevel as GTK's own press and release events, dispatched through
 * gtk_main_do_event and carrying the hardware keycode found in the default keymap.
 */
#include "support/keyboard_gtk.h"

#include <initializer_list>

namespace qv::test {

void press_and_release(GtkWidget* toplevel, guint keyval)
{
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    guint16 keycode = 0;
    // The first keymap entry is used; when the keyval has none, the keycode stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
        ev->key.keyval = keyval;
        ev->key.hardware_keycode = keycode;
        ev->key.send_event = TRUE;
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
}

}  // namespace qv::test
