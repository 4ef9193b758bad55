/*
 * Creates the RadioWindows and passes them to the registry, offers their tunnel and window control
 * under "radio", and hooks every RadioTunnelUser and RadioWindowNeighbour into the module before
 * registering the closers and polls.
 */
#include "radio/radio_feature_gtk.h"

#include "radio/radio_windows_gtk.h"

namespace qv {

void register_radio(Services& s, FeatureRegistry& r)
{
    RadioWindows& w =
        r.keep(std::make_unique<RadioWindows>(s.link, s.clock, s.events, s.dialogs, s.busy));
    r.interfaces.provide<RadioRequests>("radio", w.tunnel());
    r.interfaces.provide<RadioWindowControl>("radio", w);
    const RequiredAll<RadioTunnelUser> users = r.interfaces.require_all<RadioTunnelUser>("radio");
    const RequiredAll<RadioWindowNeighbour> neighbours =
        r.interfaces.require_all<RadioWindowNeighbour>("radio");
    // The lambda keeps its own copy of the user list; the tunnel counts as used elsewhere when any
    // user reports that it is using it.
    w.module_window.module.tunnel_used_elsewhere = [users] {
        for (const RadioTunnelUser* user : users)
            if (user->using_radio_tunnel())
                return true;
        return false;
    };
    w.module_window.module.before_build = [neighbours] {
        for (RadioWindowNeighbour* neighbour : neighbours)
            neighbour->radio_window_building();
    };

    // The size rule asks how the program was started, not how the main
    // window happens to be now.
    const bool start_maximized = s.start_maximized;
    w.module_window.program_maximized = [start_maximized] { return start_maximized; };
    // The closers and polls capture w by reference, the object that r.keep returned.
    r.add_tool_window({80, "radio monitor", [&w] { w.monitor_window.close(); }});
    r.add_tool_window({90, "radio module", [&w] { w.module_window.close(); }});
    // Each poll runs only under the condition that while_running builds from the session and the
    // window's is_open.
    r.add_poll({20, "radio_monitor_poll",
                while_running(s.session, [&w] { return w.monitor_window.is_open(); }),
                [&w] { w.monitor_window.poll(); }});
    r.add_poll({50, "radio_module_poll",
                while_running(s.session, [&w] { return w.module_window.is_open(); }),
                [&w] { w.module_window.poll(); }});
}

}  // namespace qv
