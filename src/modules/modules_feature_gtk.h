// The additional modules window joins the program: its tools panel button,
// its closer, and the AUX summary of the settings pages. Registered after
// the settings pages and the radio windows, whose windows its rows open.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the AdditionalModulesWindow.
void register_additional_modules(Services& s, FeatureRegistry& r);

}  // namespace qv
