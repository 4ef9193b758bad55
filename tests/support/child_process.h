// Running one of the project's programs as a child process in a test: its
// output into files, a deadline on every wait, and the child killed when a
// deadline passes (the test then fails instead of hanging).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::test {

struct ChildResult {
    int code = -1;  // exit status; -1 when it did not exit in time or died by a signal
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs `program` with `args` (argv[0] is the program) and waits at most
// `deadline_ms` of real time for it. `env` entries "NAME=value" are added to
// the environment (replacing a variable of the same name).
ChildResult run_program(const std::string& program, const std::vector<std::string>& args,
                        int deadline_ms, const std::vector<std::string>& env = {});

// A child left running (a server): started with its output in files,
// stopped with SIGTERM (SIGKILL after a deadline) when it goes out of scope.
class RunningChild {
public:
    RunningChild(const std::string& program, const std::vector<std::string>& args);
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    bool started() const { return pid_ > 0; }
    // True once `path` exists, within `deadline_ms` (false when the child ended before).
    bool wait_for_file(const std::string& path, int deadline_ms);
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::string dir_;
};

}  // namespace qv::test
