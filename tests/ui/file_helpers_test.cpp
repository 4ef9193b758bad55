/*
 * Tests the toolkit-independent file helpers, which report failures through a ShowText callback
 * instead of a window. recorder returns a lambda that appends each message to shown, so a test can
 * count messages and compare their exact text, while an empty ShowText makes a call quiet. Each
 * message is a heading, the path and a reason, one per line, with the reason chosen from the error
 * number. The cases cover read limits, binary and empty content, non-regular files, language
 * switching, and truncation on write.
 */
#include "ui/file_helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override { set_language(0); }
    // set_language is a free function, so a language chosen in one test would otherwise carry into
    // the next.
    void TearDown() override { set_language(0); }
    ShowText recorder()
    {
        // The lambda captures this, so a callback from it must not outlive the fixture.
        return [this](const std::string& text) { shown.push_back(text); };
    }
    test::TempDir dir;
    std::vector<std::string> shown;
};

TEST_F(FileHelpers, ReadsUpToTheLimit)
{
    const std::string path = dir.file("Zażółć gęślą.cfg");  // UTF-8 name used as it is
    // The length argument keeps the embedded NUL, so all 9 bytes are written; the C-string
    // constructor would stop after "ab".
    const std::string bytes("ab\0cdefgh", 9);
    test::write_bytes(path, bytes);
    const struct {
        std::size_t limit;
        std::string expect;
    } cases[] = {{100, bytes}, {9, bytes}, {4, bytes.substr(0, 4)}, {0, ""}};
    for (const auto& c : cases) {
        auto got = read_file(path, c.limit, recorder());
        ASSERT_TRUE(got.has_value()) << c.limit;
        EXPECT_EQ(*got, c.expect) << c.limit;
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileHelpers, LargeFileIsReadWhole)
{
    std::string big;
    // Because 7 is odd, i * 7 cycles through every byte value. The 200000 bytes stay below the
    // 525312 limit, so the whole file must come back.
    for (int i = 0; i < 200000; ++i)
        big.push_back(static_cast<char>(i * 7));
    test::write_bytes(dir.file("big"), big);
    auto got = read_file(dir.file("big"), 525312, recorder());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, big);
}

TEST_F(FileHelpers, EmptyFileReadsAsNoBytesWithoutMessage)
{
    test::write_bytes(dir.file("empty"), "");
    auto got = read_file(dir.file("empty"), 10, recorder());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->empty());
    EXPECT_TRUE(shown.empty());
}

