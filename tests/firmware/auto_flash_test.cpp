// Flashing from a watched folder, over a temporary folder whose file times
// are set explicitly.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "console/console_env.h"
#include "firmware/auto_flash.h"

namespace qv {
namespace {

// File times count in 100-nanosecond ticks, so one second is ten million ticks.
constexpr uint64_t SECOND = 10000000;

// Test fixture: an AutoFlash watching a temporary folder, with both its clock and its flashing
// replaced. `now` is a plain member that tests move forward, and the flash call records each path
// it is given.
class AutoFlashTest : public ::testing::Test {
protected:
    test::ConsoleEnv env;
    test::TempDir folder;
    AutoFlash flash;
    uint64_t now = file_time_from_unix(1767225600, 0);  // 2026-01-01
    std::vector<std::string> flashed;
    std::vector<FlashResult> results;  // what the flashing returns, in turn (then Finished)

    void SetUp() override
    {
        flash.now = [this] { return now; };
        // Hands out the queued results in order. Once the queue is empty, every call reports
        // Finished.
        flash.flash_given_file = [this](const std::string& path) {
            flashed.push_back(path);
            if (results.empty())
                return FlashResult::Finished;
            const FlashResult r = results.front();
            results.erase(results.begin());
            return r;
        };
        flash.watch(folder.path());
    }
    // A file whose last-write time is `age` seconds before `now` (negative:
    // in the future).
    void put(const std::string& name, int64_t age_s)
    {
        const std::string path = folder.file(name);
        test::write_bytes(path, "firmware");
        // Converts `now` back to Unix seconds. Ticks divided by SECOND give seconds since 1601;
        // subtracting 11644473600, the seconds from 1601 to 1970, gives Unix time.
        const int64_t unix_now = static_cast<int64_t>(now / SECOND) - 11644473600LL;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = unix_now - age_s;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        // Sets both access and modification times, in whole seconds.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string path(const std::string& name) { return folder.file(name); }
};

TEST_F(AutoFlashTest, FileTimesCountFrom1601)
{
    // Unix 0 is 11644473600 s × 10^7 ticks. For (1 s, 500 ns), 10,000,000 + 5 ticks are added,
    // since 500 ns is five 100 ns ticks.
    EXPECT_EQ(file_time_from_unix(0, 0), 116444736000000000ULL);
    EXPECT_EQ(file_time_from_unix(1, 500), 116444736010000005ULL);
    put("a.bin", 10);
    const auto files = list_firmware_files(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].write_time, now - 10 * SECOND);
}

TEST_F(AutoFlashTest, ListsOnlyRegularFirmwareFiles)
{
    put("a.bin", 5);
    put("B.BIN", 5);
    put("notes.txt", 5);
    put("bin", 5);
    // A directory whose name ends in .bin is not a regular file, so it is skipped.
    ASSERT_EQ(mkdir(folder.file("dir.bin").c_str(), 0755), 0);
    std::vector<std::string> names;
    for (const FolderEntry& e : list_firmware_files(folder.path()))
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    // The .bin ending is matched without regard to case. A file named just "bin" is not taken, and
    // neither is a .txt file.
    EXPECT_EQ(names, (std::vector<std::string>{"B.BIN", "a.bin"}));
    // A folder that cannot be listed yields an empty list.
    EXPECT_TRUE(list_firmware_files(folder.file("missing")).empty());
}

TEST_F(AutoFlashTest, FilesPresentAtTheFirstListingAreNeverFlashed)
{
    // Files present at the first listing only set newest_file_time. They are never flashed,
    // however many polls follow.
    put("old.bin", 100);
    for (int turn = 0; turn < 5; ++turn)
        flash.auto_flash_poll();
    EXPECT_TRUE(flashed.empty());
    EXPECT_EQ(flash.newest_file_time, now - 100 * SECOND);
}

TEST_F(AutoFlashTest, NewFileIsFlashedOnceAfterSettling)
{
    // The first listing of an empty folder sets nothing, so a file that appears after it counts as
    // new.
    flash.auto_flash_poll();  // empty folder: the first file that appears counts
    put("new.bin", 1);
    flash.auto_flash_poll();
    EXPECT_TRUE(flashed.empty()) << "1 s old";
    // The new file is passed over at 1 s and 2 s old and is flashed when it reaches 3 s.
    now += 1 * SECOND;
    flash.auto_flash_poll();
    EXPECT_TRUE(flashed.empty()) << "2 s old";
    now += 1 * SECOND;
    flash.auto_flash_poll();
    EXPECT_EQ(flashed, std::vector<std::string>{path("new.bin")});
    for (int turn = 0; turn < 5; ++turn)
        flash.auto_flash_poll();
    EXPECT_EQ(flashed.size(), 1u) << "flashed once";
    // The path of the flashed file is kept as firmware_file_name.
    EXPECT_EQ(flash.firmware_file_name, path("new.bin"));
}

TEST_F(AutoFlashTest, OlderFileThanTheNewestIsIgnored)
{
    put("current.bin", 100);
    flash.auto_flash_poll();
    // This file is older than the newest time already known, so it never counts as new.
    put("older.bin", 200);
    for (int turn = 0; turn < 3; ++turn)
        flash.auto_flash_poll();
    EXPECT_TRUE(flashed.empty());
}

TEST_F(AutoFlashTest, FutureTimeIsOldEnoughAtOnce)
{
    put("current.bin", 100);
    flash.auto_flash_poll();
    // A write time an hour ahead gives a negative age, and such a file is flashed on the first
    // poll.
    put("future.bin", -3600);
    flash.auto_flash_poll();
    EXPECT_EQ(flashed, std::vector<std::string>{path("future.bin")});
}

TEST_F(AutoFlashTest, DamagedFileIsRetriedThenFlashedOnceWhole)
{
    put("current.bin", 100);
    flash.auto_flash_poll();
    put("build.bin", 10);
    // Twice the CRC fails (still being written), then it is whole.
    results = {FlashResult::FileUnusable, FlashResult::FileUnusable};
    for (int turn = 0; turn < 6; ++turn)
        flash.auto_flash_poll();
    EXPECT_EQ(flashed, std::vector<std::string>(3, path("build.bin")));
}

TEST_F(AutoFlashTest, FlashFailureWithAMessageIsNotRetried)
{
    flash.auto_flash_poll();
    put("x.bin", 10);
    // Finished also covers a failed flash that has shown its message, so the file is not tried
    // again.
    results = {FlashResult::Finished};  // a flashing failure with its message
    for (int turn = 0; turn < 4; ++turn)
        flash.auto_flash_poll();
    EXPECT_EQ(flashed.size(), 1u);
}

TEST_F(AutoFlashTest, NewestOfSeveralNewFilesIsTaken)
{
    flash.auto_flash_poll();
    // The ages are 50, 20 and 30 s, so second.bin is the newest, and it is the only one flashed.
    put("first.bin", 50);
    put("second.bin", 20);
    put("third.bin", 30);
    flash.auto_flash_poll();
    EXPECT_EQ(flashed, std::vector<std::string>{path("second.bin")});
}

TEST_F(AutoFlashTest, UnlistableFolderIsLikeAnEmptyOne)
{
    flash.watch(folder.file("missing"));
    flash.auto_flash_poll();
    // With a folder that cannot be listed, newest_file_time ends at 1, and nothing is flashed.
    EXPECT_EQ(flash.newest_file_time, 1u);
    EXPECT_TRUE(flashed.empty());
}

}  // namespace
}  // namespace qv
