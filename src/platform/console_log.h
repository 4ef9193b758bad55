// The console's text log: the unit's text lines, the programmer's error text
// and the console's own commands and replies, each line stamped with the
// local time and its direction. It is filled from start to end of the run,
// whether or not the console window is open, and can be copied to a log
// file as it grows. It sits on the lowest floor so every part of the program
// can append to it.
//
// Line stamp: "[YYYY.MM.DD hh:mm:ss]" and "<" for text the PC sent or ">"
// for text it received, then a blank: always 23 characters, so a line's own
// text starts at character 23. Lines end with "\r\n".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"

namespace qv {

constexpr std::size_t CONSOLE_LOG_SIZE = 200000;
// When fewer than this many bytes are free before an append, the oldest
// CONSOLE_LOG_DROP bytes are dropped.
constexpr std::size_t CONSOLE_LOG_KEEP_FREE = 2048;
constexpr std::size_t CONSOLE_LOG_DROP = 100000;
constexpr std::size_t LINE_STAMP_LENGTH = 23;

enum LogDirection : int {
    LogSent = 0,      // "<": typed by the user and sent to the unit
    LogReceived = 1,  // ">": unit text, programmer error text, replies
};

// What one append added, for a view of the log.
struct LogAppend {
    // The new text: complete lines end in "\r\n"; the last line may be open.
    std::string_view text;
    // The log was cut or emptied: the whole view is to be rebuilt from the
    // log instead of having `text` added.
    bool rebuild = false;
    // When the first line of `text` continues a line begun by an earlier
    // append: that line's beginning (stamp and text, up to LINE_HEAD_MAX
    // bytes), so a filter can judge the continuation like its line.
    // Empty when `text` starts a new line.
    std::string_view continued_head;
};

class ConsoleLog {
public:
    // The longest line beginning kept for the filter and the sound trigger.
    static constexpr std::size_t LINE_HEAD_MAX = 256;

    explicit ConsoleLog(Clock& clock);
    ~ConsoleLog();
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // Logs `length` bytes of text. Each byte counts by its low 7 bits:
    // form feed empties the log (the unit clears the console this way), NUL
    // ends the text, line feed ends the line, carriage return is dropped.
    // Sent text (direction LogSent) starts with a line break. Never lets
    // the log grow past CONSOLE_LOG_SIZE bytes.
    void append_log(int direction, const uint8_t* text, std::size_t length);
    void append_log(int direction, std::string_view text);

    // The whole log (console_log).
    const std::string& text() const { return text_; }
    // Empties the log (a line still open goes on without a new stamp).
    void clear();

    // Opens (creating it if missing) the file for writing at its end.
    // False when it cannot be opened; a log file already open stays open.
    bool open_log_file(const std::string& path);
    // Appends to the open log file; write errors are ignored.
    void write_log_file(std::string_view bytes);
    void close_log_file();
    bool log_file_open() const { return static_cast<bool>(log_fd_); }

    // The stamp of a line written now.
    std::string line_stamp(int direction) const;

    // Called with the text of every completed line after its stamp (up to
    // LINE_HEAD_MAX - 23 bytes), as the line feed arrives.
    std::function<void(std::string_view line_text)> on_line_complete;
    // Called after every append, for the console window's view.
    std::function<void(const LogAppend& added)> on_append;

private:
    // Cut the oldest bytes so that `incoming` more fit.
    void make_room(std::size_t incoming);

    Clock& clock_;
    std::string text_;
    bool at_line_start_ = true;
    // The beginning of the line being written, stamp included.
    std::string line_head_;
    UniqueFd log_fd_;
};

}  // namespace qv
