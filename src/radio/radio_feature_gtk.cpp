#include "radio/radio_feature_gtk.h"

#include "radio/radio_windows_gtk.h"

namespace qv {

RadioWindows& register_radio(Services& s, FeatureRegistry& r)
{
    RadioWindows& w =
        r.keep(std::make_unique<RadioWindows>(s.link, s.clock, s.events, s.dialogs, s.busy));
    GtkWidget* main_window = s.main_window;
    w.module_window.program_maximized = [main_window] {
        GdkWindow* g = main_window ? gtk_widget_get_window(main_window) : nullptr;
        return g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_MAXIMIZED);
    };
    r.add_tool_window_closer(ToolWindow::RadioMonitor, [&w] { w.monitor_window.close(); });
    r.add_tool_window_closer(ToolWindow::RadioModule, [&w] { w.module_window.close(); });
    r.add_poll(
        PollSlot::RadioMonitor, [&w] { return w.monitor_window.is_open(); },
        [&w] { w.monitor_window.poll(); });
    r.add_poll(
        PollSlot::RadioModule, [&w] { return w.module_window.is_open(); },
        [&w] { w.module_window.poll(); });
    return w;
}

}  // namespace qv
