// The "Diagnostics" window: seven rows of caption and value, filled from
// every diagnostic frame (command 15) that arrives while it is open. It
// sends nothing of its own. The unit sends these frames whenever it likes,
// so one may arrive while another exchange waits for its reply; the window
// subscribes to them for as long as it is open, so none is lost, and shows
// the latest in its poll routine.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <optional>

#include "link/link.h"
#include "link/subscription.h"
#include "tools/diagnostics.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class DiagnosticsWindow {
public:
    explicit DiagnosticsWindow(Link& link) : link_(link) {}
    ~DiagnosticsWindow();
    DiagnosticsWindow(const DiagnosticsWindow&) = delete;
    DiagnosticsWindow& operator=(const DiagnosticsWindow&) = delete;

    // "Diagnostics" in the tools panel: raises the window when it exists,
    // otherwise creates it while a programmer is open.
    void open();
    // Destroys the window if it exists (its close button, close_tool_windows).
    void close();
    bool is_open() const { return diagnostics_window != nullptr; }

    // Called by the main loop once per turn in SessionRunning while the window is
    // open: shows the latest whole diagnostic frame that arrived since the
    // last turn, if any.
    void diagnostics_poll();

    GtkWidget* diagnostics_window = nullptr;
    std::array<GtkWidget*, DIAGNOSTIC_ROWS> captions{};
    std::array<GtkWidget*, DIAGNOSTIC_ROWS> values{};
    // Frames shown since the program started.
    uint64_t frames_shown = 0;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    void show_rows(const DiagnosticRows& rows);

    Link& link_;
    // Held while the window is open.
    Subscription frames_;
    // The latest frame not yet shown.
    std::optional<DiagnosticValues> pending_;
};

// Keeps the DiagnosticsWindow: its tools panel button, closer and poll
// routine.
void register_diagnostics(Services& s, FeatureRegistry& r);

}  // namespace qv
