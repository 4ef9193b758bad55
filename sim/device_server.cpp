/*
 * Serves a SimBus over a Unix stream socket from a single thread. listen binds the socket,
 * replacing a stale socket file; run or run_once then poll the wake pipe, the listener and every
 * connection, read and send what is ready, accept new clients and answer each connection's
 * buffered lines. Each Connection has its own input and output buffers and at most one open
 * SimHandle. A new line is taken only after the last reply has been sent in full, and a READ stays
 * pending across rounds until a report arrives, the device goes, or its deadline passes. The
 * world_ mutex keeps the bus and the connection list apart from with_world callers, while stop and
 * with_world interrupt poll through the self-pipe.
 */
#include "sim/device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/hid_device_server.h"
#include "sim/device_server_request.h"

namespace qv {

namespace {

// At most this many bytes are taken per readiness event; anything left stays in the socket for
// later rounds.
constexpr size_t RECV_CHUNK = 4096;

// The reply line must stay one line of plain text.
std::string printable(const std::string& text)
{
    // Cuts the text to 255 bytes and turns every byte outside space to tilde into '?', so a name
    // such as "A\nB" becomes "A?B" and cannot end the reply line early.
    std::string out;
    for (char c : text.substr(0, 255))
        out.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
    return out;
}

bool fill_address(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path plus its terminating NUL must fit in sun_path, so its length must be below sizeof
    // sun_path.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// Owns the accepted socket and closes it on destruction; in holds received bytes not yet handled,
// and out holds the reply not yet sent.
struct DeviceServer::Connection {
    explicit Connection(int socket) : fd(socket) {}
    ~Connection() { ::close(fd); }

    int fd;
    std::string in;
    std::string out;
    bool discarding = false;  // skipping the rest of an over-long line
    bool closed = false;
    // Set by OPEN and reset by CLOSE; while null, WRITE, READ and NONBLOCK are answered ERR.
    std::unique_ptr<SimHandle> device;
    // A READ waiting for a report or its time-out.
    bool reading = false;
    // read_max is the report buffer size, read_forever is set for a negative time-out, and
    // read_deadline is an absolute bus clock time in ms.
    size_t read_max = 0;
    bool read_forever = false;
    uint64_t read_deadline = 0;
};

DeviceServer::DeviceServer(SimBus& bus) : bus_(bus) {}

DeviceServer::~DeviceServer()
{
    // Connections are cleared first so their sockets close; the socket file is unlinked only if
    // this server was listening.
    connections_.clear();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
    for (int fd : wake_pipe_) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool DeviceServer::listen(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!fill_address(path, address)) {
        error = "socket path empty or too long: " + path;
        return false;
    }
    // The pipe is created only on the first call. It is non-blocking, so wake never blocks and the
    // drain loop in run_once stops once the pipe is empty.
    if (wake_pipe_[0] < 0 && ::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }

    // Replace a socket file that nobody serves any more; never remove a
    // live server's socket or a file of another kind.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A connect that succeeds means another process is accepting on this path. A refused
        // connect means the file is stale, so it is unlinked.
        const bool live =
            probe >= 0 &&
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            error = path + " is served by another process";
            return false;
        }
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // An earlier socket is closed and its file removed only after the new bind and listen succeed,
    // so a failure leaves the old socket serving.
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
    listen_fd_ = fd;
    path_ = path;
    return true;
}

void DeviceServer::run()
{
    // An unbounded wait is passed, so poll's time-out comes only from pending READs.
    while (run_once(-1)) {
    }
}

void DeviceServer::stop()
{
    // Takes no lock: it only stores the atomic flag and writes one byte to the pipe.
    stopping_.store(true);
    wake();
}

void DeviceServer::wake()
{
    // Before listen there is no pipe, so nothing happens. A write that fails because the pipe is
    // full is ignored, since the bytes already queued will wake poll.
    if (wake_pipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_pipe_[1], &byte, 1);
    }
}

void DeviceServer::with_world(const std::function<void(SimBus&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(world_);
        // The lock is held while change runs, so it never overlaps a round's handling of
        // connections.
        change(bus_);
    }
    // A waiting READ may now be answerable (or its device gone).
    wake();
}

size_t DeviceServer::connection_count() const
{
    std::lock_guard<std::mutex> lock(world_);
    return connections_.size();
}

// Called under world_. Starting from max_wait_ms (-1 meaning no limit), the wait is cut to the
// soonest of: now for a gone device, the device's next input time, and a finite READ deadline.
// Example: max 500, now 1000, deadline 1200 gives 200, and next input at 900 gives 0.
int DeviceServer::wait_for_reads(int max_wait_ms)
{
    long long wait = max_wait_ms < 0 ? -1 : max_wait_ms;
    const uint64_t now = bus_.clock().now_ms();
    auto shorten = [&](uint64_t at) {
        const long long w = at <= now ? 0 : static_cast<long long>(at - now);
        if (wait < 0 || w < wait)
            wait = w;
    };
    for (const auto& c : connections_) {
        if (!c->reading)
            continue;
        if (c->device->gone()) {
            shorten(now);
            continue;
        }
        if (const std::optional<uint64_t> at = c->device->next_input_at())
            shorten(*at);
        if (!c->read_forever)
            shorten(c->read_deadline);
    }
    // Capped at 1,000,000 ms so the value fits the int poll takes.
    return static_cast<int>(std::min<long long>(wait, 1000000));
}

bool DeviceServer::run_once(int max_wait_ms)
{
    if (stopping_.load()) {
        // The clients see their sockets close: every device is gone for them.
        std::lock_guard<std::mutex> lock(world_);
        connections_.clear();
        return false;
    }

    std::vector<pollfd> fds;
    int wait;
    {
        std::lock_guard<std::mutex> lock(world_);
        wait = wait_for_reads(max_wait_ms);
        // The order is fixed: index 0 is the wake pipe, 1 the listener, and connection i sits at i
        // + 2. The code after poll relies on this.
        fds.push_back({wake_pipe_[0], POLLIN, 0});
        fds.push_back({listen_fd_, POLLIN, 0});
        for (const auto& c : connections_) {
            short events = 0;
            // Input waits in the socket while the connection has enough
            // unhandled text: one request at a time.
            if (c->in.size() <= DEVICE_SERVER_MAX_LINE)
                events |= POLLIN;
            if (!c->out.empty())
                events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
        }
    }

    // poll runs without the lock so with_world can change the bus meanwhile. EINTR falls through
    // as a round where nothing is ready.
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno != EINTR)
        return false;

