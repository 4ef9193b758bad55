/*
 * Tests RemoteSession, which logs in to a relay over TCP with a password line and then acts on the
 * relay's "@" commands against a simulated bus and programmer, a CAN analyzer on a pseudo-terminal
 * and a recording view. Relay runs the server side on the LoopbackServer's thread: it records each
 * login line, answers it and hands the socket to the test thread, sharing both through a mutex.
 * Each test logs in, writes chunks on that socket, pumps the session until the chunk is taken and
 * reads the replies from the same socket. The timing tests measure waits on the fixture's
 * VirtualClock.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "link/link.h"
#include "net/remote_session.h"
#include "platform/clock.h"
#include "serial/can_analyzer.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_unit.h"
#include "support/link_rig.h"
#include "support/loopback_server.h"
#include "support/pty_pair.h"
#include "support/scripted_name_lookup.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A relay server written for the tests: it checks the login line, answers
// it, and then hands the connection to the test, which writes commands and
// reads replies on it from its own thread.
class Relay {
public:
    // connections is how many connections the LoopbackServer takes. server_ is declared last, so
    // answer_, the mutex and the vectors exist before its thread can call serve. An answer other
    // than "OK" makes serve return right after writing it.
    explicit Relay(int connections = 1, std::string answer = "OK")
        : answer_(std::move(answer)), server_([this](int fd, int) { serve(fd); }, connections)
    {
    }
    // Setting the flag ends a serve loop that still holds a connection, so it does not wait out
    // its 30 s.
    ~Relay() { end_connection(); }

    uint16_t port() const { return server_.port(); }
    // The connection after a login; -1 when none came in time.
    int wait_connection(int index = 0)
    {
        // Polls for up to 3000 × 1 ms. Index 1 is the second accepted login, as in the
        // reconnection test.
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (static_cast<int>(fds_.size()) > index)
                    return fds_[index];
            }
            std::this_thread::sleep_for(1ms);
        }
        return -1;
    }
    // Ends the current connection (the relay hangs up).
    void end_connection() { release_ = true; }
    std::vector<std::string> logins()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return logins_;
    }

private:
    void serve(int fd)
    {
        // The line is recorded before the answer, so refused logins appear in logins() too; only
        // accepted logins add a socket to fds_.
        std::string line = test::read_until(fd, "\n");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            logins_.push_back(line);
        }
        test::write_string(fd, answer_);
        if (answer_ != "OK")
            return;
        // Cleared so a release left over from the previous connection does not end this one at
        // once.
        release_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fds_.push_back(fd);
        }
        // Holds the connection for up to 30000 × 1 ms while the test writes and reads on the
        // socket.
        for (int i = 0; i < 30000 && !release_; ++i)
            std::this_thread::sleep_for(1ms);
    }

    std::string answer_;
    std::mutex mutex_;
    std::vector<std::string> logins_;
    std::vector<int> fds_;
    std::atomic<bool> release_{false};
    test::LoopbackServer server_;
};

struct FakeLister final : UsbPortLister {
    std::vector<UsbSerialInstance> instances;
    // Reports the same instances whatever vendor and product ids are asked for.
    std::vector<UsbSerialInstance> list(uint16_t, uint16_t) override { return instances; }
};

// Records what the session shows. reconnect_ticked reads back the same field that
// set_reconnect_ticked writes, so a test can see the session untick it.
struct RecordingView final : RemoteView {
    std::string password() override { return pass; }
    void set_toggle(bool a) override { toggle = a; }
    void set_connected_look(bool c) override { connected_look = c; }
    void set_connection_label(const std::string& t) override { connection_label = t; }
    void set_status_label(const std::string& t) override { status_label = t; }
    bool reconnect_ticked() override { return reconnect; }
    void set_reconnect_ticked(bool t) override { reconnect = t; }
    void show_message(const std::string& t) override { messages.push_back(t); }

    std::string pass = "secret";
    bool toggle = false;
    bool connected_look = false;
    bool reconnect = false;
    std::string connection_label, status_label;
    std::vector<std::string> messages;
};

// Builds a byte string from ints, so zero bytes and values above 127 can be written. bytes({'@',
// 'G', 0}) is 3 bytes, where a string literal would end at the zero.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out.push_back(static_cast<char>(b));
    return out;
}

class RemoteSessionTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so backend exists before ports, and ports and lister
    // exist before analyzer. ports looks in devices, where plug_can_analyzer puts its ttyACM0
    // link. Printing is silenced, the analyzer's messages join the view's so that tests count them
    // together, and remote_open is set to report success.
    RemoteSessionTest()
        : backend(make_termios_backend()),
          ports(*backend, devices.path() + "/"),
          analyzer(ports, lister)
    {
        setenv("HOME", home.path().c_str(), 1);
        ports.print = [](const std::string&) {};
        analyzer.show_message = [this](const std::string& t) { view.messages.push_back(t); };
        link.remote_open = [] { return true; };
    }

    void start(uint16_t port, const char* host = "127.0.0.1")
    {
        // Replaces any earlier session, which is destroyed when the new one is assigned.
        session = std::make_unique<RemoteSession>(link, clock, events, analyzer, view,
                                                  HostPort{host, port}, 1);
    }
    // Log in to `relay`; the relay side of the connection.
    int login(Relay& relay, int index = 0)
    {
        start(relay.port());
        // The toggle is set first, as clicking it would. The result is the relay's socket, or -1
        // if no login was accepted within 3 s.
        view.toggle = true;
        session->toggled(true);
        return relay.wait_connection(index);
    }
    // Turns until the session has taken a chunk (or lost the connection).
    void pump_until_received(int limit = 5000)
    {
        for (int i = 0; i < limit; ++i) {
            session->remote_pump();
            // idle_turns back at 0 means the last turn took a chunk. A lost connection also ends
            // the wait, so tests can pump past a hang-up.
            if (session->idle_turns == 0 || !session->connected())
                return;
        }
        ADD_FAILURE() << "nothing received";
    }
    // The relay sends a chunk and the session takes it.
    void relay_sends(int fd, const std::string& chunk)
    {
        ASSERT_TRUE(test::write_string(fd, chunk));
        pump_until_received();
    }
    void plug_can_analyzer()
    {
        ASSERT_TRUE(pty.ok());
        // The pty's slave is linked as ttyACM0 in the devices directory, and the lister reports
        // one instance bound to its driver that names that tty, so the analyzer opens the pty.
        ASSERT_EQ(symlink(pty.slave_path().c_str(), devices.file("ttyACM0").c_str()), 0);
        UsbSerialInstance i;
        i.name = "1-1";
        i.driver_bound = true;
        i.tty = "ttyACM0";
        lister.instances = {i};
    }
    void plug_programmer()
    {
        bus.plug_kind(SimKind::Wide);
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    }

    test::TempDir home;
    test::TempDir devices;
    test::PtyPair pty;
    VirtualClock clock;
    NoEventPump events;
    SimBus bus{clock};
    Link link{bus, clock};
    std::unique_ptr<SerialBackend> backend;
    ComPorts ports;
    FakeLister lister;
    CanAnalyzer analyzer;
    RecordingView view;
    std::unique_ptr<RemoteSession> session;
};

TEST_F(RemoteSessionTest, LoginSendsThePasswordLineAndShowsTheConnection)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(relay.logins().size(), 1u);
    EXPECT_EQ(relay.logins()[0], "secret\n");
    EXPECT_TRUE(session->connected());
    EXPECT_EQ(view.connection_label, "Connected to Brennik server.");
    EXPECT_TRUE(view.toggle);
    EXPECT_TRUE(view.connected_look);
    EXPECT_TRUE(view.messages.empty());
}

std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The login line holds at most 38 bytes of password, cut between characters.
TEST_F(RemoteSessionTest, LongPasswordIsCutTo38BytesBetweenCharacters)
{
    struct Case {
        std::string entered;
        std::string sent;
    };
    // Worked lengths: 50 ASCII bytes are cut to 38. 25 two-byte sequences (50 bytes) are cut to 19
    // (38). "a" and 20 two-byte sequences become "a" and 18 (37), since a 19th makes 39. 13
    // three-byte sequences (39) are cut to 12 (36). "pp" and 10 four-byte sequences (42) become
    // "pp" and 9 (38).
    const Case cases[] = {
        {std::string(50, 'p'), std::string(38, 'p')},
        {std::string(38, 'p'), std::string(38, 'p')},
        {repeat("\xC5\x82", 25), repeat("\xC5\x82", 19)},
        {"a" + repeat("\xC5\x82", 20), "a" + repeat("\xC5\x82", 18)},
        {repeat("\xE2\x82\xAC", 13), repeat("\xE2\x82\xAC", 12)},
        {"pp" + repeat("\xF0\x9F\x94\x91", 10), "pp" + repeat("\xF0\x9F\x94\x91", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        // Each case gets a fresh relay, and the session is reset after it, so each relay records
        // only its own login.
        Relay relay;
        view.pass = c.entered;
        ASSERT_GE(login(relay), 0);
        ASSERT_EQ(relay.logins().size(), 1u);
        EXPECT_EQ(relay.logins()[0], c.sent + "\n");
        session.reset();
    }
}

TEST_F(RemoteSessionTest, RefusedLoginUnticksReconnectAndArmsTheCountdown)
{
    // The relay answers "NO". The refusal unticks both the toggle and the reconnect box and arms
    // the countdown.
    Relay relay(1, "NO");
    view.reconnect = true;
    start(relay.port());
    view.toggle = true;
    session->toggled(true);
    EXPECT_FALSE(session->connected());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Login failed.");
    EXPECT_FALSE(view.reconnect);
    EXPECT_FALSE(view.toggle);
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
}

TEST_F(RemoteSessionTest, LookupAndConnectFailures)
{
    // An empty host cannot be resolved, whatever the port.
    start(1, "");
    session->remote_connect(false);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Cannot resolve server name.");
    // The automatic attempt stays silent about the lookup.
    session->remote_connect(true);
    EXPECT_EQ(view.messages.size(), 1u);

    // A destroyed server leaves a port with nothing listening, so the lookup succeeds and the
    // connect fails. Even the automatic attempt reports this, unlike a failed lookup.
    uint16_t closed;
    {
        test::LoopbackServer gone(nullptr, 0);
        closed = gone.port();
    }
    start(closed);
    session->remote_connect(true);
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1], "Cannot connect to server");
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
}

// A resolver that does not answer holds the login no longer than the
// relay's 10 s; the user's attempt says the name could not be resolved,
// the automatic one stays silent about it.
TEST_F(RemoteSessionTest, SilentResolverEndsTheLoginAtTheDeadline)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "by the user");
        view.messages.clear();
        auto log = std::make_shared<test::ScriptedLookupLog>();
        start(RELAY_DEFAULT_PORT, "relay.example");
        session->name_lookup =
            test::scripted_lookups(clock, test::SILENT_RESOLVER_MS, std::nullopt, log);
        const uint64_t before = clock.now_ms();
        session->remote_connect(automatic);
        EXPECT_EQ(log->host, "relay.example");
        EXPECT_TRUE(log->given_up);
        EXPECT_GE(clock.now_ms() - before, RELAY_TIMEOUT_MS);
        EXPECT_LE(clock.now_ms() - before, RELAY_TIMEOUT_MS + STREAM_STEP_MS);
        EXPECT_FALSE(session->connected());
        EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
        const std::vector<std::string> shown =
            automatic ? std::vector<std::string>{}
                      : std::vector<std::string>{"Cannot resolve server name."};
        EXPECT_EQ(view.messages, shown);
    }
}

TEST_F(RemoteSessionTest, AttachAndDetachRequestsReportTheProgrammerKind)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);

    // Nothing attached.
    relay_sends(fd, "@#");
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");
    EXPECT_EQ(view.status_label, "No USB device found.");

    // "@H" opens the programmer.
    bus.plug_kind(SimKind::Wide);
    relay_sends(fd, "@H");
    EXPECT_EQ(test::read_exactly(fd, 2), "@1");
    EXPECT_EQ(view.status_label, "Remote access active: M.");

    // "@!" closes it; the rest of the chunk is not examined.
    relay_sends(fd, "@!@G");
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");
    EXPECT_EQ(view.status_label, "Disconnected.");
    EXPECT_FALSE(link.is_open());
    EXPECT_EQ(link.programmer_kind, KindNone);
    EXPECT_EQ(test::read_exactly(fd, 1, 100), "");

    // A bootloader is kind 2.
    install_sim_bootloader(bus);
    bus.plug_kind(SimKind::Bootloader);
    relay_sends(fd, "@H");
    EXPECT_EQ(test::read_exactly(fd, 2), "@2");
    EXPECT_EQ(view.status_label, "Remote access active: BOOT.");
}

TEST_F(RemoteSessionTest, CanAnalyzerStatusAndDriverMissing)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_can_analyzer();
    // With only the analyzer plugged, "@#" answers "@#" and opens it; "@!" closes it again.
    relay_sends(fd, "@#");
    EXPECT_EQ(test::read_exactly(fd, 2), "@#");
    EXPECT_EQ(view.status_label, "Remote access active: CAN.");
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Open);

    relay_sends(fd, "@!");
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);

    // With the driver unbound the reply is "@$", and one message arrives through the analyzer's
    // show_message.
    lister.instances[0].driver_bound = false;
    relay_sends(fd, "@#");
    EXPECT_EQ(test::read_exactly(fd, 2), "@$");
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
    ASSERT_EQ(view.messages.size(), 1u);
}

TEST_F(RemoteSessionTest, SerialDataAndEscapesAcrossChunks)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_can_analyzer();
    relay_sends(fd, "@#");
    ASSERT_EQ(test::read_exactly(fd, 2), "@#");

    struct Case {
        std::vector<std::string> chunks;
        std::string serial;
    } cases[] = {
        {{"abc"}, "abc"},      {{"x@@y"}, "x@y"},  // "@@" is one "@"
        {{"@q"}, "q"},                             // no command letter: the letter alone
        {{"a@", "@b"}, "a@b"},                     // "@" at a chunk's end
        {{"1@", "G"}, "1"},                        // the command letter in the next chunk
    };
    // In the last case "@" ends the first chunk and is held until "G" arrives. So "1" goes to
    // serial, and "@G" becomes a command.
    for (const auto& c : cases) {
        for (const auto& chunk : c.chunks)
            relay_sends(fd, chunk);
        EXPECT_EQ(pty.read_master(c.serial.size()), c.serial);
    }
    // The "@G" of the last case answered.
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'G', 0}));

    // The other way the bytes go unchanged, "@" included.
    ASSERT_TRUE(pty.write_master("rx@data"));
    std::string got;
    for (int i = 0; i < 3000 && got.size() < 7; ++i) {
        session->remote_pump();
        got += test::read_exactly(fd, 7 - got.size(), 0);
    }
    EXPECT_EQ(got, "rx@data");
}

TEST_F(RemoteSessionTest, FailedSerialWriteClosesTheInterfacesAndReports)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_can_analyzer();
    plug_programmer();
    // With both plugged, "@#" answers with the programmer's kind, "@1".
    relay_sends(fd, "@#");
    ASSERT_EQ(test::read_exactly(fd, 2), "@1");
    ASSERT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Open);
    // Closing the master makes the write to the analyzer fail. The session then closes analyzer
    // and programmer and answers "@!", but keeps the relay connection.
    pty.close_master();
    relay_sends(fd, "data for the analyzer");
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
    EXPECT_FALSE(link.is_open());
    EXPECT_EQ(view.status_label, "Disconnected.");
    EXPECT_TRUE(session->connected());
}

TEST_F(RemoteSessionTest, KeepAliveChangesNothing)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    view.status_label = "unchanged";
    session->activity_turns = 0;
    // A one-space chunk changes neither the status nor activity_turns; two spaces count as an
    // ordinary chunk.
    relay_sends(fd, " ");
    EXPECT_EQ(view.status_label, "unchanged");
    EXPECT_EQ(session->activity_turns, 0);
    EXPECT_TRUE(session->connected());
    // Any other chunk shows the status and counts as activity.
    relay_sends(fd, "  ");
    EXPECT_EQ(view.status_label, "No USB device found.");
    EXPECT_EQ(session->activity_turns, ACTIVITY_TURNS);
    // Quiet turns count down, then the waiting text.
    for (int i = 0; i < ACTIVITY_TURNS + 1; ++i)
        session->remote_pump();
    EXPECT_EQ(view.status_label, "Waiting for remote access.");
}

TEST_F(RemoteSessionTest, UnitFramesAsRecords)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    // No programmer: "@R" answers "@!".
    relay_sends(fd, "@R");
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");

    plug_programmer();
    relay_sends(fd, "@R");
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'R', 0}));

    // "@h" sends a frame; the unit's answers come back as records.
    bus.unit().set_handler(0x42, [](SimUnit& unit, const SimFrame& f) {
        // The unit answers command 0x42 with command 0x01, carrying 0x42 and the first payload
        // byte.
        unit.reply(0x01, {0x42, f.payload.at(0)});
        return true;
    });
    // "@h", command 0x42, a count of 2, then the two payload bytes.
    relay_sends(fd, bytes({'@', 'h', 0x42, 2, 0x07, 0x08}));
    ASSERT_FALSE(bus.unit().received.empty());
    EXPECT_EQ(bus.unit().received.back().command, 0x42);
    EXPECT_EQ(bus.unit().received.back().payload, (std::vector<uint8_t>{0x07, 0x08}));
    relay_sends(fd, "@R");
    // "@R", n = payload + 2, command 1, payload 42 07, checksum.
    const uint8_t chk =
        static_cast<uint8_t>((3 + 0x55) + (0x01 + 0x55) + (0x42 + 0x55) + (0x07 + 0x55));
    EXPECT_EQ(test::read_exactly(fd, 7), bytes({'@', 'R', 4, 0x01, 0x42, 0x07, chk}));
}

// A record's count byte is payload length + 2: the longest payloads the link
// accepts do not fit in it, and such a frame is left out and counted rather
// than written with a wrong count.
TEST_F(RemoteSessionTest, FrameTooLongForItsRecordIsLeftOutAndCounted)
{
    struct Case {
        size_t payload;
        bool kept;
    };
    // 253 + 2 = 255 still fits the count byte, but 254 + 2 = 256 does not. The 200 case shows
    // records are kept again after a drop.
    const Case cases[] = {{253, true}, {254, false}, {200, true}};
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_programmer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const uint32_t left_out_before = session->records_left_out;
        bus.unit().emit(0x06, std::vector<uint8_t>(c.payload, 0x5A));
        bus.unit().emit(0x01, {0x42});
        relay_sends(fd, "@R");
        // Worked: 2 + 1 + 0x42 = 69, plus 3 × 0x55 = 255, gives 324, which is 0x44 in 8 bits.
        const uint8_t small_chk = static_cast<uint8_t>((2 + 0x55) + (0x01 + 0x55) + (0x42 + 0x55));
        const std::string small = bytes({'@', 'R', 3, 0x01, 0x42, small_chk});
        if (c.kept) {
            // A kept record is "@R", the count, the command, the payload and the checksum, 3 +
            // payload + 2 bytes, followed by the small record.
            const std::string got = test::read_exactly(fd, 3 + c.payload + 2 + small.size());
            ASSERT_EQ(got.size(), 3 + c.payload + 2 + small.size());
            EXPECT_EQ(static_cast<uint8_t>(got[2]), c.payload + 2);
            EXPECT_EQ(static_cast<uint8_t>(got[3]), 0x06);
            EXPECT_EQ(got.substr(got.size() - small.size()), small);
            EXPECT_EQ(session->records_left_out, left_out_before);
        } else {
            EXPECT_EQ(test::read_exactly(fd, small.size()), small);
            EXPECT_EQ(session->records_left_out, left_out_before + 1);
        }
        ASSERT_TRUE(session->connected());
        EXPECT_TRUE(session->relay_buffer.empty());
    }
}

TEST_F(RemoteSessionTest, StagedFirmwareChecksumAndContinuation)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    relay_sends(fd, "@E0");
    EXPECT_EQ(test::read_exactly(fd, 3), "@E0");

    // Byte i is i × 13 + 1, modulo 256. The expected checksum is the byte sum modulo 65535, sent
    // high byte first.
    std::string data(1000, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 13 + 1);
        sum += static_cast<uint8_t>(data[i]);
    }
    sum %= 65535;
    // 100 bytes come with the command, the rest follows later.
    std::thread rest([&] {
        std::this_thread::sleep_for(100ms);
        test::write_string(fd, data.substr(100));
    });
    // 0x03 0xE8 is the length 1000, high byte first.
    relay_sends(fd, bytes({'@', 'E', '1', 0x03, 0xE8}) + data.substr(0, 100));
    rest.join();
    EXPECT_EQ(test::read_exactly(fd, 5),
              "@E1" + bytes({static_cast<int>(sum >> 8), static_cast<int>(sum & 0xFF)}));
    EXPECT_EQ(std::string(session->staged_firmware.begin(), session->staged_firmware.end()), data);

    // Another digit is ignored; the session goes on.
    relay_sends(fd, "@E9@G");
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'G', 0}));
}

TEST_F(RemoteSessionTest, FlashingStagedFirmwareReportsProgress)
{
    auto state = install_sim_bootloader(bus);
    bus.plug_kind(SimKind::Bootloader);
    ASSERT_EQ(link.open_programmer(), OpenResult::Bootloader);
    ASSERT_TRUE(bl_unlock(*link.handle()));
    ASSERT_TRUE(bl_erase(*link.handle()));

    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    session->staged_firmware.resize(1000);
    for (size_t i = 0; i < 1000; ++i)
        session->staged_firmware[i] = static_cast<uint8_t>(i % 251);
    // The address is sent low byte first.
    const uint32_t at = SIM_FLASH_START + 0x100;
    relay_sends(
        fd, bytes({'@', 'E', '5', static_cast<int>(at & 0xFF), static_cast<int>((at >> 8) & 0xFF),
                   static_cast<int>((at >> 16) & 0xFF), static_cast<int>(at >> 24)}));
    // The progress values are 0, 448, 896 and 1000 bytes. 17 full 56-byte blocks (952) plus 48
    // make 1000, and 448 and 896 are 8 and 16 blocks. 4 replies of 5 bytes make 20.
    EXPECT_EQ(test::read_exactly(fd, 20), "@E5" + bytes({0, 0}) + "@E5" + bytes({0x01, 0xC0}) +
                                              "@E5" + bytes({0x03, 0x80}) + "@E5" +
                                              bytes({0x03, 0xE8}));
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(state->flash.read(at + static_cast<uint32_t>(i)), i % 251) << i;
    EXPECT_EQ(state->programs, 18u);  // 17 full blocks and one of 48 bytes
    EXPECT_TRUE(session->connected());
}

TEST_F(RemoteSessionTest, FlashingWithoutBootloaderLosesTheSession)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    session->staged_firmware.assign(100, 0x11);
    // Without a bootloader, the first progress reply of 0 is still sent. Then the session drops
    // the connection and arms the countdown.
    relay_sends(fd, bytes({'@', 'E', '5', 0, 0, 0, 0}));
    EXPECT_EQ(test::read_exactly(fd, 5), "@E5" + bytes({0, 0}));
    EXPECT_FALSE(session->connected());
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
}

TEST_F(RemoteSessionTest, RadioRequestsGoThroughTheRadioFeatureOrFail)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    // Without the radio feature the request fails.
    relay_sends(fd, bytes({'@', 'B', 0x21, 2, 0x99, 'a', 'b'}));
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'A', 0}));

    std::vector<std::pair<int, std::string>> asked;
    session->radio_request = [&](uint8_t code, std::string_view arg, std::string& answer) {
        asked.emplace_back(code, std::string(arg));
        answer = "OK 12";
        return true;
    };
    session->radio_send = [&](uint8_t code, std::string_view arg) {
        asked.emplace_back(code, std::string(arg));
        return true;
    };
    // radio_request's answer comes back as "@A", its length 5 and the text.
    relay_sends(fd, bytes({'@', 'C', 0x21, 2, 0x99, 'a', 'b'}));
    EXPECT_EQ(test::read_exactly(fd, 8), bytes({'@', 'A', 5}) + "OK 12");
    // "@c" has no extra byte and goes to radio_send; its success comes back as "@a" 1.
    relay_sends(fd, bytes({'@', 'c', 0x12, 1, 'z'}));
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'a', 1}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(0x21, std::string("ab")));
    EXPECT_EQ(asked[1], std::make_pair(0x12, std::string("z")));
}

TEST_F(RemoteSessionTest, RelayedFrameWithoutAnswerSetsTheFlag)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_programmer();
    // The two bytes reach the unit as command 0x66. With no handler answering it, the next "@G"
    // gives 1; the next test shows an answered frame giving 0.
    relay_sends(fd, bytes({'@', 'F', 2, 0x10, 0x20}));
    EXPECT_EQ(bus.unit().received.back().command, 0x66);
    relay_sends(fd, "@G");
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'G', 1}));
}

TEST_F(RemoteSessionTest, RelayedFrameAnswered)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_programmer();
    bus.unit().set_handler(0x66, [](SimUnit& unit, const SimFrame&) {
        unit.reply(0x07, {0x00});
        return true;
    });
    relay_sends(fd, bytes({'@', 'F', 1, 0x10}));
    relay_sends(fd, "@G");
    EXPECT_EQ(test::read_exactly(fd, 3), bytes({'@', 'G', 0}));
}

TEST_F(RemoteSessionTest, TextDumpRelaysEachLineThenItsEnd)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_programmer();
    std::vector<std::string> lines = {"first line\r\n", "second\n"};
    size_t next = 0;
    int ends = 0;
    // Each 0x57 request gets a 0x06 reply. The reply's second payload byte is the line length,
    // followed by the line, until the lines run out and the length is 0.
    bus.unit().set_handler(0x57, [&](SimUnit& unit, const SimFrame&) {
        std::vector<uint8_t> p{0x00, 0x00, 0x00};
        if (next < lines.size()) {
            p[1] = static_cast<uint8_t>(lines[next].size());
            p.insert(p.end(), lines[next].begin(), lines[next].end());
            ++next;
        }
        unit.reply(0x06, p);
        return true;
    });
    bus.unit().set_handler(0x56, [&](SimUnit&, const SimFrame&) {
        ++ends;
        return true;
    });
    relay_sends(fd, "@f");
    // Line endings are dropped: "first line\r\n" (12 bytes) goes as 10 and "second\n" (7) as 6.
    // Each line is "@f", its length and its text, and "@g" ends the dump: 3 + 10 + 3 + 6 + 2
    // bytes.
    EXPECT_EQ(test::read_exactly(fd, 3 + 10 + 3 + 6 + 2),
              "@f" + bytes({10}) + "first line" + "@f" + bytes({6}) + "second" + "@g");
    EXPECT_EQ(ends, 2);
}

TEST_F(RemoteSessionTest, LostConnectionAndReconnectionCountdown)
{
    // Two connections are accepted, so the reconnection has a server to reach.
    Relay relay(2);
    view.reconnect = true;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    // The relay hangs up. With reconnect ticked, the next pump sees the loss, unticks the toggle,
    // clears the label and arms the countdown.
    relay.end_connection();
    pump_until_received();
    EXPECT_FALSE(session->connected());
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
    EXPECT_FALSE(view.toggle);
    EXPECT_EQ(view.connection_label, "");

    // 300 turns count down; the next one passes below 0 and logs in again.
    for (int i = 0; i < RECONNECT_TURNS; ++i)
        session->remote_pump();
    EXPECT_FALSE(session->connected());
    EXPECT_EQ(session->reconnect_countdown, 0);
    session->remote_pump();
    EXPECT_TRUE(session->connected());
    EXPECT_GE(relay.wait_connection(1), 0);
    EXPECT_TRUE(view.toggle);
    EXPECT_EQ(relay.logins().size(), 2u);

    // The user's own disconnect does not come back.
    view.toggle = false;
    // toggled(false) switches reconnection off and sends "@!" on the second connection.
    session->toggled(false);
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_OFF);
    EXPECT_EQ(test::read_exactly(relay.wait_connection(1), 2), "@!");
}

// Without a connection the pump still waits its 10 ms a turn: the window
// does not spin, and the 300-turn countdown lasts three seconds.
TEST_F(RemoteSessionTest, TurnsWithoutAConnectionWaitTenMillisecondsEach)
{
    uint16_t closed;
    {
        test::LoopbackServer gone(nullptr, 0);
        closed = gone.port();
    }
    struct Case {
        bool countdown;  // a failed login armed the countdown
        int turns;
    };
    // At PUMP_WAIT_MS a turn, 50 idle turns take 500 ms and the 300-turn countdown takes 3000 ms.
    // The countdown ends at 0 without a new login.
    const Case cases[] = {{false, 50}, {true, RECONNECT_TURNS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown ? "counting down" : "idle");
        start(closed);
        if (c.countdown) {
            session->remote_connect(false);
            ASSERT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
        }
        const uint64_t before = clock.now_ms();
        for (int i = 0; i < c.turns; ++i)
            session->remote_pump();
        EXPECT_EQ(clock.now_ms() - before, static_cast<uint64_t>(c.turns) * PUMP_WAIT_MS);
        EXPECT_FALSE(session->connected());
        if (c.countdown) {
            EXPECT_EQ(session->reconnect_countdown, 0);
        }
    }
}

// "@E4" reads the programmer the way "@E2" left it, blocking; a programmer
// that sends nothing ends the read after 5 s with a read result of 0.
TEST_F(RemoteSessionTest, ProgrammerReadIsBoundedToFiveSeconds)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> report;  // empty: the programmer stays silent
        std::string reply;
    };
    const Case cases[] = {
        {"silent", {}, bytes({'@', 'E', '4', 0})},
        {"answering", {0x01, 0x02, 0x03}, bytes({'@', 'E', '4', 3, 0x01, 0x02, 0x03})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeLinkRig rig;
        const std::shared_ptr<test::FakeHidState> dev = rig.open(64);
        Relay relay;
        // The session is built on the rig's link and clock, so it talks to the fake device.
        session = std::make_unique<RemoteSession>(rig.link, rig.clock, events, analyzer, view,
                                                  HostPort{"127.0.0.1", relay.port()}, 1);
        view.toggle = true;
        session->toggled(true);
        const int fd = relay.wait_connection();
        ASSERT_GE(fd, 0);
        // "@E2" leaves the device blocking, with nonblocking at 0.
        relay_sends(fd, "@E2");
        EXPECT_EQ(dev->nonblocking, 0);
        if (!c.report.empty())
            dev->queue(c.report);
        const size_t reads_before = dev->read_timeouts.size();
        // The reply is "@E4", a count of bytes read, then the bytes. Either way, exactly one read
        // with a 5000 ms timeout is made.
        relay_sends(fd, bytes({'@', 'E', '4', 64}));
        EXPECT_EQ(test::read_exactly(fd, c.reply.size()), c.reply);
        const std::vector<int> reads(
            dev->read_timeouts.begin() + static_cast<std::ptrdiff_t>(reads_before),
            dev->read_timeouts.end());
        EXPECT_EQ(reads, std::vector<int>{5000});
        session.reset();
    }
}

TEST_F(RemoteSessionTest, SilentRelayIsLostAfter2000Turns)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    // IDLE_TURN_LIMIT turns without a chunk keep the connection. One more turn drops it, sends
    // "@!" and arms the countdown.
    for (int i = 0; i < IDLE_TURN_LIMIT; ++i)
        session->remote_pump();
    EXPECT_TRUE(session->connected());
    session->remote_pump();
    EXPECT_FALSE(session->connected());
    EXPECT_EQ(session->reconnect_countdown, RECONNECT_TURNS);
    EXPECT_EQ(test::read_exactly(fd, 2), "@!");
}

TEST_F(RemoteSessionTest, StagedFirmwareBeyondItsBufferLosesTheSession)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    session->staged_firmware.assign(STAGED_FIRMWARE_MAX - 10, 0);
    // Ten bytes of room remain, so an 11-byte "@E1" loses the session, and none of the 11 bytes
    // are added.
    relay_sends(fd, bytes({'@', 'E', '1', 0, 11}) + std::string(11, 'x'));
    EXPECT_FALSE(session->connected());
    EXPECT_EQ(session->staged_firmware.size(), STAGED_FIRMWARE_MAX - 10);
}

TEST_F(RemoteSessionTest, RecordsBeyondTheRelayBufferLoseTheSession)
{
    Relay relay;
    const int fd = login(relay);
    ASSERT_GE(fd, 0);
    plug_programmer();
    // 300 text frames of 120 bytes: more records than 32,768 bytes hold.
    for (int i = 0; i < 300; ++i)
        bus.unit().emit(0xFF, std::vector<uint8_t>(120, static_cast<uint8_t>('a' + i % 26)));
    relay_sends(fd, bytes({'@', 'i', 0x01, 0}));
    // The session is lost, and the buffer has not grown past RELAY_BUFFER_MAX.
    EXPECT_FALSE(session->connected());
    EXPECT_LE(session->relay_buffer.size(), RELAY_BUFFER_MAX);
}

}  // namespace
}  // namespace qv
