#include "ui/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fd_io.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/text_utils.h"

namespace qv {

namespace {

void report(const ShowText& show, int text, const std::string& path)
{
    if (show)
        show(format_with_text(ui_text(text), path));
}

}  // namespace

std::optional<std::string> read_file(const std::string& path, std::size_t max_length,
                                     const ShowText& show)
{
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        report(show, TXT_ERROR_OPENING_FILE, path);
        return std::nullopt;
    }
    // Read in chunks rather than reserving max_length at once: callers pass
    // generous limits, and files of /proc report no size.
    std::string data;
    char chunk[65536];
    bool failed = false;
    while (data.size() < max_length) {
        const std::size_t room = std::min(sizeof chunk, max_length - data.size());
        ssize_t n = read(fd, chunk, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    if (failed) {
        report(show, TXT_ERROR_OPENING_FILE, path);
        return std::nullopt;
    }
    return data;
}

int write_file(const std::string& path, std::string_view bytes, const ShowText& show)
{
    // Non-blocking open: a FIFO without a reader fails at once instead of
    // hanging the one thread of the program.
    int fd = path.empty() ? -1
                          : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC,
                                 0666);
    if (fd < 0) {
        report(show, TXT_ERROR_WRITING_FILE, path);
        return 0;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = write_all(fd, bytes.data(), bytes.size());
    // A full disk may show only when the data is flushed at close.
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        report(show, TXT_ERROR_WRITING_FILE, path);
        return 0;
    }
    return 1;
}

}  // namespace qv
