#include "ui/key_modifiers_gtk.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Key presses as the X server reports them, with Caps Lock and Num Lock
// (Mod2) on or off: what is held stays, the locks go.
TEST(KeyModifiers, LocksAreNoHeldModifiers)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    const guint C = GDK_CONTROL_MASK, ALT = GDK_MOD1_MASK, SHIFT = GDK_SHIFT_MASK,
                NUM = GDK_MOD2_MASK, CAPS = GDK_LOCK_MASK;
    struct Case {
        guint state, held;
    };
    const Case cases[] = {
        {C, C},
        {C | NUM, C},
        {C | CAPS, C},
        {C | ALT | NUM | CAPS, C | ALT},
        {SHIFT | CAPS, SHIFT},
        {NUM | CAPS, 0},
    };
    for (const Case& c : cases) {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        ev->key.keyval = GDK_f;
        ev->key.state = c.state;
        const guint locks = lock_modifiers(&ev->key);
        EXPECT_EQ(held_modifiers(&ev->key), c.held) << "state " << c.state;
        // Whatever else the keyboard map makes a lock, Alt and Control are
        // never one.
        EXPECT_EQ(locks & (C | ALT | SHIFT), 0u);
        gdk_event_free(ev);
    }
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace qv
