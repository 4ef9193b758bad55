// The radio windows together: the radio monitor and the radio module
// window share the module's one-wire ID and the negotiation flag, and the
// monitor closes the module window before it opens. Other features reach
// them through RadioWindowControl and the tunnel through RadioRequests.
#pragma once
#include <memory>

#include "radio/radio_module_window_gtk.h"
#include "radio/radio_window_control.h"
#include "radio/remote_monitor_window_gtk.h"

namespace qv {

class RadioWindows final : public RadioWindowControl {
public:
    RadioWindows(Link& link, Clock& clock, EventPump& events, Dialogs& dialogs, BusyCursor& busy)
        : module_window(link, clock, events, shared, dialogs, busy),
          monitor_window(link, clock, events, shared, dialogs, busy)
    {
        monitor_window.monitor.radio_window_open = [this] {
            return module_window.module.present();
        };
        monitor_window.monitor.close_radio_window = [this] { module_window.close(); };
    }

    // The exchanges with the radio module, for the console's radio mode,
    // remote access and the radio firmware update; they run while the
    // radio module window is open or another feature uses the tunnel
    // (module_window.module.tunnel_used_elsewhere).
    RadioTunnel& tunnel() { return module_window.module.tunnel; }

    // RadioWindowControl
    void open_module_window() override { module_window.open(); }
    void close_module_window() override { module_window.close(); }
    bool module_window_open() const override { return module_window.is_open(); }
    void open_monitor_window() override { monitor_window.open(); }
    void close_monitor_window() override { monitor_window.close(); }
    bool monitor_window_open() const override { return monitor_window.is_open(); }
    void set_radio_onewire_id(const std::array<uint8_t, 8>& id) override
    {
        shared.radio_onewire_id = id;
    }

    RadioShared shared;
    RadioModuleWindow module_window;
    RemoteMonitorWindow monitor_window;
};

}  // namespace qv
