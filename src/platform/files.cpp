#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qv {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool UniqueFd::close()
{
    if (fd_ < 0)
        return true;
    const int fd = release();
    return ::close(fd) == 0;
}

bool write_all(int fd, const void* data, std::size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

FileResult read_regular_file(const std::string& path, std::size_t max_length, std::string& out)
{
    out.clear();
    if (path.empty()) {
        errno = ENOENT;
        return FileResult::CannotOpen;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return FileResult::CannotOpen;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return FileResult::CannotOpen;
    }
    // Read in chunks rather than reserving max_length at once: callers pass
    // generous limits, and files of /proc report no size.
    char chunk[65536];
    while (out.size() < max_length) {
        const std::size_t room = std::min(sizeof chunk, max_length - out.size());
        ssize_t n = ::read(fd.get(), chunk, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return FileResult::ReadError;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return FileResult::Ok;
}

namespace {

FileResult write_to(UniqueFd fd, std::string_view bytes)
{
    if (!fd)
        return FileResult::CannotOpen;
    // The descriptor was opened non-blocking only for the open itself.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    bool ok = write_all(fd.get(), bytes.data(), bytes.size());
    // A full disk may show only when the data is flushed at close.
    if (!fd.close())
        ok = false;
    return ok ? FileResult::Ok : FileResult::WriteError;
}

// The file a path finally names, following symlinks (at most 40, as the
// kernel does); the path itself when it is no symlink. A link to a file
// that does not exist yet names that file.
std::string symlink_target(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return current;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) +
                     target;
        }
        current = target;
    }
    return current;
}

}  // namespace

FileResult write_whole_file(const std::string& path, std::string_view bytes)
{
    if (path.empty()) {
        errno = ENOENT;
        return FileResult::CannotOpen;
    }
    return write_to(
        UniqueFd(::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)),
        bytes);
}

FileResult replace_file(const std::string& path_given, std::string_view bytes)
{
    if (path_given.empty()) {
        errno = ENOENT;
        return FileResult::CannotOpen;
    }
    // A symlinked file stays a symlink: the file it names is replaced.
    const std::string path = symlink_target(path_given);
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    // The new copy keeps the permissions the user gave the old file.
    struct stat old {};
    if (fd && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    FileResult r = write_to(std::move(fd), bytes);
    if (r == FileResult::Ok && std::rename(tmp.c_str(), path.c_str()) != 0)
        r = FileResult::WriteError;
    if (r != FileResult::Ok)
        ::unlink(tmp.c_str());
    return r;
}

}  // namespace qv
