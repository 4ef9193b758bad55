// The configuration feature: the settings pages with their tools panel
// buttons ("Default settings", "Load", "Save"), the Tools menu's
// configuration file items, and "Prepare configuration...", which builds
// the pages for a chosen firmware while no unit is identified.
#pragma once
#include <string>

#include "config/aux_summary.h"
#include "config/config_loaded_hook.h"
#include "config/config_save.h"
#include "config/prepare_dialog_gtk.h"
#include "config/settings_pages_gtk.h"
#include "firmware/firmware_changes.h"
#include "link/unit_facts.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// The feature's own state, kept in the registry. It offers the pages and
// their Save (ConfigPages, with the ConfigSaveHooks others provide), the
// AUX summary row and the CAN level for "Change firmware"; it needs the
// firmware feature's changes and the accessory modules' AUX summary.
class ConfigFeature final : public ConfigPages, public AuxSummaryRow, public CanLevelSource {
public:
    ConfigFeature(Services& s, const FeatureRegistry& r, SettingsPages& pages)
        : s_(s), r_(r), pages_(pages)
    {
    }

    // "Prepare configuration...": the dialog over the catalogue's versions
    // in `firmware_folder`, then prepare(). Does nothing while a unit is
    // identified.
    void prepare_configuration(const std::string& firmware_folder);
    // Pages for `choice` without a unit: built with the defaults as
    // "Default settings" fills them, the tools panel below them (its unit
    // buttons insensitive), the window title saying so. Pages prepared
    // before are replaced. Does nothing while a unit is identified.
    void prepare(const PreparedChoice& choice);
    // A unit was accepted: its own pages replace any prepared ones.
    void unit_accepted();
    // The connection went: the unit's pages go; prepared ones stay.
    void tear_down();
    // The save asks for other firmware for `can_level`: a save in progress
    // ends for its hooks first. True when a flash was started.
    bool hand_over_to_firmware_change(int64_t can_level);

    // Before something replaces the unit's pages or their edits (a load
    // from the unit, the defaults, a file, a close, a restart): with
    // changes not saved to the unit, asks "Save the changes to the unit?".
    // Save runs the Save button; Discard lets them go; Cancel keeps them.
    // True when the caller may go on: nothing to lose, Discard, or a Save
    // that wrote. Pages prepared without a unit are not asked about.
    bool edits_may_go();

    // The facts of prepared pages; the real UnitFacts are never touched.
    const UnitFacts& prepared_facts() const { return prepared_; }

    // ConfigPages
    SettingsPages& pages() override { return pages_; }
    WriteResult save() override;
    // AuxSummaryRow
    void refresh_aux_summary() override;
    // CanLevelSource
    int64_t current_can_level() const override { return pages_.current_can_level(); }

    // What the feature requires, bound once every feature has registered.
    Required<FirmwareChanges> firmware;
    Required<AuxSummarySource> aux_summary;
    RequiredAll<ConfigSaveHook> save_hooks;
    RequiredAll<ConfigLoadedHook> loaded_hooks;

private:
    void end_save(WriteResult result);

    Services& s_;
    const FeatureRegistry& r_;
    SettingsPages& pages_;
    UnitFacts prepared_;
    // A Save in progress, and whether its hooks have heard its end.
    bool saving_ = false;
    bool save_ended_ = false;
};

// Keeps the SettingsPages and a ConfigFeature.
void register_settings_pages(Services& s, FeatureRegistry& r);

}  // namespace qv
