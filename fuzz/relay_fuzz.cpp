// Feeds arbitrary relay traffic to the remote access session over a socket
// pair, with a simulated programmer and unit behind the link and, when
// asked, a CAN analyzer on a pseudo-terminal.
//
// Input layout: byte 0 chooses the setup:
//   bit 0  a programmer is plugged in
//   bit 1  a bootloader instead
//   bit 2  a CAN analyzer is there for "@#" (a pseudo-terminal pair; bit 5:
//          its driver is missing)
//   bit 3  the unit sends console lines steadily (text frames, 2000 a second)
//   bit 4  the unit's text dump has many lines (else two)
// then items, each led by a byte k:
//   1..251  a chunk of k bytes from the relay (the last may be short)
//   252     a chunk of L bytes: L in two bytes (high first), then the bytes
//   253     a chunk of L bytes of one value: L in two bytes, then the value
//   254     bytes from the CAN analyzer: a count byte n, then n bytes
//   0, 255  one wait step of the relay without data
// The relay's chunks reach the socket one at a time, the next as soon as
// the session has read everything before it and waits for more: in its
// turn, or inside a command that reads on ("@E1" with its data in the next
// chunk). So each chunk arrives in one read, wherever the input splits the
// traffic. Whatever comes, the session must keep its bounds; its replies
// and what it sends to the analyzer are read and dropped.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "net/remote_session.h"
#include "platform/clock.h"
#include "serial/can_analyzer.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_text.h"
#include "sim/sim_text_dump.h"
#include "tests/support/pty_pair.h"
#include "tests/support/quiet_remote.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Virtual time that tells the relay side whenever the program waits.
class RelayClock final : public qv::Clock {
public:
    uint64_t now_ms() const override { return now_; }
    void sleep_ms(uint32_t ms) override
    {
        now_ += ms;
        if (on_sleep)
            on_sleep();
    }
    int64_t wall_time() const override { return 1767225600 + static_cast<int64_t>(now_ / 1000); }

    std::function<void()> on_sleep;

private:
    uint64_t now_ = 0;
};

struct Item {
    enum Kind { Relay, Serial, Idle } kind;
    std::string bytes;
};

std::vector<Item> items_of(const uint8_t* data, size_t size)
{
    std::vector<Item> items;
    size_t at = 0;
    auto text = [&](size_t n) {
        n = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        return s;
    };
    while (at < size) {
        const uint8_t k = data[at++];
        if (k == 0 || k == 255) {
            items.push_back({Item::Idle, {}});
        } else if (k <= 251) {
            items.push_back({Item::Relay, text(k)});
        } else if (k == 252 || k == 253) {
            if (size - at < 2u + (k == 253))
                break;
            const size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
            at += 2;
            if (k == 252)
                items.push_back({Item::Relay, text(length)});
            else
                items.push_back({Item::Relay, std::string(length, static_cast<char>(data[at++]))});
        } else {
            if (at >= size)
                break;
            const size_t n = data[at++];
            items.push_back({Item::Serial, text(n)});
        }
    }
    return items;
}

// The folder where the analyzer's device appears, made once per process and
// removed at its end (kept in a plain array, which outlives every exit
// handler).
char device_folder_path[256];

void remove_device_folder()
{
    const std::string device = std::string(device_folder_path) + "/ttyACM0";
    ::unlink(device.c_str());
    ::rmdir(device_folder_path);
}

std::string device_folder()
{
    if (device_folder_path[0] == 0) {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(device_folder_path, sizeof device_folder_path, "%s/qv-relay-fuzz-XXXXXX",
                      tmp && *tmp ? tmp : "/tmp");
        if (::mkdtemp(device_folder_path))
            std::atexit(remove_device_folder);
        else
            std::snprintf(device_folder_path, sizeof device_folder_path, "/nonexistent");
    }
    return device_folder_path;
}

struct AnalyzerLister final : qv::UsbPortLister {
    bool plugged = false;
    bool driver = true;
    std::vector<qv::UsbSerialInstance> list(uint16_t, uint16_t) override
    {
        if (!plugged)
            return {};
        qv::UsbSerialInstance i;
        i.name = "1-1";
        i.driver_bound = driver;
        i.tty = "ttyACM0";
        return {i};
    }
};

std::string console_line(uint64_t n)
{
    char line[64];
    std::snprintf(line, sizeof line, "console line %06llu: engine idle, doors locked\r\n",
                  static_cast<unsigned long long>(n));
    return line;
}

