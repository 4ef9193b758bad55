// A TCP server on 127.0.0.1 for tests of network code: it accepts
// connections one after the other on its own thread and hands each to the
// test's handler. Every wait on the server side is bounded in real time, so
// a test whose client misbehaves fails instead of hanging.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::test {

// Real-time bound of the server's own waits.
constexpr int SERVER_WAIT_MS = 5000;

class LoopbackServer {
public:
    using Handler = std::function<void(int client_fd, int index)>;
    // Serves up to `connections` connections; backlog as given to listen().
    explicit LoopbackServer(Handler handler, int connections = 1, int backlog = 8);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }
    int served() const { return served_.load(); }
    // Stop accepting (the destructor waits for the current handler).
    void stop() { stop_ = true; }

private:
    void run();
    Handler handler_;
    int connections_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// Reading and writing on the server side, bounded in real time.
// Bytes until `end` has been read (included) or the peer closed or the wait
// ran out; whatever came.
std::string read_until(int fd, std::string_view end, int wait_ms = SERVER_WAIT_MS);
// Exactly n bytes, or fewer when the peer closed or the wait ran out.
std::string read_exactly(int fd, size_t n, int wait_ms = SERVER_WAIT_MS);
// Everything that arrives until the peer closes or nothing comes for wait_ms.
std::string read_all(int fd, int wait_ms = SERVER_WAIT_MS);
bool write_string(int fd, std::string_view data);

}  // namespace qv::test
