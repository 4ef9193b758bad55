/*
 * Parses host:port text and runs a non-blocking socket stream whose connect, send and receive
 * calls all wait through wait_for, which steps the program clock toward one deadline per call. The
 * stream owns one descriptor in a UniqueFd. Each connect closes any earlier one first and closes
 * the new one again when it fails, so is_open is false after a failed connect.
 */
#include "platform/stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

std::optional<HostPort> parse_host_port(const std::string& text, uint16_t default_port)
{
    HostPort out;
    // The last colon splits the text, so "box:8080" gives host "box" and port 8080, while ":80"
    // leaves an empty host and is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        out.host = text;
        out.port = default_port;
    } else {
        out.host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // At most five digits keeps the sum far inside unsigned before the range test; leading
        // zeros pass, so "box:0080" gives port 80.
        if (digits.empty() || digits.size() > 5)
            return std::nullopt;
        unsigned value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535)
            return std::nullopt;
        out.port = static_cast<uint16_t>(value);
    }
    if (out.host.empty())
        return std::nullopt;
    return out;
}

void Stream::close()
{
    fd_.reset();
}

void Stream::adopt(int fd)
{
    fd_ = UniqueFd(fd);
    // Non-blocking mode makes send and recv return EAGAIN instead of blocking, so every wait goes
    // through wait_for.
    if (fd_)
        ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
}

int Stream::wait_for(bool readable, uint32_t timeout_ms)
{
    if (!fd_)
        return -1;
    // There is one deadline for the whole call; each loop polls for at most real_step_ms_ and then
    // moves the clock one step on.
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    for (;;) {
        const uint64_t start = clock_.now_ms();
        const uint64_t remaining = deadline > start ? deadline - start : 0;
        const int real_ms = static_cast<int>(std::min<uint64_t>(real_step_ms_, remaining));
        pollfd p{fd_.get(), static_cast<short>(readable ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&p, 1, real_ms);
        // EINTR counts as no event and falls through to the step sleep.
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0)
            return 1;  // errors and hang-ups show on the following call
        // A last poll runs with 0 ms before giving up, so a time-out of 0 still checks once.
        // Example: a time-out of 25 gives steps that start at clock 0, 10 and 20, then a last poll
        // at 25.
        if (remaining == 0)
            return 0;
        clock_.sleep_until_ms(start + std::min<uint64_t>(STREAM_STEP_MS, remaining));
    }
}

bool Stream::finish_connect(uint32_t timeout_ms)
{
    if (wait_for(false, timeout_ms) <= 0)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says that a non-blocking connect has ended; SO_ERROR then tells whether it
    // succeeded.
    if (getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return false;
    return true;
}

bool Stream::connect_tcp(const in_addr& address, uint16_t port, uint32_t timeout_ms)
{
    close();
    fd_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd_)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = address;
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    // EINPROGRESS is the usual answer of a non-blocking connect; EINTR is waited out in the same
    // way.
    if ((errno == EINPROGRESS || errno == EINTR) && finish_connect(timeout_ms))
        return true;
    close();
    return false;
}

bool Stream::connect_unix(const std::string& path, uint32_t timeout_ms)
{
    close();
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    // The path and its NUL must fit in sun_path, so a path of sizeof sun_path bytes or more is
    // refused before any socket is made.
    if (path.empty() || path.size() >= sizeof to.sun_path)
        return false;
    std::memcpy(to.sun_path, path.c_str(), path.size() + 1);
    fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd_)
        return false;
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    // A local socket connects at once or not at all (EAGAIN: the server's
    // queue is full).
    if (errno == EINTR && finish_connect(timeout_ms))
        return true;
    close();
    return false;
}

bool Stream::send_all(const void* data, size_t length, uint32_t timeout_ms)
{
    if (!fd_)
        return false;
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
        // MSG_NOSIGNAL makes a closed peer show as an EPIPE failure instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_.get(), bytes + done, length - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // A full buffer, or a send of zero bytes, waits for writability within what is left of the
        // one deadline that all partial sends share.
        const uint64_t now = clock_.now_ms();
        if (now >= deadline || wait_for(false, static_cast<uint32_t>(deadline - now)) <= 0)
            return false;
    }
    return true;
}

int Stream::receive(void* buffer, size_t size, uint32_t timeout_ms)
{
    if (!fd_)
        return STREAM_ERROR;
    // A recv into zero bytes would return 0 and read as STREAM_CLOSED, so it is refused.
    if (size == 0)
        return STREAM_ERROR;
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    for (;;) {
        const ssize_t n = ::recv(fd_.get(), buffer, size, 0);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return STREAM_CLOSED;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return STREAM_ERROR;
        const uint64_t now = clock_.now_ms();
        if (now >= deadline)
            return STREAM_TIMED_OUT;
        // After readiness the loop calls recv again, and a socket that became ready through an
        // error or a hang-up then yields STREAM_ERROR or STREAM_CLOSED.
        const int ready = wait_for(true, static_cast<uint32_t>(deadline - now));
        if (ready < 0)
            return STREAM_ERROR;
        if (ready == 0)
            return STREAM_TIMED_OUT;
    }
}

}  // namespace qv
