// The configuration feature: the settings pages with their tools panel
// buttons ("Default settings", "Load", "Save"), the Tools menu's
// configuration file items, and "Prepare configuration...", which builds
// the pages for a chosen firmware while no unit is identified.
#pragma once
#include <string>

#include "config/prepare_dialog_gtk.h"
#include "config/settings_pages_gtk.h"
#include "link/unit_facts.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// The feature's own state, kept in the registry.
class ConfigFeature {
public:
    ConfigFeature(Services& s, const FeatureRegistry& r, SettingsPages& pages)
        : s_(s), r_(r), pages_(pages)
    {
    }

    // "Prepare configuration...": the dialog over the catalogue's versions
    // (from `firmware_folder`, the installation's when empty), then
    // prepare(). Does nothing while a unit is identified.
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

    // The facts of prepared pages; the real UnitFacts are never touched.
    const UnitFacts& prepared_facts() const { return prepared_; }

private:
    Services& s_;
    const FeatureRegistry& r_;
    SettingsPages& pages_;
    UnitFacts prepared_;
};

// Keeps the SettingsPages and a ConfigFeature. Register after the firmware
// feature: the pages hand a CAN level that needs other firmware to it.
void register_settings_pages(Services& s, FeatureRegistry& r);

}  // namespace qv
