/*
 * Reports failed whole-file reads and writes as one message. The platform call fails and leaves
 * errno set; report copies errno at once and hands the composed text to the show callback, or
 * drops it when the callback is empty.
 */
#include "ui/file_helpers.h"

#include <cerrno>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"

namespace qv {

namespace {

void report(const ShowText& show, TextId text, const std::string& path)
{
    // errno is copied before anything else runs, so later calls cannot change it before it is
    // read.
    const int error_number = errno;
    if (show)
        show(file_error_text(text, path, error_number));
}

}  // namespace

std::string file_error_text(TextId what, const std::string& path, int error_number)
{
    std::string reason;
    // Several errno values share one reason: for example, ENOTDIR (a file where a folder of the
    // path should be) reads as not found. Any other number is shown as the number itself.
    switch (error_number) {
    case ENOENT:
    case ENOTDIR: reason = ui_text(TXT_FILE_NOT_FOUND); break;
    case EACCES:
    case EPERM: reason = ui_text(TXT_FILE_NO_PERMISSION); break;
    case EISDIR:
    case ENXIO:
    case EINVAL: reason = ui_text(TXT_FILE_NOT_REGULAR); break;
    case ENOSPC:
    case EDQUOT: reason = ui_text(TXT_FILE_DISK_FULL); break;
    case EROFS: reason = ui_text(TXT_FILE_READ_ONLY); break;
    default: reason = format_text(TXT_FILE_SYSTEM_ERROR, {error_number}); break;
    }
    // Three lines: what failed, the path, then the reason.
    return std::string(ui_text(what)) + "\n" + path + "\n" + reason;
}

std::optional<std::string> read_file(const std::string& path, std::size_t max_length,
                                     const ShowText& show)
{
    std::string data;
    if (read_regular_file(path, max_length, data) != FileResult::Ok) {
        report(show, TXT_ERROR_OPENING_FILE, path);
        return std::nullopt;
    }
    return data;
}

FileResult write_file(const std::string& path, std::string_view bytes, const ShowText& show)
{
    const FileResult result = write_whole_file(path, bytes);
    if (result != FileResult::Ok)
        report(show, TXT_ERROR_WRITING_FILE, path);
    return result;
}

}  // namespace qv
