// The "Event memory" window: the unit's three last alarm causes in three
// read-only entries, refreshed by the window's poll routine, and "Erase".
#pragma once
#include <gtk/gtk.h>

#include <array>

#include "link/link.h"
#include "tools/event_memory.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class EventMemoryWindow {
public:
    EventMemoryWindow(Link& link, Dialogs& dialogs) : memory(link), link_(link), dialogs_(dialogs)
    {
    }
    ~EventMemoryWindow();
    EventMemoryWindow(const EventMemoryWindow&) = delete;
    EventMemoryWindow& operator=(const EventMemoryWindow&) = delete;

    // "Event memory" in the tools panel: raises the window when it exists,
    // otherwise creates it while a programmer is open.
    void open();
    // Destroys the window if it exists (its close button, close_tool_windows).
    void close();
    bool is_open() const { return event_memory_window != nullptr; }

    // Called by the main loop once per turn in SessionRunning while the window is
    // open: shows the codes of this turn's reply and asks again every 8th
    // turn.
    void event_memory_poll();
    // "Erase": asks first, with No as the default answer (the alarm causes
    // may be evidence); then three zero codes, and the entries follow with
    // the next reply.
    void erase();

    GtkWidget* event_memory_window = nullptr;
    std::array<GtkWidget*, EVENT_COUNT> entries{};
    GtkWidget* erase_button = nullptr;
    // The request counter lives as long as the program, not the window.
    EventMemory memory;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    void show_codes(const EventCodes& codes);

    Link& link_;
    Dialogs& dialogs_;
};

}  // namespace qv
