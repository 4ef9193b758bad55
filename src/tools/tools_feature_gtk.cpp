#include "tools/tools_feature_gtk.h"

#include "tools/event_memory_window_gtk.h"
#include "tools/tools_panel_gtk.h"

namespace qv {

void register_tools_panel(Services& s, FeatureRegistry& r)
{
    ToolsPanel& panel = r.keep(std::make_unique<ToolsPanel>(s.save_mark, r));
    // After the settings pages (rank 10), below them.
    r.on_unit_accepted(20, [&s, &panel] { panel.build(s.shell.content_box()); });
    r.on_pages_prepared(10, [&s, &panel] { panel.build(s.shell.content_box(), true); });
    // A panel below pages prepared without a unit belongs to no unit: a
    // programmer that goes before any unit answered leaves it.
    r.on_tear_down(20, [&panel] {
        if (!panel.without_unit)
            panel.destroy();
    });
}

void register_event_memory(Services& s, FeatureRegistry& r)
{
    EventMemoryWindow& w = r.keep(std::make_unique<EventMemoryWindow>(s.link, s.dialogs));
    r.add_tool_button({.rank = 30, .text = TXT_EVENT_MEMORY, .action = [&w] { w.open(); }});
    r.add_tool_window({50, "event memory", [&w] { w.close(); }});
    r.add_poll({40, "event_memory_poll", while_running(s.session, [&w] { return w.is_open(); }),
                [&w] { w.event_memory_poll(); }});
}

}  // namespace qv
