// The "Signal monitor" window: 96 tiles, one per signal bit, in two grids of
// six columns (bits 0-47 above, 48-95 below). Each column is one byte of the
// signal state, least significant bit at the top. A tile lights up in its
// signal's colour while the bit is on. A tile is a framed box, not an
// insensitive button: an insensitive label is drawn embossed in grey, which
// cannot be read on a lit tile; the names stay black.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <cstdint>

#include "link/link.h"
#include "tools/signal_monitor.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class SignalMonitorWindow {
public:
    // `font` (the program's small font) draws the names; none keeps the theme's.
    explicit SignalMonitorWindow(Link& link, PangoFontDescription* font = nullptr)
        : monitor(link), link_(link), font_(font)
    {
    }
    ~SignalMonitorWindow();
    SignalMonitorWindow(const SignalMonitorWindow&) = delete;
    SignalMonitorWindow& operator=(const SignalMonitorWindow&) = delete;

    // "Signal monitor" in the tools panel: raises the window when it exists,
    // otherwise creates it, every tile dark, while a programmer is open.
    void open();
    // Destroys the window if it exists (its close button, close_tool_windows).
    void close();
    bool is_open() const { return signal_monitor_window != nullptr; }

    // Called by the main loop once per turn in SessionRunning while the window is
    // open: repaints the tiles whose bit this turn's reply changed, then
    // asks again.
    void signal_monitor_poll();

    GtkWidget* signal_monitor_window = nullptr;
    std::array<GtkWidget*, SIGNAL_BITS> tiles{};
    SignalMonitor monitor;
    // Tile paints since the program started.
    uint64_t tile_repaints = 0;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    GtkWidget* build_grid(int first_bit);
    void paint(int bit, bool on);

    Link& link_;
    PangoFontDescription* font_;
};

// Keeps the SignalMonitorWindow: its tools panel button, closer and poll
// routine.
void register_signal_monitor(Services& s, FeatureRegistry& r);

}  // namespace qv
