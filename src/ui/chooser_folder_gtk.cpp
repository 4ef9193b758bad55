/*
 * Points a file chooser at the folder chosen by chooser_start_folder, with the user's home folder
 * as the fallback.
 */
#include "ui/chooser_folder_gtk.h"

#include "settings/settings.h"
#include "ui/chooser_folder.h"

namespace qv {

void start_chooser_in(GtkWidget* chooser, const std::vector<std::string>& folders)
{
    const std::string folder = chooser_start_folder(folders, home_folder());
    // When even the fallback is empty, the chooser is left wherever the toolkit puts it.
    if (!folder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
}

}  // namespace qv
