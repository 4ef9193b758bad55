// The "Remote access" window around the relay session: password entry,
// the Connect toggle, the connection and status labels and the
// reconnection check box.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "net/remote_session.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class RemoteWindow final : public RemoteView {
public:
    RemoteWindow(Link& link, Clock& clock, EventPump& events, CanAnalyzer& can_analyzer,
                 Dialogs& dialogs, HostPort server = relay_server_from_environment());
    ~RemoteWindow() override;

    // Nothing when the window exists; otherwise closes the tool windows and
    // the link, empties the console, builds the window and hides the main
    // window.
    void open_remote_access();
    bool exists() const { return remote_window != nullptr; }
    // One main-loop turn while the window exists.
    void pump() { session.remote_pump(); }
    // The window's close button: disconnect, destroy, main window back,
    // programmer link closed.
    void close();

    // RemoteView
    std::string password() override;
    void set_toggle(bool active) override;
    void set_connected_look(bool connected) override;
    void set_connection_label(const std::string& text) override;
    void set_status_label(const std::string& text) override;
    bool reconnect_ticked() override;
    void set_reconnect_ticked(bool ticked) override;
    void show_message(const std::string& text) override { dialogs_.show_message(text); }

    // Set by the program.
    std::function<void()> close_tool_windows;
    std::function<void()> empty_console;
    GtkWidget* main_window = nullptr;

    RemoteSession session;
    GtkWidget* remote_window = nullptr;
    GtkWidget* password_entry = nullptr;
    GtkWidget* toggle = nullptr;
    GtkWidget* connection_label = nullptr;
    GtkWidget* status_label = nullptr;
    GtkWidget* reconnect_check = nullptr;

private:
    Link& link_;
    Dialogs& dialogs_;
    bool setting_toggle_ = false;
};

}  // namespace qv
