// The modifiers a key press is made with, the lock keys left out: Caps
// Lock, Num Lock and Scroll Lock are states that stay on, not keys held, so
// no key handler may take one for a held modifier (on X11 Num Lock is
// usually Mod2, one of the modifiers Alt might also sit on).
#pragma once
#include <gtk/gtk.h>

namespace qv {

// The modifier bits that stand for a lock on the event's display: Caps Lock
// (GDK_LOCK_MASK), Mod2, and whichever modifiers the keyboard map binds Num
// Lock and Scroll Lock to.
guint lock_modifiers(const GdkEventKey* event);

// The event's modifier state without the lock modifiers.
guint held_modifiers(const GdkEventKey* event);

}  // namespace qv
