/*
 * Starts every command at once, each with its stdout and stderr on pipes. A single poll loop then
 * drains all the read ends until each reports its end, so no child stalls on a full pipe. After
 * that it reaps each started child. Each command's index in the input is also its index in the
 * outcomes and in the internal Running list.
 */
#include "platform/child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qv {

namespace {

struct Running {
    pid_t pid = -1;
    // The read ends of its stdout and stderr pipes; -1 once at their end.
    int fds[2] = {-1, -1};
};

// Calling it twice is harmless: it closes only an open descriptor and always leaves -1.
void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The pipes are O_CLOEXEC, so the child keeps only the dup2 copies on its stdout and stderr.
// Closing the parent's write ends lets the read ends report end of file once the child exits.
// posix_spawn does no PATH search, so command[0] must be a path.
bool spawn_one(const std::vector<std::string>& command, Running& child)
{
    if (command.empty())
        return false;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int r =
        posix_spawn(&child.pid, command[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (r != 0) {
        ::close(out[0]);
        ::close(err[0]);
        // pid -1 marks a child that never started, which the wait loop then skips.
        child.pid = -1;
        return false;
    }
    child.fds[0] = out[0];
    child.fds[1] = err[0];
    return true;
}

}  // namespace

std::vector<ChildOutcome> run_side_by_side(const std::vector<std::vector<std::string>>& commands)
{
    std::vector<ChildOutcome> outcomes(commands.size());
    std::vector<Running> children(commands.size());
    for (size_t i = 0; i < commands.size(); ++i)
        outcomes[i].started = spawn_one(commands[i], children[i]);

    // Read every pipe until each reaches its end (its child closed it).
    for (;;) {
        // The poll set is rebuilt each round from the still-open ends; owner maps each poll entry
        // back to its child and stream (0 for stdout, 1 for stderr).
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, int>> owner;
        for (size_t i = 0; i < children.size(); ++i)
            for (int k = 0; k < 2; ++k)
                if (children[i].fds[k] >= 0) {
                    fds.push_back({children[i].fds[k], POLLIN, 0});
                    owner.emplace_back(i, k);
                }
        if (fds.empty())
            break;
        // A timeout of -1 waits with no limit; an interrupted poll is retried.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t f = 0; f < fds.size(); ++f) {
            if (fds[f].revents == 0)
                continue;
            const auto [i, k] = owner[f];
            char buf[4096];
            const ssize_t n = ::read(fds[f].fd, buf, sizeof buf);
            if (n > 0)
                (k == 0 ? outcomes[i].out : outcomes[i].err).append(buf, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                close_fd(children[i].fds[k]);
        }
    }
    for (Running& child : children)
        for (int& fd : child.fds)
            close_fd(fd);

    for (size_t i = 0; i < children.size(); ++i) {
        // A child that never started keeps exit_status -1.
        if (children[i].pid < 0)
            continue;
        int status = 0;
        while (::waitpid(children[i].pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal gets -1.
        outcomes[i].exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcomes;
}

}  // namespace qv
