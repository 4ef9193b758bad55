// The screen minima of the displays: each monitor's work area (the monitor
// less the desktop's panels, from _NET_WORKAREA where the desktop sets it).
#pragma once
#include "platform/screen.h"

namespace qv {

// The minima of all monitors of the default screen; ScreenMinima's large
// defaults when there is no screen.
ScreenMinima display_screen_minima();

}  // namespace qv
