// Running several copies of a program side by side and taking what each
// prints: one process per programmer when every attached unit is flashed
// at once.
#pragma once
#include <string>
#include <vector>

namespace qv {

struct ChildOutcome {
    bool started = false;
    // Its exit status; -1 when it did not start or ended by a signal.
    int exit_status = -1;
    std::string out;  // what it wrote to stdout
    std::string err;  // what it wrote to stderr
};

// Starts every command at once (argv[0] is the program's path, run through
// posix_spawn, never a shell; the environment is this process's), takes
// their stdout and stderr through pipes and waits until all have ended.
// The outcomes come in the order of the commands.
std::vector<ChildOutcome> run_side_by_side(const std::vector<std::vector<std::string>>& commands);

}  // namespace qv
