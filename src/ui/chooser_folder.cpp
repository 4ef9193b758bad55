/*
 * Picks the folder a file chooser opens in by testing each candidate with stat, which follows
 * links, and falling back to home when none is a directory.
 */
#include "ui/chooser_folder.h"

#include <sys/stat.h>

namespace qv {

std::string chooser_start_folder(const std::vector<std::string>& folders, const std::string& home)
{
    for (const std::string& folder : folders) {
        struct stat st {};
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return folder;
    }
    return home;
}

}  // namespace qv
