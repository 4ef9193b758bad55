// Remote flashing through the relay commands: a 480 KB image staged with
// "@E1" chunks of 4 KB and written with "@E5" to the simulated bootloader,
// over a socket pair on the virtual clock. Prints the real time both take.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "link/link.h"
#include "net/remote_session.h"
#include "serial/can_analyzer.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "tests/support/quiet_remote.h"

int main()
{
    using clock_type = std::chrono::steady_clock;
    qv::VirtualClock clock;
    qv::NoEventPump events;
    qv::SimBus bus(clock);
    auto state = qv::install_sim_bootloader(bus);
    bus.plug_kind(qv::SimKind::Bootloader);
    qv::Link link(bus, clock);
    // The link must come up in bootloader mode, unlocked and erased, before any relay command is
    // sent; any of these failing ends the bench with status 1.
    if (link.open_programmer() != qv::OpenResult::Bootloader || !qv::bl_unlock(*link.handle()) ||
        !qv::bl_erase(*link.handle())) {
        std::puts("bootloader not ready");
        return 1;
    }
    auto backend = qv::make_termios_backend();
    qv::ComPorts ports(*backend, "/nonexistent/");
    qv::test::NoUsbPorts lister;
    qv::CanAnalyzer analyzer(ports, lister);
    qv::test::QuietRemoteView view;
    qv::RemoteSession session(link, clock, events, analyzer, view, qv::HostPort{"", 1}, 1);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 1;
    // The session takes over pair[0] through the stream, while pair[1] plays the relay: the main
    // thread sends on it and the reader thread receives on it.
    auto stream = std::make_unique<qv::Stream>(clock, 1);
    stream->adopt(pair[0]);
    session.attach_stream(std::move(stream));

    constexpr size_t IMAGE = 480 * 1024;  // fits the simulated flash
    constexpr size_t CHUNK = 4096;
    // Byte i holds the low 8 bits of i * 31 + 7 (byte 1 is 38, byte 2 is 69), so the final
    // read-back catches a misplaced or skipped byte.
    std::string image(IMAGE, '\0');
    for (size_t i = 0; i < IMAGE; ++i)
        image[i] = static_cast<char>(i * 31 + 7);

    // The relay side reads the replies as they come, as a relay would.
    std::atomic<size_t> received{0};
    // Draining the replies on their own thread keeps the socket from filling while the main thread
    // pumps; recv returns 0 once pair[1] is shut down, which ends the loop.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(pair[1], buffer, sizeof buffer, 0)) > 0)
            received += static_cast<size_t>(n);
    });
    size_t expected = 0;
    // The count is cumulative: each call raises the total by want and pumps until the reader has
    // counted that many reply bytes overall. After three chunks it waits for 15, or stops early
    // when the session disconnects.
    auto pump_until_reply = [&](size_t want) {
        expected += want;
        while (received < expected && session.connected())
            session.remote_pump();
        return received >= expected;
    };

    const auto t0 = clock_type::now();
    // 480 KB is exactly 120 chunks of 4096 bytes, so every substr is a full chunk.
    for (size_t at = 0; at < IMAGE; at += CHUNK) {
        std::string command = "@E1";
        // The chunk length follows "@E1" high byte first: 4096 gives 0x10 then 0x00.
        command.push_back(static_cast<char>(CHUNK >> 8));
        command.push_back(static_cast<char>(CHUNK & 0xFF));
        command += image.substr(at, CHUNK);
        if (::send(pair[1], command.data(), command.size(), 0) !=
                static_cast<ssize_t>(command.size()) ||
            !pump_until_reply(5)) {
            ::shutdown(pair[1], SHUT_RDWR);
            reader.join();
            std::puts("staging failed");
            return 1;
        }
    }
    const auto t1 = clock_type::now();
    const uint32_t address = qv::SIM_FLASH_START;
    // The flash address follows "@E5" in four bytes, lowest first.
    const char flash[] = {'@',
                          'E',
                          '5',
                          static_cast<char>(address & 0xFF),
                          static_cast<char>(address >> 8 & 0xFF),
                          static_cast<char>(address >> 16 & 0xFF),
                          static_cast<char>(address >> 24)};
    ::send(pair[1], flash, sizeof flash, 0);
    // One progress report per 448 bytes and the final one, 5 bytes each.
    const size_t reports = (IMAGE + 447) / 448 + 1;
    // With 491,520 bytes there are 1,098 progress reports plus the final one, so this waits for
    // 5,495 more reply bytes.
    if (!pump_until_reply(reports * 5)) {
        ::shutdown(pair[1], SHUT_RDWR);
        reader.join();
        std::printf("flashing failed: connected %d, programs %llu, read-backs %llu, staged %zu\n",
                    session.connected(), static_cast<unsigned long long>(state->programs),
                    static_cast<unsigned long long>(state->read_backs),
                    session.staged_firmware.size());
        return 1;
    }
    const auto t2 = clock_type::now();
    bool same = true;
    // The loop stops at the first byte that differs from the image.
    for (size_t i = 0; i < IMAGE && same; ++i)
        same =
            state->flash.read(address + static_cast<uint32_t>(i)) == static_cast<uint8_t>(image[i]);
    const double stage_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double flash_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::printf("relay staging of %zu bytes in %zu-byte chunks: %.1f ms real\n", IMAGE, CHUNK,
                stage_ms);
    std::printf(
        "relay flashing of %zu bytes (%llu blocks): %.1f ms real; virtual clock at the end: %llu "
        "ms\n",
        IMAGE, static_cast<unsigned long long>(state->programs), flash_ms,
        static_cast<unsigned long long>(clock.now_ms()));
    std::printf("flash matches the image: %s\n", same ? "yes" : "NO");
    ::shutdown(pair[1], SHUT_RDWR);
    reader.join();
    ::close(pair[1]);
    // Only the read-back decides the exit status once both phases have succeeded.
    return same ? 0 : 1;
}
