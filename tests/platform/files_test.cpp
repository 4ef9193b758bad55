/*
 * Tests the file helpers in a temporary folder. read_regular_file reads up to a byte limit and
 * refuses anything but a regular file. write_whole_file truncates and reports failures to open or
 * write. replace_file writes a copy and renames it over the target, follows symlinks and keeps
 * permissions. UniqueFd owns one descriptor. Failures come back as FileResult values at once and
 * never block.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/temp_dir.h"

namespace qv {
namespace {

// Reads up to 1 MiB and expects success, so a test can compare the contents directly.
std::string contents(const std::string& path)
{
    std::string out;
    EXPECT_EQ(read_regular_file(path, 1 << 20, out), FileResult::Ok) << path;
    return out;
}

TEST(Files, ReadsRegularFilesUpToTheLimit)
{
    test::TempDir dir;
    const std::string path = dir.file("a.bin");
    ASSERT_EQ(write_whole_file(path, std::string("abc\0def", 7)), FileResult::Ok);
    EXPECT_EQ(contents(path), std::string("abc\0def", 7));

    // The output starts as "old" to show that it is replaced, not added to, and a limit of 3 keeps
    // only the first three bytes.
    std::string out = "old";
    EXPECT_EQ(read_regular_file(path, 3, out), FileResult::Ok);
    EXPECT_EQ(out, "abc");

    ASSERT_EQ(write_whole_file(dir.file("empty"), ""), FileResult::Ok);
    EXPECT_EQ(read_regular_file(dir.file("empty"), 10, out), FileResult::Ok);
    EXPECT_EQ(out, "");
}

TEST(Files, RefusesWhatIsNoRegularFileWithoutBlocking)
{
    test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Every refusal also leaves the output empty, and the check after each case shows that.
    std::string out = "old";
    const struct {
        std::string path;
        FileResult read;
    } cases[] = {
        {"", FileResult::CannotOpen},          {dir.file("missing"), FileResult::CannotOpen},
        {dir.path(), FileResult::CannotOpen},   // a folder
        {fifo, FileResult::CannotOpen},         // would block a plain open
        {"/dev/null", FileResult::CannotOpen},  // a device
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_regular_file(c.path, 100, out), c.read) << c.path;
        EXPECT_EQ(out, "") << c.path;
    }
    // Writing to a FIFO without a reader fails at once instead of waiting.
    EXPECT_EQ(write_whole_file(fifo, "x"), FileResult::CannotOpen);
    EXPECT_EQ(write_whole_file(dir.path(), "x"), FileResult::CannotOpen);
    EXPECT_EQ(write_whole_file("", "x"), FileResult::CannotOpen);
    EXPECT_EQ(write_whole_file(dir.file("no/such/folder"), "x"), FileResult::CannotOpen);
}

TEST(Files, AFullDiskIsAWriteError)
{
    // Writing to /dev/full fails for lack of space, which is reported as WriteError and not
    // CannotOpen.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(write_whole_file("/dev/full", std::string(100, 'x')), FileResult::WriteError);
}

TEST(Files, WritingTruncatesAndReplacingLeavesNoCopyBehind)
{
    test::TempDir dir;
    const std::string path = dir.file("s");
    ASSERT_EQ(write_whole_file(path, "a long first text"), FileResult::Ok);
    ASSERT_EQ(write_whole_file(path, "short"), FileResult::Ok);
    EXPECT_EQ(contents(path), "short");

    ASSERT_EQ(replace_file(path, "replaced"), FileResult::Ok);
    EXPECT_EQ(contents(path), "replaced");
    // Only the file itself is in the folder: the copy was renamed over it.
    int entries = 0;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++entries;
        closedir(d);
    }
    EXPECT_EQ(entries, 1);
    // A folder in the way: nothing replaced, nothing left behind.
    EXPECT_EQ(replace_file(dir.path(), "x"), FileResult::WriteError);
    EXPECT_EQ(replace_file("", "x"), FileResult::CannotOpen);
}

TEST(Files, ReplacingWritesThroughASymlinkAndKeepsThePermissions)
{
    test::TempDir dir;
    const std::string real = dir.file("real");
    ASSERT_EQ(write_whole_file(real, "old"), FileResult::Ok);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real", dir.file("link").c_str()), 0);  // relative, as users make them
    ASSERT_EQ(::symlink(dir.file("link").c_str(), dir.file("link2").c_str()), 0);

    // Replacing through a chain of two links writes to the final file, so both links stay links
    // and real keeps its 0640 mode.
    ASSERT_EQ(replace_file(dir.file("link2"), "new"), FileResult::Ok);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(real), "new");
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the permissions stay";

    // A link to a file not made yet: the file is made where it points.
    ASSERT_EQ(::symlink("later", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(replace_file(dir.file("dangling"), "made"), FileResult::Ok);
    EXPECT_EQ(contents(dir.file("later")), "made");
    ASSERT_EQ(::lstat(dir.file("dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A write that fails half-way (the file size limit stands in for a full
// disk): replacing leaves the old file as it was.
TEST(Files, AFailedReplaceLeavesTheOldFileWhole)
{
    test::TempDir dir;
    const std::string path = dir.file("s");
    ASSERT_EQ(write_whole_file(path, std::string(100, 'a')), FileResult::Ok);
    // Flushing before fork keeps buffered output from being written once by each process.
    fflush(nullptr);
    // The child ignores SIGXFSZ so that a too-large write fails instead of killing it, and limits
    // files to 50 bytes. Writing 200 bytes then fails part-way, and the child exits 0 only if that
    // is reported as WriteError.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50, 50};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(replace_file(path, std::string(200, 'b')) == FileResult::WriteError ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
    // The parent then finds the first 100 bytes unchanged.
    EXPECT_EQ(contents(path), std::string(100, 'a'));
}

TEST(Files, UniqueFdClosesOnceAndMoves)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Only the read end is handed to UniqueFd, so the write end is closed here.
    close(fds[1]);
    {
        UniqueFd a(fds[0]);
        UniqueFd b(std::move(a));
        // The moved-from UniqueFd tests false, and the descriptor stays open until b leaves the
        // scope.
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), fds[0]);
        EXPECT_NE(fcntl(fds[0], F_GETFD), -1);
    }
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "closed when its owner went";
}

}  // namespace
}  // namespace qv
