// The radio windows join the program: the radio monitor and the radio
// module window, their closers and poll routines. The feature provides
// RadioRequests (its tunnel) and RadioWindowControl (radio/radio_requests.h,
// radio/radio_window_control.h), and runs every RadioTunnelUser and
// RadioWindowNeighbour another feature provides.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the RadioWindows.
void register_radio(Services& s, FeatureRegistry& r);

}  // namespace qv
