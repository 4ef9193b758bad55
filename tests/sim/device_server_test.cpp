// The device-server transport: the simulator serving its socket in a thread,
// reached through DeviceServerBus and through raw protocol lines, and the
// client facing a server that breaks the protocol.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/hid_device_server.h"
#include "link/link.h"
#include "link/programmer_bus.h"
#include "link/programmer_list.h"
#include "link/unit_memory.h"
#include "platform/clock.h"
#include "sim/device_server.h"
#include "sim/sim_bus.h"
#include "support/sim_fixture.h"

namespace qv {
namespace {

// A private directory for the socket, removed afterwards.
struct TempDir {
    // The folder is removed only if it is empty, so the socket files made in it must be gone by
    // then.
    std::string path;
    TempDir()
    {
        char name[] = "/tmp/qvds-XXXXXX";
        // mkdtemp fills in the XXXXXX of name in place, and that is the text copied into path.
        path = ::mkdtemp(name) ? name : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            ::rmdir(path.c_str());
    }
};

int connect_to(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path, and the value-initialised address keeps the last
    // byte zero, so an over-long path is cut short rather than overflowing.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // If socket fails, fd is already -1 and is returned as is; a failed connect closes the socket
    // first.
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A raw protocol client: one line out, one line back (empty on failure).
class RawClient {
public:
    explicit RawClient(const std::string& path) : fd_(connect_to(path)) {}
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    void send_line(const std::string& line)
    {
        const std::string out = line + "\n";
        ASSERT_EQ(::send(fd_, out.data(), out.size(), MSG_NOSIGNAL), ssize_t(out.size()));
    }
    // Bytes after the first newline stay in buffer_ for the next call. The wait applies to each
    // poll, not to the whole line, and "<no reply>" or "<closed>" stand for a timeout or the peer
    // closing.
    std::string receive_line(int wait_ms = 5000)
    {
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, wait_ms) <= 0)
                return "<no reply>";
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                return "<closed>";
            buffer_.append(chunk, size_t(n));
        }
    }
    std::string ask(const std::string& line)
    {
        send_line(line);
        return receive_line();
    }

private:
    int fd_;
    std::string buffer_;
};

class DeviceServerTest : public testing::Test {
protected:
    // A programmer is plugged before listening, so it is present when the first client opens.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        path = dir.path + "/sim.sock";
        bus.plug_programmer();
        std::string error;
        ASSERT_TRUE(server.listen(path, error)) << error;
        thread = std::thread([this] { server.run(); });
    }
    void TearDown() override { stop(); }
    // Checking joinable lets a test call stop itself and TearDown call it again without a second
    // join.
    void stop()
    {
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
    }

    TempDir dir;
    std::string path;
    RealClock clock;
    // bus depends on clock and server on bus, so declaration order matters; the thread is joined
    // in TearDown before these members are destroyed.
    SimBus bus{clock};
    // Once the thread runs, tests change the simulated world only through server.with_world.
    DeviceServer server{bus};
    std::thread thread;
};

std::string hex(const std::vector<uint8_t>& bytes)
{
    return device_server_hex(bytes.data(), bytes.size());
}

TEST_F(DeviceServerTest, LinkRoundTripWideAndNarrow)
{
    // 0xF1C9 gives 64-byte reports and 0xF1F5 8-byte ones, as the report_size check below states.
    for (const uint16_t product : {uint16_t(0xF1C9), uint16_t(0xF1F5)}) {
        SCOPED_TRACE(product);
        server.with_world([&](SimBus& b) { b.plug_programmer(product); });
        DeviceServerBus remote(path);
        EXPECT_EQ(remote.init(), 0);
        Link link(remote, clock);
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        EXPECT_EQ(link.programmer_kind, KindProgrammer);
        EXPECT_EQ(link.report_size, product == 0xF1C9 ? 64 : 8);

        link.send_command(0x01, nullptr, 0);
        bool identified = false;
        // Other frames may come first, so up to 20 turns are allowed for the reply with command
        // 0x08.
        for (int i = 0; i < 20 && !identified; ++i)
            identified = link.wait_turn() == FrameResult::Frame && link.rx_frame.command() == 0x08;
        ASSERT_TRUE(identified);
        EXPECT_EQ(link.rx_frame.payload()[0], 0x64);
        EXPECT_EQ(link.rx_frame.payload()[1], 0x02);

        // A byte set in the simulated unit's memory must come back through the whole remote link.
        server.with_world([](SimBus& b) { b.unit().memory[0x2F0] = 0xC3; });
        ASSERT_EQ(read_unit_memory(link, 0x41E, 0x2F0, 1), MemoryResult::Ok);
        EXPECT_EQ(link.rx_frame.payload()[MEMORY_DATA_OFFSET], 0xC3);
    }
}

