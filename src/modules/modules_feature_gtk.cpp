#include "modules/modules_feature_gtk.h"

#include "config/settings_pages_gtk.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/radio_windows_gtk.h"

namespace qv {

void register_additional_modules(Services& s, FeatureRegistry& r)
{
    UnitFacts& facts = s.facts;
    AdditionalModulesWindow& w = r.keep(std::make_unique<AdditionalModulesWindow>(
        s.link, s.clock, s.dialogs, s.busy, [&facts] { return facts.firmware_version; }));

    if (RadioWindows* radio = r.find<RadioWindows>()) {
        w.modules.radio_id_changed = [radio](const OnewireId& id) { radio->shared.radio_onewire_id = id; };
        w.modules.radio_resume = [radio] { radio->tunnel().radio_resume(); };
        w.open_module_window = [radio](int slot) {
            if (slot == SLOT_DIZEROD)
                radio->module_window.open();
            else if (slot == SLOT_DIVIVOR)
                radio->monitor_window.open();
        };
        w.close_module_window = [radio](int slot) {
            if (slot == SLOT_DIZEROD)
                radio->module_window.close();
            else if (slot == SLOT_DIVIVOR)
                radio->monitor_window.close();
        };
    }

    if (SettingsPages* pages = r.find<SettingsPages>()) {
        auto update = [pages, &w] {
            if (pages->aux_summary_label)
                gtk_label_set_text(GTK_LABEL(pages->aux_summary_label),
                                   ui_text(TextId{text_number(TXT_AUX_NOT_CONNECTED) +
                                                  w.modules.read_aux_summary()}));
        };
        w.modules.update_aux_summary = update;
        pages->update_aux_summary = update;
    }

    r.set_tool_button(ToolButton::AdditionalModules, [&w] { w.open_modules_window(); });
    r.add_tool_window_closer(ToolWindow::AdditionalModules, [&w] { w.close(); });
}

}  // namespace qv
