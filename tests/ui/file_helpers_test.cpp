#include "ui/file_helpers.h"

#include <sys/stat.h>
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
    void TearDown() override { set_language(0); }
    ShowText recorder()
    {
        return [this](const std::string& text) { shown.push_back(text); };
    }
    test::TempDir dir;
    std::vector<std::string> shown;
};

TEST_F(FileHelpers, ReadsUpToTheLimit)
{
    const std::string path = dir.file("Zażółć gęślą.cfg");  // UTF-8 name used as it is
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

TEST_F(FileHelpers, UnreadablePathsShowTheOpeningMessageOnceOrNothingWhenQuiet)
{
    mkdir(dir.file("folder").c_str(), 0755);
    mkfifo(dir.file("fifo").c_str(), 0644);  // would block a plain open
    const std::string paths[] = {dir.file("missing"), dir.file("folder"), dir.file("fifo"),
                                 dir.file("missing/inside"), ""};
    for (const std::string& p : paths) {
        shown.clear();
        EXPECT_FALSE(read_file(p, 100, recorder()).has_value()) << p;
        ASSERT_EQ(shown.size(), 1u) << p;
        // The English text has no "%s", so the path does not appear.
        EXPECT_EQ(shown[0], "Error opening file") << p;
        EXPECT_FALSE(read_file(p, 100, ShowText{}).has_value()) << p;
    }
}

TEST_F(FileHelpers, MessageFollowsTheLanguage)
{
    set_language(find_language("de"));
    EXPECT_FALSE(read_file(dir.file("missing"), 1, recorder()).has_value());
    EXPECT_NE(write_file(dir.file("no/such"), "x", recorder()), FileResult::Ok);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ui_text(TXT_ERROR_OPENING_FILE));
    EXPECT_EQ(shown[1], ui_text(TXT_ERROR_WRITING_FILE));
    EXPECT_NE(shown[0], "Error opening file");
}

TEST_F(FileHelpers, WriteCreatesAndTruncates)
{
    const std::string path = dir.file("out.cfg");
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
    std::vector<std::string> paths = {dir.file("missing/out"), dir.file("folder"), dir.file("fifo"),
                                      ""};
    // A device that takes no byte: the short write must count as failure.
    struct stat st {};
    if (stat("/dev/full", &st) == 0)
        paths.push_back("/dev/full");
    for (const std::string& p : paths) {
        shown.clear();
        EXPECT_NE(write_file(p, "some bytes", recorder()), FileResult::Ok) << p;
        ASSERT_EQ(shown.size(), 1u) << p;
        EXPECT_EQ(shown[0], "Error writing file") << p;
        EXPECT_NE(write_file(p, "some bytes", ShowText{}), FileResult::Ok) << p;
    }
}

}  // namespace
}  // namespace qv