TEST_F(DeviceServerTest, OpenFindsOnlyPresentDevices)
{
    DeviceServerBus remote(path);
    // Only the exact vendor and product of the plugged programmer open.
    EXPECT_EQ(remote.open(0x12AA, 0xF1F7), nullptr);
    EXPECT_EQ(remote.open(0x12AB, 0xF1C9), nullptr);
    auto device = remote.open(0x12AA, 0xF1C9);
    ASSERT_NE(device, nullptr);
    std::wstring name;
    ASSERT_EQ(device->product_string(name), 0);
    EXPECT_EQ(name, L"USB HID Progr");

    DeviceServerBus nowhere(dir.path + "/none.sock");
    EXPECT_EQ(nowhere.open(0x12AA, 0xF1C9), nullptr);
    // A 200-byte path does not fit in sun_path, and open gives null rather than connecting to a
    // cut path.
    DeviceServerBus too_long(std::string(200, 'x'));
    EXPECT_EQ(too_long.open(0x12AA, 0xF1C9), nullptr);
}

TEST_F(DeviceServerTest, TheListNamesTheProgrammerByTheSocket)
{
    DeviceServerBus remote(path);
    const struct {
        uint16_t product;
        int report_size;
    } cases[] = {{PRODUCT_WIDE, 64}, {PRODUCT_NARROW[1], 8}};
    for (const auto& c : cases) {
        server.with_world([&](SimBus& b) { b.plug_programmer(c.product); });
        const std::vector<ProgrammerInfo> list = list_programmers(remote);
        ASSERT_EQ(list.size(), 1u);
        // Over this transport a programmer is named by its socket path and has no location.
        EXPECT_EQ(list[0].name, path);
        EXPECT_EQ(list[0].location, "");
        EXPECT_EQ(list[0].product, c.product);
        EXPECT_EQ(list[0].report_size, c.report_size);
        EXPECT_EQ(attached_kind(list[0]), AttachedKind::Programmer);
        // Listing let go of it: the link opens it through the picked bus.
        PickedProgrammerBus picked(remote, list[0]);
        Link link(picked, clock);
        EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
        EXPECT_EQ(link.wide_reports, c.report_size == 64);
    }
    server.with_world([](SimBus& b) { b.unplug(); });
    EXPECT_TRUE(list_programmers(remote).empty());
    DeviceServerBus nowhere(dir.path + "/none.sock");
    EXPECT_TRUE(list_programmers(nowhere).empty());
}

TEST_F(DeviceServerTest, UnplugAndServerEndCountAsGone)
{
    DeviceServerBus remote(path);
    auto first = remote.open(0x12AA, 0xF1C9);
    ASSERT_NE(first, nullptr);
    Link link(remote, clock);
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);

    // After unplug, every call on the already open device returns -1, and the link closes itself
    // when a send fails.
    server.with_world([](SimBus& b) { b.unplug(); });
    const test::SimReport poll = test::sim_poll_report(64);
    uint8_t buf[64];
    EXPECT_EQ(first->write(poll.data(), poll.size()), -1);
    EXPECT_EQ(first->read_timeout(buf, sizeof buf, 10), -1);
    std::wstring name;
    EXPECT_EQ(first->product_string(name), -1);
    link.send_frame(0x01, nullptr, 0);
    EXPECT_FALSE(link.is_open());

    server.with_world([](SimBus& b) { b.replug(); });
    auto second = remote.open(0x12AA, 0xF1C9);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->set_nonblocking(1), 0);
    // In non-blocking mode a read with nothing waiting returns 0.
    EXPECT_EQ(second->read(buf, sizeof buf), 0);
    // Stopping the server makes an existing handle fail just as an unplug does.
    stop();
    EXPECT_EQ(second->write(poll.data(), poll.size()), -1);
    EXPECT_EQ(second->read_timeout(buf, sizeof buf, 10), -1);
}

