// Where a file chooser opens. Without a folder of its own the toolkit's
// "open" chooser shows its "Recently Used" list, where a typed name has no
// folder to go to and Enter only says "Please select a folder below"; so
// every chooser starts in a real folder. Free of the toolkit.
#pragma once
#include <string>
#include <vector>

namespace qv {

// The first of `folders` that names an existing folder (empty entries are
// passed over), else `home`.
std::string chooser_start_folder(const std::vector<std::string>& folders, const std::string& home);

}  // namespace qv
