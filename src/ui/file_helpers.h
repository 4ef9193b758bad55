// Reading and writing whole files with the program's standard messages.
//
// Paths are UTF-8 texts and are used as they are: Linux file names are
// bytes, so no conversion takes place.
//
// A failure is reported once, as "Error opening file" or "Error writing
// file" followed by the path and the reason on lines of their own (see
// file_error_text), through the `show` callback; an empty callback is the quiet mode (the settings
// file). The GTK binding in file_helpers_gtk.h passes Dialogs::show_message.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/text_ids.h"
#include "platform/files.h"

namespace qv {

using ShowText = std::function<void(const std::string& text)>;

// `what` ("Error opening file", "Error writing file"), then the path, then
// why, from the error number the failed call left in errno: a missing file
// or folder, no permission, not a regular file, a full or read-only disk,
// else the system's error number.
std::string file_error_text(TextId what, const std::string& path, int error_number);

// The bytes of the file at `path`, at most `max_length` of them; none when
// the file cannot be opened or read. Only regular files are read: a FIFO or
// device in the file's place is refused instead of blocking the program.
// An empty file gives an empty text (not a failure).
std::optional<std::string> read_file(const std::string& path, std::size_t max_length,
                                     const ShowText& show);

// Creates or truncates the file at `path` and writes all of `bytes`.
// FileResult::Ok when every byte was written (and the file closed cleanly);
// otherwise the failure, after showing the message. Never blocks on a FIFO without a reader.
FileResult write_file(const std::string& path, std::string_view bytes, const ShowText& show);

}  // namespace qv
