// "Prepare configuration...": the modal dialog that asks for the firmware
// version (the catalogue's versions in a list, or typed) and its variant
// (A or B) for settings pages prepared without a unit.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "ui/dialogs_gtk.h"

namespace qv {

struct PreparedChoice {
    uint32_t firmware_version = 0;  // major << 8 | minor
    char variant = 'A';
};

// Runs the dialog until "OK" with a version the program knows, "Cancel" or
// its close button. `versions` (ascending) fill the list; the newest is
// shown first, FW_NEWEST_KNOWN when the list is empty. A text that is no
// version, or a version the program has no rules for, is refused with a
// message and the dialog stays.
std::optional<PreparedChoice> run_prepare_dialog(const std::vector<uint32_t>& versions,
                                                 GtkWindow* parent, Dialogs& dialogs,
                                                 EventPump& events, Clock& clock);

}  // namespace qv
