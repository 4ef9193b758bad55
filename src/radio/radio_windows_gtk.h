// The radio windows together: the radio monitor and the radio module
// window share the module's one-wire ID and the negotiation flag, and the
// monitor closes the module window before it opens.
#pragma once
#include <memory>

#include "radio/radio_module_window_gtk.h"
#include "radio/remote_monitor_window_gtk.h"

namespace qv {

class RadioWindows {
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

    // The exchanges with the radio module, for the console's radio mode and
    // remote access; they run while the radio module window is open or
    // remote access says it runs (module_window.module.remote_access_running).
    RadioTunnel& tunnel() { return module_window.module.tunnel; }

    RadioShared shared;
    RadioModuleWindow module_window;
    RemoteMonitorWindow monitor_window;
};

}  // namespace qv
