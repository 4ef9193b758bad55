#include "ui/file_helpers.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "platform/files.h"

namespace qv {

namespace {

void report(const ShowText& show, TextId text, const std::string& path)
{
    if (show)
        show(format_text(text, {path}));
}

}  // namespace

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
