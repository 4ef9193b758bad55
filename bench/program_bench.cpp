// The running program, measured from outside on the real clock: start-up
// time to the mapped main window, resident memory after start, and the CPU
// share over 10 s while searching with no device and while running with the
// simulated unit. Needs a display (run it under xvfb-run).
//
//   program_bench [path to quorvelix] [seconds]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child start(const std::string& program, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fdopen(fds[0], "r")};
}

// utime + stime in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    size_t close_paren = s.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    std::istringstream rest(s.substr(close_paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

long rss_kib(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool measure(const std::string& program, const char* title, std::vector<std::string> args,
             int seconds)
{
    auto t0 = Steady::now();
    Child c = start(program, args);
    if (c.pid < 0 || !c.out)
        return false;
    char line[256];
    bool mapped = false;
    while (std::fgets(line, sizeof line, c.out))
        if (std::strncmp(line, "mapped", 6) == 0) {
            mapped = true;
            break;
        }
    double startup = std::chrono::duration<double>(Steady::now() - t0).count();
    if (!mapped) {
        std::printf("%s: the window was never mapped\n", title);
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        return false;
    }
    sleep(1);  // let identification finish
    long rss = rss_kib(c.pid);
    long ticks0 = cpu_ticks(c.pid);
    auto m0 = Steady::now();
    sleep(seconds);
    long ticks1 = cpu_ticks(c.pid);
    double wall = std::chrono::duration<double>(Steady::now() - m0).count();
    double cpu = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK));
    kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
    fclose(c.out);
    std::printf("%s\n", title);
    std::printf("  start-up to mapped window  %.3f s (goal < 0.5 s)\n", startup);
    std::printf("  resident memory after start %.1f MB (goal < 60 MB)\n", rss / 1024.0);
    std::printf("  CPU over %.1f s              %.2f %% of one core (goal < 1 %%)\n", wall,
                100.0 * cpu / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 1 ? argv[1] : QV_PROGRAM;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "program_bench needs a display (xvfb-run)\n");
        return 1;
    }
    // A home of its own, so no settings file or theme of the user applies
    // and no update check is configured.
    char home[] = "/tmp/qv-bench-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    setenv("QUORVELIX_REPORT_MAPPED", "1", 1);
    unsetenv("QUORVELIX_DEVICE_SERVER");
    // With no programmer the hidapi bus finds nothing and the loop searches.
    bool ok = measure(program, "searching, no device (hidapi)", {}, seconds);
    ok = measure(program, "running, simulated unit", {"--simulate"}, seconds) && ok;
    return ok ? 0 : 1;
}
