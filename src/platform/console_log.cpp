#include "platform/console_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/files.h"

namespace qv {

namespace {
constexpr char FORM_FEED = 0x0C;
constexpr char LINE_FEED = 0x0A;
constexpr char CARRIAGE_RETURN = 0x0D;
}  // namespace

ConsoleLog::ConsoleLog(Clock& clock) : clock_(clock)
{
    text_.reserve(CONSOLE_LOG_SIZE);
}

ConsoleLog::~ConsoleLog()
{
    close_log_file();
}

std::string ConsoleLog::line_stamp(int direction) const
{
    const time_t now = static_cast<time_t>(clock_.wall_time());
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d.%02d.%02d %02d:%02d:%02d]%c ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  direction == LogSent ? '<' : '>');
    return stamp;
}

void ConsoleLog::append_log(int direction, std::string_view text)
{
    append_log(direction, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ConsoleLog::append_log(int direction, const uint8_t* text, std::size_t length)
{
    bool rebuild = false;
    if (CONSOLE_LOG_SIZE - std::min(text_.size(), CONSOLE_LOG_SIZE) < CONSOLE_LOG_KEEP_FREE) {
        text_.erase(0, std::min(CONSOLE_LOG_DROP, text_.size()));
        rebuild = true;
    }

    std::string work;
    std::string continued;
    if (!at_line_start_)
        continued = line_head_;
    if (direction == LogSent) {
        // A command typed by the user always starts on a line of its own.
        work = "\r\n";
        at_line_start_ = true;
        line_head_.clear();
    }

    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(text[i] & 0x7F);
        if (c == 0)
            break;
        if (c == FORM_FEED) {
            // The unit clears the console. What came before the form feed
            // in this text still reaches the log file, its open line ended.
            if (!at_line_start_)
                work += "\r\n";
            write_log_file(work);
            text_.clear();
            work.clear();
            continued.clear();
            at_line_start_ = true;
            line_head_.clear();
            rebuild = true;
            continue;
        }
        if (at_line_start_) {
            const std::string stamp = line_stamp(direction);
            work += stamp;
            line_head_ = stamp;
            at_line_start_ = false;
        }
        switch (c) {
        case LINE_FEED:
            if (on_line_complete)
                on_line_complete(std::string_view(line_head_)
                                     .substr(std::min(LINE_STAMP_LENGTH, line_head_.size())));
            work += "\r\n";
            at_line_start_ = true;
            line_head_.clear();
            break;
        case CARRIAGE_RETURN: break;
        default:
            work += c;
            if (line_head_.size() < LINE_HEAD_MAX)
                line_head_ += c;
            break;
        }
    }

    write_log_file(work);

    // A single text longer than the free space (a long unit text full of
    // line breaks) cuts the oldest text as needed; the new text is kept
    // whole up to the size of the log.
    std::string_view added(work);
    if (added.size() > CONSOLE_LOG_SIZE) {
        added.remove_prefix(added.size() - CONSOLE_LOG_SIZE);
        continued.clear();
    }
    if (text_.size() + added.size() > CONSOLE_LOG_SIZE) {
        text_.erase(0, text_.size() + added.size() - CONSOLE_LOG_SIZE);
        rebuild = true;
    }
    text_.append(added);

    if (on_append)
        on_append(LogAppend{added, rebuild, continued});
}

void ConsoleLog::clear()
{
    // Only the text goes: a line still open goes on where it stood.
    text_.clear();
}

bool ConsoleLog::open_log_file(const std::string& path)
{
    // Non-blocking open so that a FIFO without a reader fails instead of
    // holding the program; only a regular file is taken.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd)
        return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    log_fd_ = std::move(fd);
    return true;
}

void ConsoleLog::write_log_file(std::string_view bytes)
{
    if (!log_fd_ || bytes.empty())
        return;
    (void)write_all(log_fd_.get(), bytes.data(), bytes.size());
}

void ConsoleLog::close_log_file()
{
    log_fd_.reset();
}

}  // namespace qv
