// The "Radio monitor" window: the one-wire ID, "Program remotes", "Erase
// remotes", the status label and the large reception indicator. It draws
// RemoteMonitor's data and forwards its buttons.
#pragma once
#include <gtk/gtk.h>

#include "radio/remote_monitor.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/dialogs_gtk.h"

namespace qv {

// Width and height, in pixels, of the square reception indicator button.
constexpr int INDICATOR_SIZE = 120;

// Owns its RemoteMonitor and hands it itself as the view, so each drawing call the monitor makes
// lands on this window's widgets.
class RemoteMonitorWindow final : public RemoteMonitorView {
public:
    RemoteMonitorWindow(Link& link, Clock& clock, EventPump& events, RadioShared& shared,
                        Dialogs& dialogs, BusyCursor& busy);
    ~RemoteMonitorWindow() override;
    // Copying is deleted because the GTK signal handlers hold this object's address.
    RemoteMonitorWindow(const RemoteMonitorWindow&) = delete;
    RemoteMonitorWindow& operator=(const RemoteMonitorWindow&) = delete;

    void open() { monitor.open_radio_monitor(); }
    void close() { monitor.close_radio_monitor(); }
    bool is_open() const { return monitor.is_open(); }
    // For the main loop to call each turn; it does nothing while the monitor is closed.
    void poll() { monitor.radio_monitor_poll(); }

    // RemoteMonitorView
    void show_message(const std::string& text) override { dialogs_.show_message(text); }
    void busy_on() override { busy_.busy_on(); }
    void busy_off() override { busy_.busy_off(); }
    void build() override;
    void destroy() override;
    void present() override;
    void refresh() override;

    RemoteMonitor monitor;

    // Null while no window exists; on_destroyed resets these pointers together.
    GtkWidget* monitor_window = nullptr;
    GtkWidget* id_label = nullptr;
    GtkWidget* program_button = nullptr;
    GtkWidget* erase_button = nullptr;
    GtkWidget* status_label = nullptr;
    GtkWidget* indicator = nullptr;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Dialogs& dialogs_;
    BusyCursor& busy_;
};

}  // namespace qv
