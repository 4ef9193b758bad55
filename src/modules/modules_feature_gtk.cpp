#include "modules/modules_feature_gtk.h"

#include "config/settings_pages_gtk.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/fortin_window_gtk.h"
#include "modules/radio_windows_gtk.h"

namespace qv {

void register_additional_modules(Services& s, FeatureRegistry& r)
{
    UnitFacts& facts = s.facts;
    AdditionalModulesWindow& w = r.keep(std::make_unique<AdditionalModulesWindow>(
        s.link, s.clock, s.dialogs, s.busy, [&facts] { return facts.firmware_version; }));

    FortinWindow& fortin = r.keep(std::make_unique<FortinWindow>(s.link));
    RadioWindows* radio = r.find<RadioWindows>();
    fortin.blocked = [radio] {
        return radio && (radio->module_window.is_open() || radio->monitor_window.is_open());
    };

    if (radio) {
        radio->module_window.module.before_build = [&fortin] { fortin.close_fortin_window(); };
        w.modules.radio_id_changed = [radio](const OnewireId& id) { radio->shared.radio_onewire_id = id; };
        w.modules.radio_resume = [radio] { radio->tunnel().radio_resume(); };
        w.open_module_window = [radio, &fortin](int slot) {
            if (slot == SLOT_VEV_IVADOR)
                fortin.open_fortin_window();
            else if (slot == SLOT_DIZEROD)
                radio->module_window.open();
            else if (slot == SLOT_DIVIVOR)
                radio->monitor_window.open();
        };
        w.close_module_window = [radio, &fortin](int slot) {
            if (slot == SLOT_VEV_IVADOR)
                fortin.close_fortin_window();
            else if (slot == SLOT_DIZEROD)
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
    r.add_tool_window_closer(ToolWindow::VevIvador, [&fortin] { fortin.close_fortin_window(); });
    r.add_poll(PollSlot::VevIvador, [&fortin] { return fortin.is_open(); },
               [&fortin] { fortin.fortin_window_poll(); });
}

}  // namespace qv
