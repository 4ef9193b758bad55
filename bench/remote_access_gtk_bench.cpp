// CPU share of the program with the Remote access window open and not
// connected, on the real clock: the whole application in this process (main
// loop, GTK windows) with the simulated bus behind it. Then the same window
// with "Try to reconnect after disconnected." ticked in front of a relay
// that refuses every connection: how long the reconnection countdown lasts
// between two login attempts. Needs a display (run it under xvfb-run).
//
//   remote_access_gtk_bench [seconds per run]
#include <gtk/gtk.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/application_gtk.h"
#include "net/net_feature_gtk.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

namespace {

using Steady = std::chrono::steady_clock;

double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// A port on 127.0.0.1 that nobody listens on: connections are refused.
uint16_t refused_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

struct Figures {
    double cpu_share = 0;  // per cent of one core
    double turns_per_second = 0;
    int login_attempts = 0;
    double seconds_between_attempts = 0;  // the countdown, attempt to attempt
};

bool run(bool reconnecting, double seconds, Figures& out)
{
    qv::RealClock clock;
    qv::SimBus bus{clock};
    qv::Application app(bus, clock, qv::AppOptions{});
    app.build_window();
    for (int i = 0; i < 20; ++i)
        app.turn();
    qv::NetServices* net = app.features.find<qv::NetServices>();
    if (!net) {
        std::printf("remote access is not registered\n");
        return false;
    }
    qv::RemoteWindow& remote = net->remote;
    remote.open_remote_access();
    if (!remote.exists()) {
        std::printf("the Remote access window did not open\n");
        return false;
    }
    Steady::time_point armed = Steady::now();
    if (reconnecting) {
        remote.set_reconnect_ticked(true);
        // The user's attempt fails and arms the countdown.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(remote.toggle), TRUE);
        if (remote.session.reconnect_countdown != qv::RECONNECT_TURNS) {
            std::printf("the refused login did not arm the countdown\n");
            return false;
        }
        armed = Steady::now();
    }

    uint16_t countdown = remote.session.reconnect_countdown;
    int attempts = 0;
    Steady::time_point last_attempt = armed;
    const uint64_t turns0 = app.loop.turns;
    const double cpu0 = process_cpu_seconds();
    const Steady::time_point t0 = Steady::now();
    while (std::chrono::duration<double>(Steady::now() - t0).count() < seconds) {
        app.turn();
        // Every failed attempt sets the countdown back to its full length.
        const uint16_t now = remote.session.reconnect_countdown;
        if (now == qv::RECONNECT_TURNS && countdown != qv::RECONNECT_TURNS) {
            ++attempts;
            last_attempt = Steady::now();
        }
        countdown = now;
    }
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    const double cpu = process_cpu_seconds() - cpu0;

    out.cpu_share = 100.0 * cpu / wall;
    out.turns_per_second = static_cast<double>(app.loop.turns - turns0) / wall;
    out.login_attempts = attempts;
    out.seconds_between_attempts =
        attempts > 0 ? std::chrono::duration<double>(last_attempt - armed).count() / attempts : 0;
    remote.close();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "needs a display (run it under xvfb-run)\n");
        return 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: remote_access_gtk_bench [seconds per run]\n");
        return 2;
    }
    // The program's settings go to a folder of its own, not the user's.
    char home[] = "/tmp/remote_access_bench.XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home, 1);
    const uint16_t port = refused_port();
    if (port == 0) {
        std::fprintf(stderr, "no free port on 127.0.0.1\n");
        return 1;
    }
    setenv("QUORVELIX_RELAY_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);

    Figures idle, reconnecting;
    const bool ok = run(false, seconds, idle) && run(true, seconds, reconnecting);
    std::filesystem::remove_all(home);
    if (!ok)
        return 1;
    std::printf("Remote access window, not connected, real clock, %.0f s per run\n", seconds);
    std::printf("  idle                       %.2f %% of one core (goal < 1 %%), %.0f turns/s\n",
                idle.cpu_share, idle.turns_per_second);
    std::printf("  reconnecting, relay refuses %.2f %% of one core, %.0f turns/s\n",
                reconnecting.cpu_share, reconnecting.turns_per_second);
    std::printf(
        "  login attempts             %d, the countdown before each %.3f s (goal about 3 s)\n",
        reconnecting.login_attempts, reconnecting.seconds_between_attempts);
    return 0;
}
