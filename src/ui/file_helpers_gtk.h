// read_file and write_file showing their failures in the message window.
#pragma once
#include "ui/dialogs_gtk.h"
#include "ui/file_helpers.h"

namespace qv {

// A failure shows "Error opening file" with Dialogs::show_message.
std::optional<std::string> read_file(Dialogs& dialogs, const std::string& path,
                                     std::size_t max_length);
// The quiet mode: failures show nothing (the settings file).
std::optional<std::string> read_file_quiet(const std::string& path, std::size_t max_length);
// A failure shows "Error writing file" with Dialogs::show_message.
FileResult write_file(Dialogs& dialogs, const std::string& path, std::string_view bytes);

}  // namespace qv
