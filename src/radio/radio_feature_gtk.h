// The radio windows join the program: the radio monitor and the radio
// module window, their closers and poll routines. They open from the
// additional-modules window, which finds them with
// registry.find<RadioWindows>().
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the RadioWindows.
class RadioWindows;
RadioWindows& register_radio(Services& s, FeatureRegistry& r);

}  // namespace qv
