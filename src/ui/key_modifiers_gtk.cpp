#include "ui/key_modifiers_gtk.h"

#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace qv {

guint lock_modifiers(const GdkEventKey* event)
{
    // Caps Lock has a bit of its own; Mod2 is Num Lock on every usual X11
    // keyboard map, and is left out even when the map cannot be read.
    guint locks = GDK_LOCK_MASK | GDK_MOD2_MASK;
    GdkDisplay* display = event && event->window ? gdk_drawable_get_display(event->window)
                                                 : gdk_display_get_default();
    if (display) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        locks |= XkbKeysymToModifiers(x, XK_Num_Lock);
        locks |= XkbKeysymToModifiers(x, XK_Scroll_Lock);
    }
    return locks;
}

guint held_modifiers(const GdkEventKey* event)
{
    return event->state & ~lock_modifiers(event);
}

}  // namespace qv
