#include "config/config_feature_gtk.h"

#include "config/settings_pages_gtk.h"
#include "firmware/firmware_install_gtk.h"

namespace qv {

void register_settings_pages(Services& s, FeatureRegistry& r)
{
    SettingsPages& pages = r.keep(std::make_unique<SettingsPages>(
        s.link, s.facts, s.dialogs, s.settings, s.widget_kit, s.save_mark));
    pages.set_pin_item_visible = [&s](bool visible) { s.shell.set_pin_item_visible(visible); };
    pages.busy_on = [&s] { s.busy.busy_on(); };
    pages.busy_off = [&s] { s.busy.busy_off(); };

    FirmwareFeature* firmware = r.find<FirmwareFeature>();
    pages.on_change_firmware = [&s, firmware](int64_t level) {
        return change_firmware(s, CATALOGUE_MATCH_UNIT, level,
                               firmware ? firmware->folder : std::string()) ==
               FirmwareChangeResult::flash_started;
    };
    if (firmware)
        firmware->can_level = [&pages] { return pages.current_can_level(); };

    r.set_tool_button(ToolButton::DefaultSettings, [&pages] { pages.restore_defaults(); });
    r.set_tool_button(ToolButton::Load, [&pages] { pages.load_configuration(LOAD_FROM_UNIT); });
    r.set_tool_button(ToolButton::Save, [&pages] { pages.write_configuration(); });
    // Both work on the pages, which exist only while a unit is identified.
    r.set_menu_action(
        MenuItem::LoadConfigurationFile, [&pages] { pages.load_configuration_file(); }, true);
    r.set_menu_action(
        MenuItem::SaveConfigurationFile, [&pages] { pages.save_configuration_file(); }, true);

    // The pages show the PIN item for firmware that has a service PIN.
    r.on_unit_accepted([&s, &pages] { pages.build(s.shell.content_box()); });
    r.on_unit_ready([&pages] { pages.load_configuration(LOAD_SILENT); });
    r.on_tear_down([&pages] { pages.destroy(); });
}

}  // namespace qv