    std::lock_guard<std::mutex> lock(world_);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        // The pipe is drained to empty so the next poll does not return at once.
        while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
        }
    }
    if (stopping_.load()) {
        connections_.clear();
        return false;
    }
    // connections_ changes only inside run_once, so its first known entries still match fds.
    // Clients accepted later in this round have no entry and are skipped.
    const size_t known = fds.size() - 2;
    for (size_t i = 0; ready > 0 && i < known; ++i) {
        Connection& c = *connections_[i];
        const short revents = fds[i + 2].revents;
        // POLLHUP and POLLERR go through take_input, where recv returns 0 or an error and the
        // connection is marked closed.
        if (revents & (POLLIN | POLLHUP | POLLERR))
            take_input(c);
        if (!c.closed && (revents & POLLOUT))
            send_output(c);
    }
    if (ready > 0 && listen_fd_ >= 0 && (fds[1].revents & POLLIN))
        accept_connections();

    // Every open connection is served each round, not only the ready ones, because a pending READ
    // can complete through time passing or a change to the world.
    for (auto& c : connections_) {
        if (!c->closed)
            serve(*c);
    }
    // A closed socket counts as every device gone: the handle goes with it.
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const auto& c) { return c->closed; }),
                       connections_.end());
    if (stopping_.load()) {
        connections_.clear();
        return false;
    }
    return true;
}

void DeviceServer::accept_connections()
{
    for (;;) {
        // Accepts until the call fails, for example would-block. Beyond MAX_CONNECTIONS a client
        // is accepted and closed at once, so it sees its socket close.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (connections_.size() >= MAX_CONNECTIONS) {
            ::close(fd);
            continue;
        }
        connections_.push_back(std::make_unique<Connection>(fd));
    }
}

