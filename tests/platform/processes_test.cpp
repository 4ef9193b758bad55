// The single-instance test counts processes by executable base name.
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/processes.h"

namespace qv {
namespace {

// Builds a fake process table in a new folder under /tmp. Each process is a numbered folder
// holding either an exe symlink or a comm file, and the destructor removes the whole tree.
class FakeProc {
public:
    FakeProc()
    {
        char tmpl[] = "/tmp/qv-proc-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~FakeProc() { std::system(("rm -rf '" + root + "'").c_str()); }

    // A process whose exe link points at `exe`.
    void with_exe(int pid, const std::string& exe)
    {
        std::string dir = root + "/" + std::to_string(pid);
        mkdir(dir.c_str(), 0755);
        EXPECT_EQ(symlink(exe.c_str(), (dir + "/exe").c_str()), 0);
    }
    // A process whose exe cannot be read (another user's): only comm.
    void with_comm(int pid, const std::string& comm)
    {
        std::string dir = root + "/" + std::to_string(pid);
        mkdir(dir.c_str(), 0755);
        std::ofstream(dir + "/comm") << comm << "\n";
    }
    std::string root;
};

TEST(Processes, ProgramFileName)
{
    // program_file_name keeps what follows the last slash, or the whole text when there is no
    // slash.
    EXPECT_EQ(program_file_name("/usr/bin/quorvelix"), "quorvelix");
    EXPECT_EQ(program_file_name("./build/quorvelix"), "quorvelix");
    EXPECT_EQ(program_file_name("quorvelix"), "quorvelix");
}

TEST(Processes, CountsEveryExecutableWhoseNameContainsTheProgramName)
{
    FakeProc proc;
    proc.with_exe(100, "/opt/x/bin/quorvelix");
    proc.with_exe(101, "/usr/bin/bash");
    proc.with_exe(102, "/home/u/quorvelix-old (deleted)");  // contains the name
    proc.with_comm(103, "quorvelix");                       // exe unreadable: skipped
    proc.with_comm(104, "unitsim");
    mkdir((proc.root + "/self").c_str(), 0755);  // not a process number
    mkdir((proc.root + "/105").c_str(), 0755);   // vanished: nothing readable
    // For "quorvelix" only 100 and 102 count: 102's link target contains the name, 103 has only a
    // comm file and is skipped, and the folders with nothing readable add nothing. An empty name
    // or a missing root gives 0.
    EXPECT_EQ(count_processes_named("quorvelix", proc.root), 2);
    EXPECT_EQ(count_processes_named("bash", proc.root), 1);
    EXPECT_EQ(count_processes_named("nothing", proc.root), 0);
    EXPECT_EQ(count_processes_named("", proc.root), 0);
    EXPECT_EQ(count_processes_named("quorvelix", proc.root + "/missing"), 0);
}

TEST(Processes, TheCommandLineProgramIsNoCopyOfTheWindow)
{
    FakeProc proc;
    proc.with_exe(100, "/opt/x/bin/quorvelix");
    proc.with_exe(101, "/opt/x/bin/quorvelix-cli");
    proc.with_exe(102, "/opt/x/bin/quorvelix-cli");
    proc.with_exe(103, "/usr/bin/quorvelix-cli (deleted)");
    // The -cli executables count as named processes, which makes 4, but count_window_processes
    // leaves them out, so only 100 counts and, later, 104 as well.
    EXPECT_EQ(count_processes_named("quorvelix", proc.root), 4);
    EXPECT_EQ(count_window_processes("quorvelix", proc.root), 1);
    proc.with_exe(104, "/usr/bin/quorvelix");
    EXPECT_EQ(count_window_processes("quorvelix", proc.root), 2);
    EXPECT_EQ(count_window_processes("", proc.root), 0);
}

TEST(Processes, OtherUsersProcessesNeverCount)
{
    FakeProc proc;
    proc.with_exe(100, "/opt/x/bin/quorvelix");
    proc.with_exe(101, "/usr/bin/quorvelix");
    // The third argument is a user id. With our own, both links count, and with any other, none
    // do.
    EXPECT_EQ(count_processes_named("quorvelix", proc.root, ::geteuid()), 2);
    // The same processes seen by another user: theirs are not ours.
    EXPECT_EQ(count_processes_named("quorvelix", proc.root, ::geteuid() + 1), 0);
}

TEST(Processes, FindsThisTestProgramInTheRealProcTable)
{
    char buf[4096];
    // The test program's own name is taken from /proc/self/exe, so the real table must list at
    // least this process.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    std::string self = program_file_name(std::string(buf, static_cast<size_t>(n)));
    EXPECT_GE(count_processes_named(self), 1);
}

}  // namespace
}  // namespace qv
