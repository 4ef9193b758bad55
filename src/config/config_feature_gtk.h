// The configuration feature: the settings pages with their tools panel
// buttons ("Default settings", "Load", "Save") and the Tools menu's
// configuration file items.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the SettingsPages. Register after the firmware feature: the pages
// hand a CAN level that needs other firmware to it.
void register_settings_pages(Services& s, FeatureRegistry& r);

}  // namespace qv
