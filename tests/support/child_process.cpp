/*
 * Runs test programs through posix_spawn, with standard input from /dev/null and standard output
 * and error written to files in a fresh temporary folder, which are read back afterwards.
 * run_program waits up to a deadline, kills the child with SIGKILL when the deadline passes, and
 * returns the exit code, both outputs and a time-out flag. RunningChild keeps a child running for
 * the object's lifetime and can poll for a file the child creates. Its destructor ends the child
 * with SIGTERM, then SIGKILL after five seconds. Both remove the folder when done.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace qv::test {

namespace {

std::string temp_folder()
{
    // mkdtemp fills in the Xs in place; on failure the result is the empty string.
    char tmpl[] = "/tmp/qv_child_XXXXXX";
    const char* p = mkdtemp(tmpl);
    return p ? p : "";
}

// A file that cannot be opened reads as the empty string.
std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void remove_folder(const std::string& dir)
{
    // With no folder there is nothing to remove; only the two output files are unlinked, so rmdir
    // succeeds only while the folder holds nothing else.
    if (dir.empty())
        return;
    unlink((dir + "/out").c_str());
    unlink((dir + "/err").c_str());
    rmdir(dir.c_str());
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, const std::vector<std::string>& extra_env)
{
    // An inherited entry is dropped when its name, '=' included, matches an extra entry. For
    // example, "HOME=/x" replaces "HOME=/home/u" but keeps "HOMEDIR=…". The extra entries are then
    // appended.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra_env)
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            env_strings.push_back(entry);
    }
    for (const std::string& x : extra_env)
        env_strings.push_back(x);
    // These pointers point into env_strings, which must stay alive until posix_spawn returns.
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings = args;
    // argv[0] is the program path as given; posix_spawn does not search PATH.
    argv_strings.insert(argv_strings.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : argv_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as input, a child that reads standard input sees end of file instead of
    // blocking.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir + "/out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir + "/err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child up to deadline_ms; true with its status when it ended.
bool wait_child(pid_t pid, int deadline_ms, int& status)
{
    // Polls every 5 ms with WNOHANG. A waitpid error such as no such child ends the wait as not
    // ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

ChildResult run_program(const std::string& program, const std::vector<std::string>& args,
                        int deadline_ms, const std::vector<std::string>& env)
{
    ChildResult result;
    const std::string dir = temp_folder();
    const pid_t pid = spawn(program, args, dir, env);
    if (pid <= 0) {
        result.err = "cannot start " + program;
        remove_folder(dir);
        return result;
    }
    int status = 0;
    // SIGKILL followed by a blocking waitpid reaps the killed child. A timed-out or signalled
    // child leaves code at its initial value.
    if (!wait_child(pid, deadline_ms, status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.timed_out = true;
    } else if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    }
    // Output is read even after a kill, so whatever the child wrote before it was stopped is kept.
    result.out = slurp(dir + "/out");
    result.err = slurp(dir + "/err");
    remove_folder(dir);
    return result;
}

RunningChild::RunningChild(const std::string& program, const std::vector<std::string>& args)
    : dir_(temp_folder())
{
    pid_ = spawn(program, args, dir_, {});
}

RunningChild::~RunningChild()
{
    if (pid_ > 0) {
        // The child gets five seconds to end after SIGTERM before SIGKILL; either way it is reaped
        // here.
        kill(pid_, SIGTERM);
        int status = 0;
        if (!wait_child(pid_, 5000, status)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    remove_folder(dir_);
}

bool RunningChild::wait_for_file(const std::string& path, int deadline_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (std::chrono::steady_clock::now() < end) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            return true;
        int status = 0;
        // A child that ended before making the file is reaped here, and pid_ becomes -1 so the
        // destructor sends no signal to that pid.
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string RunningChild::output() const
{
    // Standard output followed by standard error, as one text for failure messages.
    return slurp(dir_ + "/out") + slurp(dir_ + "/err");
}

}  // namespace qv::test
