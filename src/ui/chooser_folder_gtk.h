// Opens a file chooser in its folder (see ui/chooser_folder.h).
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace qv {

// The chooser starts in the first existing folder of `folders`, else in the
// user's home folder.
void start_chooser_in(GtkWidget* chooser, const std::vector<std::string>& folders);

}  // namespace qv
