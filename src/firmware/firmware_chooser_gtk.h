// The modal file chooser of the firmware and radio-module updates.
#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "settings/settings.h"

namespace qv {

// A modal chooser titled `title` with one filter holding every pattern
// ("*.bin") and the buttons "Open" and "Cancel". It starts in
// settings.last_folder when one is known. While it is open the user
// interface keeps running and the programmer link is drained every 30 ms,
// so the programmer's buffer does not overflow. On "Open" the chooser's
// folder becomes last_folder, the settings are saved, and the chosen file's
// name is returned; on "Cancel" or close, nothing.
std::optional<std::string> choose_file(const std::vector<std::string>& patterns,
                                       const std::string& title, Settings& settings, Link& link,
                                       Clock& clock, EventPump& events);

// The chooser while it is open (tests answer it from a timer).
GtkWidget* open_file_chooser();

}  // namespace qv
