/*
 * Serves loopback TCP connections on a background thread and gives handlers read and write helpers
 * whose waits are bounded. The constructor binds a port chosen by the kernel and starts the
 * thread. run() accepts one client at a time, hands it to the handler with its index, closes it
 * and counts it. The destructor raises the stop flag, joins the thread, then closes the listener.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace qv::test {

LoopbackServer::LoopbackServer(Handler handler, int connections, int backlog)
    : handler_(std::move(handler)), connections_(connections)
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back; if bind or listen
    // fails, port_ stays 0.
    address.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listen_fd_, backlog) == 0) {
        socklen_t size = sizeof address;
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    // The thread starts even without a listener: poll ignores a negative fd, so run() idles until
    // stopped or until 30 s pass.
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // stop_ is only checked between connections, so the join waits for a handler that is in
    // progress.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
}

void LoopbackServer::run()
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop_ && served_ < connections_ && std::chrono::steady_clock::now() < give_up) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The handler gets the count before this connection, so indices run 0, 1, 2 in accept
        // order.
        const int index = served_;
        if (handler_)
            handler_(client, index);
        ::close(client);
        ++served_;
    }
}

namespace {

// 1 readable, 0 nothing within wait_ms, -1 error.
int wait_readable(int fd, int wait_ms)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, wait_ms);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

std::string read_until(int fd, std::string_view end, int wait_ms)
{
    std::string got;
    // Reading one byte at a time leaves anything after `end` in the socket; an empty end returns
    // at once with nothing read.
    while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
        if (wait_readable(fd, wait_ms) <= 0)
            break;
        char c;
        if (::recv(fd, &c, 1, 0) != 1)
            break;
        got.push_back(c);
    }
    return got;
}

std::string read_exactly(int fd, size_t n, int wait_ms)
{
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        if (wait_readable(fd, wait_ms) <= 0)
            break;
        const size_t want = std::min(sizeof buffer, n - got.size());
        const ssize_t r = ::recv(fd, buffer, want, 0);
        if (r <= 0)
            break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

std::string read_all(int fd, int wait_ms)
{
    std::string got;
    char buffer[4096];
    for (;;) {
        if (wait_readable(fd, wait_ms) <= 0)
            break;
        const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
        if (r <= 0)
            break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

bool write_string(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. EINTR retries, and a
        // send that returns 0 or fails gives false.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace qv::test
