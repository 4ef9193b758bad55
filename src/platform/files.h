// Whole-file reading and writing, the one place that opens files for the
// program's own data (settings, themes, configuration files, firmware
// images, log files).
//
// Paths are used as they are: Linux file names are bytes. Opening never
// blocks: a FIFO or device put where a file is expected is refused (read)
// or fails at once without a reader (write), so the one thread of the
// program cannot hang on it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

enum class FileResult {
    Ok,
    CannotOpen,  // missing, no permission, or not a regular file
    ReadError,   // opened, then reading failed
    WriteError,  // created, then not every byte reached the disk
};
// After a failure errno says why; a file that is there but is no regular
// file gives EISDIR for a folder and EINVAL for anything else.

// An open file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset();
    // Closes now; false when the close reported an error (a full disk may
    // show only here).
    bool close();

private:
    int fd_ = -1;
};

// Writes all `length` bytes, going on after interrupted or partial writes;
// false when the descriptor takes no more (a full disk, a closed pipe).
bool write_all(int fd, const void* data, std::size_t length);

// The bytes of the regular file at `path`, at most `max_length` of them,
// into `out` (emptied first). An empty file is Ok with no bytes.
FileResult read_regular_file(const std::string& path, std::size_t max_length, std::string& out);

// Creates or truncates the file at `path` and writes all of `bytes`.
FileResult write_whole_file(const std::string& path, std::string_view bytes);

// Writes `bytes` beside the file and renames the copy over it, so a crash
// or a full disk never leaves a half-written file.
FileResult replace_file(const std::string& path, std::string_view bytes);

}  // namespace qv
