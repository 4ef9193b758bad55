// The one list of the program's features.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Calls every feature's register function, in an order where a feature
// that hands work to another comes after it.
void register_features(Services& s, FeatureRegistry& r);

}  // namespace qv
