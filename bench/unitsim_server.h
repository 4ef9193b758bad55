// The benches that measure the programs from outside: starting a program
// as a child process, waiting for its exit, and a unitsim device server that
// stops when the bench lets go of it.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qv::bench {

// Starts `program` with `args`; quiet sends its stdout and stderr to /dev/null.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args, bool quiet)
{
    // The child must not print what this process has buffered.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Its exit status; -1 when it ended by a signal.
inline int wait_exit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Server {
    pid_t pid = -1;
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            wait_exit(pid);
        }
    }
};

// unitsim with `args` on `socket`, 1 ms per HID report; true once the
// socket is there (within 5 s).
inline bool start_server(Server& s, const std::string& unitsim, const std::string& socket,
                         std::vector<std::string> args)
{
    unlink(socket.c_str());
    args.insert(args.end(), {"--socket", socket, "--latency", "1"});
    s.pid = spawn(unitsim, args, true);
    for (int i = 0; i < 1000; ++i) {
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0)
            return true;
        usleep(5000);
    }
    return false;
}

}  // namespace qv::bench
