/*
 * Binds the generic read and write helpers to a Dialogs window. Each wrapper turns the dialogs
 * into a show callback; the quiet read passes an empty one.
 */
#include "ui/file_helpers_gtk.h"

namespace qv {

namespace {

ShowText message_of(Dialogs& dialogs)
{
    // Captures by reference, so the callback must not outlive the dialogs.
    return [&dialogs](const std::string& text) { dialogs.show_message(text); };
}

}  // namespace

std::optional<std::string> read_file(Dialogs& dialogs, const std::string& path,
                                     std::size_t max_length)
{
    return read_file(path, max_length, message_of(dialogs));
}

std::optional<std::string> read_file_quiet(const std::string& path, std::size_t max_length)
{
    return read_file(path, max_length, ShowText{});
}

FileResult write_file(Dialogs& dialogs, const std::string& path, std::string_view bytes)
{
    return write_file(path, bytes, message_of(dialogs));
}

}  // namespace qv