TEST_F(DeviceServerTest, RequestLinesAndTheirReplies)
{
    RawClient c(path);
    ASSERT_TRUE(c.connected());
    test::SimReport frame = test::sim_output_reports("!0101AC#", 64)[0];
    const test::SimReport poll = test::sim_poll_report(64);
    // Lower-case hex is sent to show the server accepts it; replies use upper case.
    std::string lower_frame = hex(frame);
    for (char& ch : lower_frame)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The expected input report: first byte 0x40, second byte 16 for the 16 text bytes that
    // follow, the rest zero.
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 0x40;
    reply[1] = 16;
    std::memcpy(reply.data() + 2, "!05086402041E93#", 16);

    // Requests before OPEN fail. OPEN takes exactly two four-digit hex fields and answers NONE for
    // an absent device. A second OPEN on one connection fails. Malformed WRITEs, a lower-case
    // command, READ sizes 0 or 4097, signed or missing waits, NONBLOCK 2, an empty line and an
    // over-long line all give ERR. A trailing CR is tolerated, CLOSE may repeat, and OPEN works
    // again after it.
    const std::pair<std::string, std::string> exchanges[] = {
        {"READ 64 0", "ERR"},  // nothing open yet
        {"WRITE " + hex(poll), "ERR"},
        {"NONBLOCK 1", "ERR"},
        {"OPEN 12AA", "ERR"},
        {"OPEN 12AA F1C9 X", "ERR"},
        {"OPEN 12AAA F1C9", "ERR"},
        {"OPEN 12AA F1F7", "NONE"},
        {"OPEN 12aa f1c9", "OK USB HID Progr"},  // either case in
        {"OPEN 12AA F1C9", "ERR"},               // one device per connection
        {"WRITE " + lower_frame, "WROTE 65"},
        {"WRITE " + hex(poll), "WROTE 65"},
        {"READ 64 100", "DATA " + hex(reply)},  // upper case out
        {"READ 64 0", "DATA"},
        {"READ 8 0", "DATA"},
        {"WRITE " + hex(std::vector<uint8_t>(66, 0)), "WROTE -1"},  // longer than a report
        {"WRITE", "ERR"},
        {"WRITE 0", "ERR"},
        {"WRITE 0G", "ERR"},
        {"WRITE  00", "ERR"},
        {"write 00", "ERR"},
        {"READ 0 5", "ERR"},
        {"READ 4097 5", "ERR"},
        {"READ 64 -2", "ERR"},
        {"READ 64 +5", "ERR"},
        {"READ 64", "ERR"},
        {"NONBLOCK 2", "ERR"},
        {"NONBLOCK 1", "OK"},
        {"NONBLOCK 0\r", "OK"},
        {"", "ERR"},
        {std::string(DEVICE_SERVER_MAX_LINE + 100, 'W'), "ERR"},
        {"HELLO", "ERR"},
        {"CLOSE", "OK"},
        {"CLOSE", "OK"},
        {"READ 64 0", "ERR"},
        {"OPEN 12AA F1C9", "OK USB HID Progr"},
    };
    // Exchanges depend on the state left by earlier ones, such as an open or closed device, so
    // their order matters.
    for (const auto& [request, expected] : exchanges) {
        SCOPED_TRACE(request.substr(0, 40));
        EXPECT_EQ(c.ask(request), expected);
    }
}

TEST_F(DeviceServerTest, WaitingReadHoldsUpNoOtherConnection)
{
    RawClient reader(path);
    RawClient writer(path);
    ASSERT_EQ(reader.ask("OPEN 12AA F1C9"), "OK USB HID Progr");
    ASSERT_EQ(writer.ask("OPEN 12AA F1C9"), "OK USB HID Progr");
    // The reader waits without limit; the writer's exchange goes on and its
    // poll makes the report that ends the reader's wait (connections on the
    // same device share its input reports).
    reader.send_line("READ 64 -1");
    EXPECT_EQ(writer.ask("WRITE " + hex(test::sim_output_reports("!01F6A1#", 64)[0])), "WROTE 65");
    EXPECT_EQ(writer.ask("WRITE " + hex(test::sim_poll_report(64))), "WROTE 65");
    const std::string data = reader.receive_line();
    // rfind at position 0 is a prefix check.
    ASSERT_EQ(data.rfind("DATA 4010", 0), 0u) << data;

    // A waiting read ends with GONE when the device goes.
    reader.send_line("READ 64 -1");
    // The writer's zero-wait read answers at once, empty, while the reader's wait is still
    // pending.
    EXPECT_EQ(writer.ask("READ 64 0"), "DATA");
    server.with_world([](SimBus& b) { b.unplug(); });
    EXPECT_EQ(reader.receive_line(), "GONE");
    // After unplug the connection still has its device open, so a write answers WROTE -1 rather
    // than ERR.
    EXPECT_EQ(writer.ask("WRITE 00"), "WROTE -1");
    EXPECT_EQ(server.connection_count(), 2u);
}