void DeviceServer::take_input(Connection& c)
{
    char chunk[RECV_CHUNK];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        c.in.append(chunk, static_cast<size_t>(n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Reached when recv returns 0 (the peer closed) or on any other error.
    c.closed = true;
}

void DeviceServer::send_output(Connection& c)
{
    while (!c.out.empty()) {
        // MSG_NOSIGNAL makes a vanished peer give an error instead of SIGPIPE, and that error
        // marks the connection closed.
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        c.closed = true;
        return;
    }
}

void DeviceServer::serve(Connection& c)
{
    for (;;) {
        if (c.closed || !c.out.empty())
            return;
        // A pending READ that cannot finish yet blocks any further lines on this connection.
        if (c.reading && !finish_read(c))
            return;
        if (!c.out.empty()) {
            send_output(c);
            continue;
        }
        const size_t nl = c.in.find('\n');
        if (nl == std::string::npos) {
            // With no newline and more than DEVICE_SERVER_MAX_LINE bytes buffered, the text is
            // dropped and discarding is set. When the line finally ends, it gets a single ERR.
            if (c.in.size() > DEVICE_SERVER_MAX_LINE) {
                c.discarding = true;
                c.in.clear();
            }
            return;
        }
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (c.discarding || line.size() > DEVICE_SERVER_MAX_LINE) {
            c.discarding = false;
            c.out = "ERR\n";
        } else {
            handle_line(c, line);
        }
        send_output(c);
    }
}

bool DeviceServer::finish_read(Connection& c)
{
    std::vector<uint8_t> report(c.read_max);
    // A zero time-out only checks for a report; waiting happens in poll, so other connections are
    // not held up.
    const int n = c.device->read_timeout(report.data(), report.size(), 0);
    if (n > 0) {
        c.out = "DATA " + device_server_hex(report.data(), static_cast<size_t>(n)) + "\n";
    } else if (n < 0) {
        c.out = "GONE\n";
    } else if (!c.read_forever && bus_.clock().now_ms() >= c.read_deadline) {
        // The deadline has passed with no report, so the reply is DATA with no bytes.
        c.out = "DATA\n";
    } else {
        return false;
    }
    c.reading = false;
    return true;
}

void DeviceServer::handle_line(Connection& c, const std::string& raw)
{
    using Verb = DeviceServerRequest::Verb;
    const DeviceServerRequest r = parse_device_server_request(raw);
    // ERR is the default reply; each branch below overwrites it only on success. OPEN while a
    // device is already open therefore answers ERR.
    c.out = "ERR\n";

    if (r.verb == Verb::Open) {
        if (c.device)
            return;
        c.device = bus_.open_handle(r.vendor, r.product);
        std::wstring name;
        // A handle whose product string cannot be read counts as no device and gets the reply
        // NONE.
        if (!c.device || c.device->product_string(name) != 0) {
            c.device.reset();
            c.out = "NONE\n";
            return;
        }
        std::string narrow;
        for (wchar_t ch : name)
            narrow.push_back(static_cast<char>(static_cast<uint32_t>(ch) & 0xFF));
        c.out = "OK " + printable(narrow) + "\n";
        return;
    }
    if (r.verb == Verb::Close) {
        c.device.reset();
        c.out = "OK\n";
        return;
    }
    if (!c.device)
        return;
    if (r.verb == Verb::Write) {
        // Replies with the device's own return value, which may be negative.
        c.out = "WROTE " + std::to_string(c.device->write(r.bytes.data(), r.bytes.size())) + "\n";
        return;
    }
    if (r.verb == Verb::Read) {
        // No reply yet: out stays empty, and serve calls finish_read on this and later rounds.
        c.out.clear();
        c.reading = true;
        c.read_max = r.read_max;
        c.read_forever = r.timeout_ms < 0;
        c.read_deadline =
            bus_.clock().now_ms() + static_cast<uint64_t>(r.timeout_ms < 0 ? 0 : r.timeout_ms);
        return;
    }
    if (r.verb == Verb::Nonblock) {
        if (c.device->set_nonblocking(r.nonblocking ? 1 : 0) == 0)
            c.out = "OK\n";
        return;
    }
}

}  // namespace qv
