// The radio windows' icons: button and state icons, device types, level
// and signal steps. They are drawn here in code, 33 x 33 pixels, so the
// program carries no image files for them.
#pragma once
#include <gtk/gtk.h>

#include "radio/radio_protocol.h"

namespace qv {

constexpr int RADIO_ICON_SIZE = 33;

// A button or state icon at `position` of a row of device `type`.
GtkWidget* radio_button_icon(int type, int position, IconImage image);
GtkWidget* radio_type_icon(TypeIcon icon);
// LEVEL_SPECIAL, LEVEL_NONE (an empty cell) or 0..5.
GtkWidget* radio_level_icon(int level);
// 0 strongest .. 4 weakest; -1 an empty cell.
GtkWidget* radio_signal_icon(int step);

}  // namespace qv