std::vector<std::string> dump_lines(bool many)
{
    std::vector<std::string> lines = {"event memory\r\n", std::string(300, 'x') + "\n"};
    if (many)
        for (int i = 0; i < 40; ++i)
            lines.push_back(console_line(static_cast<uint64_t>(i)));
    return lines;
}

size_t queued(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

void drop_input(int fd)
{
    char buffer[65536];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t setup = data[0];
    const std::vector<Item> items = items_of(data + 1, size - 1);

    RelayClock clock;
    qv::NoEventPump events;
    qv::SimBus bus(clock);
    if (setup & 2) {
        qv::install_sim_bootloader(bus);
        bus.plug_kind(qv::SimKind::Bootloader);
    } else if (setup & 1) {
        bus.plug_kind(qv::SimKind::Wide);
    }
    qv::SimTextDump dump(bus.unit(), dump_lines(setup & 16));
    std::unique_ptr<qv::SimTextStream> console;
    if (setup & 8)
        console = std::make_unique<qv::SimTextStream>(bus.unit(), clock, 2000, console_line);
    qv::Link link(bus, clock);
    link.remote_open = [] { return true; };
    if (setup & 3)
        link.open_programmer();

    std::unique_ptr<qv::test::PtyPair> pty;
    AnalyzerLister lister;
    const std::string folder = device_folder();
    if (setup & 4) {
        pty = std::make_unique<qv::test::PtyPair>();
        const std::string device = folder + "/ttyACM0";
        ::unlink(device.c_str());
        if (pty->ok() && ::symlink(pty->slave_path().c_str(), device.c_str()) == 0) {
            lister.plugged = true;
            lister.driver = !(setup & 32);
        }
    }
    auto backend = qv::make_termios_backend();
    qv::ComPorts ports(*backend, folder + "/");
    ports.print = [](const std::string&) {};
    qv::CanAnalyzer analyzer(ports, lister);
    qv::test::QuietRemoteView view{"x"};
    qv::RemoteSession session(link, clock, events, analyzer, view, qv::HostPort{"", 1}, 0);
    session.radio_request = [](uint8_t, std::string_view arg, std::string& answer) {
        answer.assign(arg);
        return !arg.empty();
    };
    session.radio_send = [](uint8_t, std::string_view arg) { return arg.size() % 2 == 0; };

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    const int buffer_size = 1 << 20;
    for (int fd : pair) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    }
    auto stream = std::make_unique<qv::Stream>(clock, 0);
    stream->adopt(pair[0]);
    session.attach_stream(std::move(stream));

    size_t next = 0;
    // The relay's side of one wait: the next item goes out once the session
    // has read all before it, and the analyzer's side takes what it got
    // (its buffer is small; a full one would hold the session's writes).
    auto relay_turn = [&] {
        if (pty && pty->ok())
            (void)pty->read_master(1 << 16, 0);
        while (next < items.size() && queued(pair[0]) == 0) {
            const Item& item = items[next++];
            if (item.kind == Item::Idle)
                return;
            if (item.kind == Item::Serial) {
                if (pty && pty->ok() && !item.bytes.empty())
                    (void)pty->write_master(item.bytes);
                continue;
            }
            if (!item.bytes.empty() &&
                ::send(pair[1], item.bytes.data(), item.bytes.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(item.bytes.size()))
                next = items.size();
            return;
        }
    };
    clock.on_sleep = relay_turn;

    // Each turn reads a chunk (or 8 KiB of one) or waits a step; the limit
    // is only there so that no input holds the target. Two turns at the end
    // take what the analyzer sent last.
    size_t turn_limit = 16;
    for (const Item& item : items)
        turn_limit += 1 + item.bytes.size() / qv::RELAY_CHUNK_MAX;
    int last_turns = 2;
    for (size_t turn = 0; turn < turn_limit && session.connected() && last_turns > 0; ++turn) {
        // The session's replies are read between turns (the socket holds
        // far more than one turn sends).
        drop_input(pair[1]);
        relay_turn();
        if (next >= items.size() && queued(pair[0]) == 0)
            --last_turns;
        session.remote_pump();
        check(session.relay_buffer.size() <= qv::RELAY_BUFFER_MAX);
        check(session.staged_firmware.size() <= qv::STAGED_FIRMWARE_MAX);
    }
    clock.on_sleep = nullptr;
    ::close(pair[1]);
    return 0;
}
