/*
 * Exercises the TCP stream against loopback servers, with a VirtualClock for the time limits. It
 * covers host:port parsing, an echo round trip, a refused connect, a silent peer that makes a read
 * time out, and a full listen queue that makes a connect time out. Every elapsed time is read from
 * the VirtualClock handed to the Stream, so the bounds check virtual time rather than wall time.
 * The limits may be overshot only by whole clock steps.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/stream.h"
#include "support/loopback_server.h"

namespace qv {
namespace {

in_addr loopback()
{
    in_addr a{};
    a.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

TEST(Stream, ParsesHostAndPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"updates.example", true, "updates.example", 80},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"relay:55555", true, "relay", 55555},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:8x", false, "", 0},
    };
    for (const auto& c : cases) {
        // 80 is the port used when the text has no colon. After a colon the port must be digits
        // only, in 1..65535, and the host before it must be non-empty.
        auto got = parse_host_port(c.text, 80);
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got->host, c.host) << c.text;
            EXPECT_EQ(got->port, c.port) << c.text;
        }
    }
}

TEST(Stream, MovesBytesBothWays)
{
    test::LoopbackServer server([](int fd, int) {
        std::string got = test::read_until(fd, "\n");
        test::write_string(fd, "echo:" + got);
    });
    VirtualClock clock;
    Stream s(clock, 1);
    // Every limit is 10000 ms of virtual time, far more than a loopback exchange needs.
    ASSERT_TRUE(s.connect_tcp(loopback(), server.port(), 10000));
    ASSERT_TRUE(s.send_all(std::string("hello\n"), 10000));
    std::string got;
    char buffer[64];
    for (;;) {
        int n = s.receive(buffer, sizeof buffer, 10000);
        // The server answers one line and its handler ends, so the loop is expected to stop on the
        // peer's close; a timeout or error code fails the test here.
        if (n <= 0) {
            EXPECT_EQ(n, STREAM_CLOSED);
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "echo:hello\n");
}

TEST(Stream, RefusedConnectionFails)
{
    // A port that was listening a moment ago and is closed now.
    uint16_t port;
    {
        // A server with no handler. Leaving the block destroys it, so its port is known to have
        // been free a moment ago and now refuses.
        test::LoopbackServer server(nullptr, 0);
        port = server.port();
    }
    VirtualClock clock;
    Stream s(clock, 1);
    EXPECT_FALSE(s.connect_tcp(loopback(), port, 10000));
    // A failed connect leaves no socket open behind it.
    EXPECT_FALSE(s.is_open());
}

TEST(Stream, SilentPeerTimesOutOnTheClock)
{
    std::atomic<bool> done{false};
    test::LoopbackServer server([&](int fd, int) {
        // Say nothing until the client gives up and closes.
        test::read_all(fd, test::SERVER_WAIT_MS);
        done = true;
    });
    VirtualClock clock;
    Stream s(clock, 1);
    ASSERT_TRUE(s.connect_tcp(loopback(), server.port(), 10000));
    // The start is read only after the connect, so the connect's own time does not count toward
    // the read limit.
    const uint64_t start = clock.now_ms();
    char buffer[16];
    EXPECT_EQ(s.receive(buffer, sizeof buffer, 10000), STREAM_TIMED_OUT);
    EXPECT_GE(clock.now_ms() - start, 10000u);
    // The wait must last the whole 10000 ms, but may overrun it by less than two clock steps.
    EXPECT_LT(clock.now_ms() - start, 10000u + 2 * STREAM_STEP_MS);
    // There is still nothing to read after the timeout, so a short extra wait also reports no
    // data.
    EXPECT_FALSE(s.wait_readable(500));
    // Closing ends the server's read_all, so its handler can finish.
    s.close();
}

TEST(Stream, ConnectTimesOutWhenTheServerTakesNoMoreConnections)
{
    // A listener that never accepts, with its queue filled by one
    // connection: the next handshake is not answered.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = loopback();
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Backlog 0 and no accept: once the queue holds what the system allows, the next handshake
    // gets no answer, and connect can only end on its limit.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof address;
    // bind got port 0, so the system chose the port; getsockname reads it back.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const uint16_t port = ntohs(address.sin_port);

    VirtualClock clock;
    std::vector<std::unique_ptr<Stream>> fillers;
    bool timed_out = false;
    // The queue holds one or two; a few attempts are enough to fill it.
    for (int i = 0; i < 4 && !timed_out; ++i) {
        auto s = std::make_unique<Stream>(clock, 1);
        const uint64_t start = clock.now_ms();
        if (!s->connect_tcp(address.sin_addr, port, 10000)) {
            timed_out = true;
            EXPECT_GE(clock.now_ms() - start, 10000u);
        }
        // Every stream is kept open, so its connection goes on filling the queue for the next
        // attempt.
        fillers.push_back(std::move(s));
    }
    ::close(listener);
    EXPECT_TRUE(timed_out);
}

}  // namespace
}  // namespace qv
