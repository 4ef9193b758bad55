// A connected byte stream (TCP over IPv4, or a Unix socket) whose waits are
// bounded by deadlines read from the program's clock.
//
// Every wait is cut into steps: the socket is polled for at most
// `real_step_ms` of real time, then the clock is brought to the start of the
// step plus STREAM_STEP_MS. On the real clock the poll itself has used that
// time, so nothing more is slept; on the virtual clock of tests time jumps
// ahead, so a 10-second time-out costs about a second of real time with a
// 1 ms real step, and a silent peer never hangs a test.
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace qv {

// Clock time that one wait step stands for.
constexpr uint32_t STREAM_STEP_MS = 10;

// Results of the receive calls below, besides a positive byte count.
constexpr int STREAM_CLOSED = 0;      // the peer ended the connection
constexpr int STREAM_ERROR = -1;      // the socket failed
constexpr int STREAM_TIMED_OUT = -2;  // the deadline passed without data

// "host" or "host:port"; the port is default_port when none is given.
// Nothing for an empty host or a port outside 1..65535.
struct HostPort {
    std::string host;
    uint16_t port = 0;
};
std::optional<HostPort> parse_host_port(const std::string& text, uint16_t default_port);

class Stream {
public:
    explicit Stream(Clock& clock, uint32_t real_step_ms = STREAM_STEP_MS)
        : clock_(clock), real_step_ms_(real_step_ms)
    {
    }
    ~Stream() { close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Connect within timeout_ms; false when refused, failed or timed out.
    bool connect_tcp(const in_addr& address, uint16_t port, uint32_t timeout_ms);
    bool connect_unix(const std::string& path, uint32_t timeout_ms);
    void close();
    // Takes over a connected socket (one end of a socket pair in tests and
    // fuzzing); it is made non-blocking and closed with the stream.
    void adopt(int fd);
    bool is_open() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    Clock& clock() const { return clock_; }

    // Send all `length` bytes within timeout_ms; false when the socket
    // failed or did not take them in time (the caller's short send).
    bool send_all(const void* data, size_t length, uint32_t timeout_ms);
    bool send_all(const std::string& data, uint32_t timeout_ms)
    {
        return send_all(data.data(), data.size(), timeout_ms);
    }
    // Up to `size` bytes as soon as some are there, within timeout_ms:
    // the byte count, STREAM_CLOSED, STREAM_ERROR or STREAM_TIMED_OUT.
    int receive(void* buffer, size_t size, uint32_t timeout_ms);
    // Readable (data, end or error) within timeout_ms.
    bool wait_readable(uint32_t timeout_ms) { return wait_for(true, timeout_ms) > 0; }
    // Ready to take data within timeout_ms.
    bool wait_writable(uint32_t timeout_ms) { return wait_for(false, timeout_ms) > 0; }

private:
    // 1 ready, 0 deadline passed, -1 error.
    int wait_for(bool readable, uint32_t timeout_ms);
    bool finish_connect(uint32_t timeout_ms);

    Clock& clock_;
    uint32_t real_step_ms_;
    UniqueFd fd_;
};

}  // namespace qv
