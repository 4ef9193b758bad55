// The device server: serves the simulated world of a SimBus on a Unix stream
// socket, one device per connection, with the line protocol of
// docs/device-server.md. One thread serves every connection with poll(); a
// READ that has to wait does not hold up the other connections.
//
// The bus should run on the real clock: the server's time-outs are the
// clock's times, and poll() waits in real time.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/device_server_request.h"
#include "sim/sim_bus.h"

namespace qv {

class DeviceServer {
public:
    static constexpr size_t MAX_CONNECTIONS = 64;
    // Longest READ time-out taken, one day.
    static constexpr long long MAX_READ_TIMEOUT_MS = DEVICE_SERVER_MAX_READ_TIMEOUT_MS;

    explicit DeviceServer(SimBus& bus);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Bind and listen at path, replacing a stale socket file there. False
    // with a message in error when that fails.
    bool listen(const std::string& path, std::string& error);
    // Serve until stop() is called.
    void run();
    // Serve what is ready, waiting at most max_wait_ms for something to
    // happen. False once stop() was called.
    bool run_once(int max_wait_ms);
    // Make run() return, closing every connection. Safe from another thread
    // and from a signal handler.
    void stop();
    // Change the simulated world from another thread, between requests.
    void with_world(const std::function<void(SimBus&)>& change);

    size_t connection_count() const;

private:
    struct Connection;

    void accept_connections();
    void take_input(Connection& c);
    void send_output(Connection& c);
    void serve(Connection& c);
    void handle_line(Connection& c, const std::string& line);
    bool finish_read(Connection& c);
    int wait_for_reads(int max_wait_ms);
    void wake();

    SimBus& bus_;
    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};
    std::string path_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex world_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace qv