TEST_F(DeviceServerTest, ClosedConnectionsAreForgotten)
{
    {
        RawClient c(path);
        ASSERT_EQ(c.ask("OPEN 12AA F1C9"), "OK USB HID Progr");
        // The client closes while its unlimited read is pending, and the server must drop that
        // connection.
        c.send_line("READ 64 -1");
    }
    RawClient other(path);
    ASSERT_EQ(other.ask("OPEN 12AA F1C9"), "OK USB HID Progr");
    EXPECT_EQ(server.connection_count(), 1u);
}

TEST(DeviceServerListen, RefusesWhatItMustNotReplace)
{
    TempDir dir;
    RealClock clock;
    SimBus bus(clock);
    std::string error;
    {
        DeviceServer first(bus);
        ASSERT_TRUE(first.listen(dir.path + "/a.sock", error)) << error;
        DeviceServer second(bus);
        // A socket that is being served must not be taken over.
        EXPECT_FALSE(second.listen(dir.path + "/a.sock", error));  // served
    }
    // The first server removed its socket; a stale socket file is replaced.
    const std::string stale = dir.path + "/stale.sock";
    {
        // Binding and closing without listening leaves a socket file that nothing serves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    DeviceServer third(bus);
    EXPECT_TRUE(third.listen(stale, error)) << error;
    const std::string plain = dir.path + "/plain";
    FILE* f = std::fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    DeviceServer fourth(bus);
    // A regular file is never replaced, and a path too long for sun_path is refused.
    EXPECT_FALSE(fourth.listen(plain, error));
    ::unlink(plain.c_str());
    EXPECT_FALSE(fourth.listen(std::string(200, 'p'), error));
}

// A server that answers each request line with the next scripted reply
// (sent as it is, so a reply may lack its newline or be garbage); "<close>"
// closes the connection instead, and an exhausted script stays silent.
class ScriptedServer {
public:
    ScriptedServer(const std::string& path, std::deque<std::string> script)
        : script_(std::move(script))
    {
        // Results of bind and listen are not checked; a failure shows up as the client's open
        // failing.
        listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        path_ = path;
        ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listen_fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(listen_fd_, SHUT_RDWR);
        done_ = true;
        thread_.join();
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve()
    {
        pollfd p{listen_fd_, POLLIN, 0};
        // Waits at most 5 s for one client; later connections are never accepted.
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string buffer;
        while (!done_) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
            size_t nl;
            // Every complete line is recorded, even after the script runs out; from then on lines
            // get no reply.
            while ((nl = buffer.find('\n')) != std::string::npos) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back(buffer.substr(0, nl));
                }
                buffer.erase(0, nl + 1);
                if (script_.empty())
                    continue;
                const std::string reply = script_.front();
                script_.pop_front();
                // "<close>" closes the connection instead of sending anything.
                if (reply == "<close>") {
                    ::close(fd);
                    return;
                }
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    int listen_fd_;
    std::string path_;
    std::deque<std::string> script_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

TEST(DeviceServerClient, ProtocolViolationsCountAsGone)
{
    enum Op { Write, Read, Nonblock };
    struct Case {
        const char* name;
        std::string reply;  // the answer to the request after OPEN
        Op op;
    };
    // 65 bytes in hex, one more than the 64 the read asks for.
    const std::string too_much = "DATA " + std::string(2 * 65, 'A') + "\n";
    const Case cases[] = {
        {"write count beyond the report", "WROTE 66\n", Write},
        {"write count not a number", "WROTE x\n", Write},
        {"write count below -1", "WROTE -2\n", Write},
        {"write answered with data", "DATA 00\n", Write},
        {"write answered ERR", "ERR\n", Write},
        {"read data not hex", "DATA 0G\n", Read},
        {"read data odd", "DATA 000\n", Read},
        {"read more than asked", too_much, Read},
        {"read data empty", "DATA \n", Read},
        {"read reply over-long", std::string(DEVICE_SERVER_MAX_LINE + 10, 'D') + "\n", Read},
        {"read reply without end", "DATA 00", Read},
        {"read answered by closing", "<close>", Read},
        {"nonblock answered NONE", "NONE\n", Nonblock},
        {"nothing", "", Write},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/fake.sock";
        // The first reply answers OPEN; the second answers the operation under test, and an empty
        // reply leaves the script with nothing for it.
        std::deque<std::string> script{"OK Fake\n"};
        if (!c.reply.empty())
            script.push_back(c.reply);
        ScriptedServer fake(path, script);
        DeviceServerBus remote(path);
        // Bounds the wait for each reply, so the silent and unterminated cases end within 200 ms.
        remote.reply_grace_ms = 200;
        auto device = remote.open(0x12AA, 0xF1C9);
        ASSERT_NE(device, nullptr);
        // Writes send 65 bytes, while reads ask for 64.
        uint8_t buf[65] = {};
        int result = 0;
        switch (c.op) {
        case Write: result = device->write(buf, 65); break;
        case Read: result = device->read_timeout(buf, 64, 0); break;
        case Nonblock: result = device->set_nonblocking(1); break;
        }
        EXPECT_EQ(result, -1);
        // Gone for good: nothing more is asked of the server.
        EXPECT_EQ(device->read_timeout(buf, 64, 0), -1);
        EXPECT_EQ(device->write(buf, 65), -1);
        std::wstring name;
        EXPECT_EQ(device->product_string(name), -1);
    }
}

TEST(DeviceServerClient, OpenRefusesAnythingButOkOrNone)
{
    // Only an OK line ended by a newline opens a device: NONE gives null as well, and OKAY, ERR,
    // silence, a closed connection and an OK with no newline are all refused.
    const char* replies[] = {"NONE\n", "OKAY\n", "ERR\n", "", "<close>", "OK Fake"};
    TempDir dir;
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        const std::string path = dir.path + "/fake.sock";
        ScriptedServer fake(path, {reply});
        DeviceServerBus remote(path);
        remote.reply_grace_ms = 200;
        EXPECT_EQ(remote.open(0x12AA, 0xF1C9), nullptr);
    }
}

TEST(DeviceServerClient, WellFormedRepliesPassThrough)
{
    TempDir dir;
    const std::string path = dir.path + "/fake.sock";
    // OK with CR and LF and no name gives an empty product name. DATA with nothing after it is a
    // zero-byte read, lower-case hex in DATA is accepted, and GONE makes the read return -1.
    ScriptedServer fake(path, {"OK\r\n", "WROTE 9\n", "DATA\n", "DATA 40a1\n", "OK\n", "GONE\n"});
    DeviceServerBus remote(path);
    // Lower-case vendor and product are sent upper case, as the first expected request shows.
    auto device = remote.open(0x12aa, 0xf1f7);
    ASSERT_NE(device, nullptr);
    std::wstring name;
    ASSERT_EQ(device->product_string(name), 0);
    EXPECT_EQ(name, L"");
    // The other seven bytes are zero and go out as hex after 00 and 60.
    uint8_t buf[9] = {0, 0x60};
    EXPECT_EQ(device->write(buf, 9), 9);
    EXPECT_EQ(device->read_timeout(buf, 8, 25), 0);
    EXPECT_EQ(device->read_timeout(buf, 8, -1), 2);
    EXPECT_EQ(buf[0], 0x40);
    EXPECT_EQ(buf[1], 0xA1);
    EXPECT_EQ(device->set_nonblocking(1), 0);
    // A read in non-blocking mode is sent as READ with a zero wait.
    EXPECT_EQ(device->read(buf, 8), -1);
    // The requests as the server saw them (each was taken before its reply
    // went out).
    const std::vector<std::string> expected{"OPEN 12AA F1F7", "WRITE 006000000000000000",
                                            "READ 8 25",      "READ 8 -1",
                                            "NONBLOCK 1",     "READ 8 0"};
    EXPECT_EQ(fake.requests(), expected);
}

}  // namespace
}  // namespace qv