// The message names the file and says why it could not be read.
TEST_F(FileHelpers, UnreadablePathsShowTheOpeningMessageOnceOrNothingWhenQuiet)
{
    mkdir(dir.file("folder").c_str(), 0755);
    mkfifo(dir.file("fifo").c_str(), 0644);  // would block a plain open
    // A directory and a FIFO both count as not regular. A path under a missing folder and the
    // empty path both give the not-found reason.
    const struct {
        std::string path;
        TextId reason;
    } cases[] = {
        {dir.file("missing"), TXT_FILE_NOT_FOUND},
        {dir.file("folder"), TXT_FILE_NOT_REGULAR},
        {dir.file("fifo"), TXT_FILE_NOT_REGULAR},
        {dir.file("missing/inside"), TXT_FILE_NOT_FOUND},
        {"", TXT_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        shown.clear();
        EXPECT_FALSE(read_file(c.path, 100, recorder()).has_value()) << c.path;
        // Exactly one message per failure, so a failed read must not report twice.
        ASSERT_EQ(shown.size(), 1u) << c.path;
        EXPECT_EQ(shown[0], "Error opening file\n" + c.path + "\n" + ui_text(c.reason)) << c.path;
        // The same failure with an empty ShowText still returns no value; with no callback there
        // is nothing to receive a message.
        EXPECT_FALSE(read_file(c.path, 100, ShowText{}).has_value()) << c.path;
    }
}

TEST_F(FileHelpers, EveryReasonHasItsText)
{
    const struct {
        int error_number;
        std::string reason;
    } cases[] = {
        {ENOENT, "The file or its folder does not exist."},
        {EACCES, "No permission to use this file."},
        {EPERM, "No permission to use this file."},
        {EISDIR, "This is not a regular file."},
        {ENOSPC, "The disk is full."},
        {EROFS, "The disk is read-only."},
        {EIO, "System error " + std::to_string(EIO) + "."},
    };
    // EACCES and EPERM share one text, and EISDIR gives the not-regular text. A number with no
    // text of its own, such as EIO, falls back to "System error N." with the number in decimal.
    for (const auto& c : cases)
        EXPECT_EQ(file_error_text(TXT_ERROR_WRITING_FILE, "/x/y.cfg", c.error_number),
                  "Error writing file\n/x/y.cfg\n" + c.reason)
            << c.error_number;
}

TEST_F(FileHelpers, MessageFollowsTheLanguage)
{
    // The expected strings are built from ui_text, so they follow the German texts, and the last
    // check confirms that the English heading is gone.
    set_language(find_language("de"));
    EXPECT_FALSE(read_file(dir.file("missing"), 1, recorder()).has_value());
    // Writing into a missing folder fails; only "not Ok" is required here.
    EXPECT_NE(write_file(dir.file("no/such"), "x", recorder()), FileResult::Ok);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::string(ui_text(TXT_ERROR_OPENING_FILE)) + "\n" + dir.file("missing") +
                            "\n" + ui_text(TXT_FILE_NOT_FOUND));
    EXPECT_EQ(shown[1], std::string(ui_text(TXT_ERROR_WRITING_FILE)) + "\n" + dir.file("no/such") +
                            "\n" + ui_text(TXT_FILE_NOT_FOUND));
    EXPECT_EQ(shown[0].find("Error opening file"), std::string::npos);
}

TEST_F(FileHelpers, WriteCreatesAndTruncates)
{
    const std::string path = dir.file("out.cfg");
    // Three bytes including a NUL and 0xFF go through unchanged. The shorter writes that follow
    // show that the old content is truncated, down to a zero-length file.
    EXPECT_EQ(write_file(path, std::string("\x01\0\xFF", 3), recorder()), FileResult::Ok);
    EXPECT_EQ(test::read_bytes(path), std::string("\x01\0\xFF", 3));
    EXPECT_EQ(write_file(path, "z", recorder()), FileResult::Ok);
    EXPECT_EQ(test::read_bytes(path), "z");
    EXPECT_EQ(write_file(path, "", recorder()), FileResult::Ok);
    EXPECT_EQ(test::read_bytes(path), "");
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileHelpers, WriteFailuresShowTheWritingMessage)
{
    mkdir(dir.file("folder").c_str(), 0755);
    mkfifo(dir.file("fifo").c_str(), 0644);  // no reader: must not block
    std::vector<std::pair<std::string, TextId>> cases = {
        {dir.file("missing/out"), TXT_FILE_NOT_FOUND},
        {dir.file("folder"), TXT_FILE_NOT_REGULAR},
        {dir.file("fifo"), TXT_FILE_NOT_REGULAR},
        {"", TXT_FILE_NOT_FOUND}};
    // A device that takes no byte: the short write must count as failure.
    struct stat st {};
    // The /dev/full case is added only where stat finds the device, and it must give the disk-full
    // reason.
    if (stat("/dev/full", &st) == 0)
        cases.emplace_back("/dev/full", TXT_FILE_DISK_FULL);
    for (const auto& [p, reason] : cases) {
        shown.clear();
        EXPECT_NE(write_file(p, "some bytes", recorder()), FileResult::Ok) << p;
        ASSERT_EQ(shown.size(), 1u) << p;
        EXPECT_EQ(shown[0], "Error writing file\n" + p + "\n" + ui_text(reason)) << p;
        // A quiet write to the same path must still fail.
        EXPECT_NE(write_file(p, "some bytes", ShowText{}), FileResult::Ok) << p;
    }
}

}  // namespace
}  // namespace qv
