// Feeds arbitrary relay traffic to the remote access session, chunk by
// chunk, over a socket pair, with a simulated programmer and unit behind
// the link.
//
// Input layout: byte 0 chooses the setup (bit 0: a programmer is plugged
// in, bit 1: a bootloader instead), then chunks, each a length byte k and
// k bytes (the last may be short). The session's replies are read and
// dropped. Whatever comes, the session must keep its bounds.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/link.h"
#include "net/remote_session.h"
#include "platform/clock.h"
#include "serial/can_analyzer.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "tests/support/quiet_remote.h"

namespace {

void drain_peer(int fd)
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
    qv::VirtualClock clock;
    qv::NoEventPump events;
    qv::SimBus bus(clock);
    if (data[0] & 2) {
        qv::install_sim_bootloader(bus);
        bus.plug_kind(qv::SimKind::Bootloader);
    } else if (data[0] & 1) {
        bus.plug_kind(qv::SimKind::Wide);
    }
    qv::Link link(bus, clock);
    link.remote_open = [] { return true; };
    if (data[0] & 3)
        link.open_programmer();
    auto backend = qv::make_termios_backend();
    qv::ComPorts ports(*backend, "/nonexistent/");
    ports.print = [](const std::string&) {};
    qv::test::NoUsbPorts lister;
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
    const int sndbuf = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &sndbuf, sizeof sndbuf);
    auto stream = std::make_unique<qv::Stream>(clock, 0);
    stream->adopt(pair[0]);
    session.attach_stream(std::move(stream));

    size_t at = 1;
    while (at < size && session.connected()) {
        const size_t k = data[at++];
        const size_t n = std::min(k, size - at);
        if (n == 0)
            continue;
        if (::send(pair[1], data + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            break;
        at += n;
        // Until the session has taken the chunk (or lost the connection).
        for (int turn = 0; turn < 4 && session.connected(); ++turn) {
            session.remote_pump();
            drain_peer(pair[1]);
            if (session.idle_turns == 0)
                break;
        }
        if (session.relay_buffer.size() > qv::RELAY_BUFFER_MAX ||
            session.staged_firmware.size() > qv::STAGED_FIRMWARE_MAX)
            std::abort();
    }
    ::close(pair[1]);
    return 0;
}
