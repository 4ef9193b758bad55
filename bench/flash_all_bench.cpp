// Several programmers on one PC: the largest image (499,711 bytes) flashed
// by quorvelix-cli into four units at once, each behind its own unitsim
// device server with 1 ms per HID report and a 2.5 s erase, against one
// flash alone, on the real clock.
//
// Each unit is a programmer with a unit behind it (its own serial), so each
// flash is the whole run: identification, the configuration backup, the
// restart into the bootloader, erase, program, read-back and the unit back.
// Printed, for each of three rounds and as the median: one flash alone
// ("flash --programmer"), flash-all through one server, flash-all through
// four, and the ratio of the four together to one alone (the aim is at most
// 1.10). The CPU time (user + system) of the command line's processes and of
// the unitsim servers is printed beside each, since on a loaded machine
// that, and not the HID pacing, is what four at once can run out of.
//
//   flash_all_bench [path to quorvelix-cli] [path to unitsim]
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/largest_image.h"
#include "bench/temp_folder.h"
#include "bench/unitsim_server.h"
#include "firmware/bootloader_protocol.h"
#include "firmware/firmware_file.h"
#include "firmware/flasher.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_firmware_image.h"

namespace {

using qv::bench::Server;
using qv::bench::spawn;
using qv::bench::start_server;
using qv::bench::wait_exit;
using Steady = std::chrono::steady_clock;

constexpr uint32_t ERASE_MS = 2500;
constexpr size_t IMAGE_SIZE = qv::bench::LARGEST_IMAGE_SIZE;
constexpr int UNITS = 4;
constexpr int ROUNDS = 3;

double ms_since(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// CPU time of the children that ended so far, in ms.
double children_cpu_ms()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// CPU time of a running process (user + system), in ms; 0 when unreadable.
double process_cpu_ms(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    // Fields after the command's closing parenthesis; utime and stime are
    // the 14th and 15th fields of the line.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double servers_cpu_ms(const std::vector<Server>& servers)
{
    double sum = 0;
    for (const Server& s : servers)
        sum += process_cpu_ms(s.pid);
    return sum;
}

struct Run {
    double wall_ms = 0;
    double cli_cpu_ms = 0;     // the command line's processes
    double server_cpu_ms = 0;  // the unitsim servers meanwhile
    int code = -1;
};

Run run_cli(const std::string& cli, const std::vector<std::string>& args,
            const std::vector<Server>& servers)
{
    Run r;
    const double cpu_before = children_cpu_ms();
    const double servers_before = servers_cpu_ms(servers);
    const auto start = Steady::now();
    r.code = wait_exit(spawn(cli, args, true));
    r.wall_ms = ms_since(start);
    r.cli_cpu_ms = children_cpu_ms() - cpu_before;
    r.server_cpu_ms = servers_cpu_ms(servers) - servers_before;
    return r;
}

void print_run(const char* what, const Run& r)
{
    std::printf("    %-36s %8.0f ms  exit %d  CPU: command line %5.0f ms, servers %5.0f ms\n", what,
                r.wall_ms, r.code, r.cli_cpu_ms, r.server_cpu_ms);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : QV_CLI;
    const std::string unitsim = argc > 2 ? argv[2] : QV_UNITSIM;

    const std::string dir = qv::bench::fresh_folder("flash_all_bench");
    if (dir.empty())
        return 1;
    // The backups before each flash go to this folder, not the user's.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    const std::string file = dir + "/largest.bin";
    if (!qv::bench::write_largest_firmware_file(file))
        return 1;

    std::vector<std::string> sockets;
    std::vector<Server> servers(UNITS);
    for (int i = 0; i < UNITS; ++i) {
        sockets.push_back(dir + "/unit" + std::to_string(i + 1) + ".sock");
        if (!start_server(
                servers[i], unitsim, sockets.back(),
                {"--serial", std::to_string(1001 + i), "--erase-ms", std::to_string(ERASE_MS)})) {
            std::printf("unitsim did not start\n");
            return 1;
        }
    }
    auto servers_words = [&sockets](int count) {
        std::vector<std::string> words;
        for (int i = 0; i < count; ++i)
            words.insert(words.end(), {"--device-server", sockets[i]});
        return words;
    };

    std::printf(
        "quorvelix-cli flash of %zu image bytes into %d units, 1 ms per report, %u ms "
        "erase, real clock, %ld CPUs online\n",
        IMAGE_SIZE, UNITS, ERASE_MS, sysconf(_SC_NPROCESSORS_ONLN));

    std::vector<std::string> alone_words = servers_words(UNITS);
    alone_words.insert(alone_words.end(), {"--programmer", sockets[0], "flash", file});
    std::vector<std::string> one_words = servers_words(1);
    one_words.insert(one_words.end(), {"flash-all", file});
    std::vector<std::string> all_words = servers_words(UNITS);
    all_words.insert(all_words.end(), {"flash-all", file});

    bool ok = true;
    std::vector<double> alone_ms, one_ms, all_ms;
    for (int round = 1; round <= ROUNDS; ++round) {
        std::printf("  round %d\n", round);
        const Run alone = run_cli(cli, alone_words, servers);
        print_run("one flash alone (flash --programmer)", alone);
        const Run one = run_cli(cli, one_words, servers);
        print_run("flash-all, one unit", one);
        const Run all = run_cli(cli, all_words, servers);
        print_run("flash-all, four units together", all);
        std::printf("    ratio four together / one alone  %.3f\n", all.wall_ms / alone.wall_ms);
        ok = ok && alone.code == 0 && one.code == 0 && all.code == 0;
        alone_ms.push_back(alone.wall_ms);
        one_ms.push_back(one.wall_ms);
        all_ms.push_back(all.wall_ms);
    }
    std::printf("  medians: one alone %.0f ms, flash-all of one %.0f ms, four together %.0f ms\n",
                median(alone_ms), median(one_ms), median(all_ms));
    std::printf("  ratio four together / one alone      %.3f (aim: at most 1.10)\n",
                median(all_ms) / median(alone_ms));
    std::printf("  ratio four together / flash-all one  %.3f\n", median(all_ms) / median(one_ms));

    servers.clear();
    std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::printf("  (could not remove %s)\n", dir.c_str());
    return ok ? 0 : 1;
}
