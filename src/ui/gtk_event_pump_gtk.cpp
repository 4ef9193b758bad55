/*
 * Drains the GTK event queue, handling every pending event before returning.
 */
#include "ui/gtk_event_pump_gtk.h"

#include <gtk/gtk.h>

namespace qv {

void GtkEventPump::pump()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

}  // namespace qv
