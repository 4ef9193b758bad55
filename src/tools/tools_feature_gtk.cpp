#include "tools/tools_feature_gtk.h"

#include "tools/event_memory_window_gtk.h"
#include "tools/tools_panel_gtk.h"

namespace qv {

void register_tools_panel(Services& s, FeatureRegistry& r)
{
    ToolsPanel& panel = r.keep(std::make_unique<ToolsPanel>(s.save_mark));
    const FeatureRegistry* reg = &r;
    auto button = [reg](ToolButton b) { return [reg, b] { reg->run_tool_button(b); }; };
    panel.actions.open_signal_monitor = button(ToolButton::SignalMonitor);
    panel.actions.load_defaults = button(ToolButton::DefaultSettings);
    panel.actions.open_event_memory = button(ToolButton::EventMemory);
    panel.actions.load_configuration = button(ToolButton::Load);
    panel.actions.open_diagnostics = button(ToolButton::Diagnostics);
    panel.actions.write_configuration = button(ToolButton::Save);
    panel.actions.open_additional_modules = button(ToolButton::AdditionalModules);
    r.on_unit_accepted([&s, &panel] { panel.build(s.shell.content_box()); });
    r.on_pages_prepared([&s, &panel] { panel.build(s.shell.content_box(), true); });
    // A panel below pages prepared without a unit belongs to no unit: a
    // programmer that goes before any unit answered leaves it.
    r.on_tear_down([&panel] {
        if (!panel.without_unit)
            panel.destroy();
    });
}

void register_event_memory(Services& s, FeatureRegistry& r)
{
    EventMemoryWindow& w = r.keep(std::make_unique<EventMemoryWindow>(s.link));
    r.set_tool_button(ToolButton::EventMemory, [&w] { w.open(); });
    r.add_tool_window_closer(ToolWindow::EventMemory, [&w] { w.close(); });
    r.add_poll(
        PollSlot::EventMemory, [&w] { return w.is_open(); }, [&w] { w.event_memory_poll(); });
}

}  // namespace qv
