// The watch cursor shown while a long operation keeps the one thread busy.
#pragma once
#include <gtk/gtk.h>

#include <list>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

class BusyCursor {
public:
    BusyCursor(Clock& clock, EventPump& events) : clock_(clock), events_(events) {}
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // The windows that show the cursor: the main window, and every window a
    // feature adds while it exists (one whose own work runs under the
    // cursor). A destroyed window is forgotten by itself.
    void set_main_window(GtkWidget* window) { track(main_window_, window); }
    void add_window(GtkWidget* window);

    // Sleeps 10 ms, lets pending events run, sets the watch cursor on the
    // windows, sleeps 10 ms and lets events run again, so the cursor is on
    // screen before the caller blocks.
    void busy_on();
    // Gives the same windows their default pointer back.
    void busy_off();

private:
    static void track(GtkWidget*& slot, GtkWidget* window);
    void set_cursor(GdkCursor* cursor);

    Clock& clock_;
    EventPump& events_;
    GtkWidget* main_window_ = nullptr;
    // A list: each entry's place stays put for its weak pointer.
    std::list<GtkWidget*> windows_;
    GdkCursor* busy_cursor_ = nullptr;
};

}  // namespace qv
