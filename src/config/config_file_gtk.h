// The file chooser of "Save configuration to file" and "Load configuration
// from file", for every window that picks a ".cfg" file.
#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "settings/settings.h"

namespace qv {

// A modal chooser filtered to "*.cfg", starting in the configuration folder
// when one is known. On the accepting button: the chosen path, and the
// chooser's folder becomes the configuration folder (saved at once).
std::optional<std::string> choose_config_file(GtkWidget* parent, Settings& settings, bool save);

}  // namespace qv
