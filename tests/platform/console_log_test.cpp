// The console's bounded, stamped text log and its log file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_env.h"
#include "platform/clock.h"
#include "platform/console_log.h"

namespace qv {
namespace {

// 2026-01-01 00:00:00 UTC on the virtual clock.
const std::string IN = "[2026.01.01 00:00:00]> ";
// Sent text gets the same 23-character stamp as received text, but ending in '<' instead of '>'.
const std::string OUT = "[2026.01.01 00:00:00]< ";

// Each test gets a log on a clock at tick zero, with callbacks that record every append and every
// completed line; received() appends text as received.
class ConsoleLogTest : public ::testing::Test {
protected:
    test::ConsoleEnv env;
    VirtualClock clock;
    ConsoleLog log{clock};
    std::vector<LogAppend> appends;
    std::vector<std::string> appended_texts;
    std::vector<std::string> continued_heads;  // the views die with the append
    std::vector<std::string> completed;

    void SetUp() override
    {
        // The whole LogAppend is kept for its rebuild flag, and its two text views are copied into
        // the string vectors.
        log.on_append = [this](const LogAppend& a) {
            appends.push_back(a);
            appended_texts.emplace_back(a.text);
            continued_heads.emplace_back(a.continued_head);
        };
        log.on_line_complete = [this](std::string_view line) { completed.emplace_back(line); };
    }
    void received(const std::string& text) { log.append_log(LogReceived, text); }
};

TEST_F(ConsoleLogTest, StampsAreTwentyThreeCharactersOfLocalTime)
{
    EXPECT_EQ(log.line_stamp(LogReceived), IN);
    EXPECT_EQ(log.line_stamp(LogSent), OUT);
    // 13 h 7 min 9 s is 47,229 s, or 47,229,000 ms, which gives the 13:07:09 stamp below.
    clock.advance((3600 * 13 + 60 * 7 + 9) * 1000ULL);
    EXPECT_EQ(log.line_stamp(LogReceived), "[2026.01.01 13:07:09]> ");
    EXPECT_EQ(log.line_stamp(LogReceived).size(), LINE_STAMP_LENGTH);
}

TEST_F(ConsoleLogTest, AppendStampsLinesAndHandlesFormFeedNulAndCarriageReturns)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> appends;
        std::string log;
    };
    const std::string ff(1, '\x0C');
    const std::string nul(1, '\0');
    // Direction 1 is received and 0 is sent, as the OUT stamps show. A form feed throws away
    // everything before it, the log included. A NUL ends the append. Bare CRs are dropped. Bytes
    // keep only their low seven bits, so 0xC1 becomes 'A', 0xE2 becomes 'b' and 0x8A becomes a
    // line feed. Sent text closes an open line, or adds CR LF even to an empty log.
    const Case cases[] = {
        {"abc CR LF def", {{1, "abc\r\ndef"}}, IN + "abc\r\n" + IN + "def"},
        {"open line continues", {{1, "ab"}, {1, "c\n"}, {1, "d"}}, IN + "abc\r\n" + IN + "d"},
        {"form feed empties", {{1, "old\n"}, {1, "x" + ff + "new\n"}}, IN + "new\r\n"},
        {"form feed last", {{1, "old\n" + ff}}, ""},
        {"NUL stops", {{1, "ab" + nul + "cd\n"}}, IN + "ab"},
        {"carriage returns dropped", {{1, "\ra\rb\r\n"}}, IN + "ab\r\n"},
        {"low seven bits", {{1, std::string("\xC1\xE2\x8A")}}, IN + "Ab\r\n"},
        {"sent starts a line", {{1, "rx"}, {0, "\\x05 \n"}}, IN + "rx\r\n" + OUT + "\\x05 \r\n"},
        {"sent after a whole line", {{0, "\\x05 \n"}}, "\r\n" + OUT + "\\x05 \r\n"},
        {"empty text", {{1, ""}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a log of its own, so the fixture's callbacks see none of these appends.
        ConsoleLog fresh(clock);
        for (const auto& [direction, text] : c.appends)
            fresh.append_log(direction, text);
        EXPECT_EQ(fresh.text(), c.log);
    }
}

TEST_F(ConsoleLogTest, CompletedLinesReachTheSoundCheckWithoutTheirStamp)
{
    // The line is built from two appends and reported as "ALARM 3" without stamp or line end,
    // while the open "third" is not reported.
    received("ALARM ");
    received("3\r\nsecond\nthird");
    EXPECT_EQ(completed, (std::vector<std::string>{"ALARM 3", "second"}));
}

TEST_F(ConsoleLogTest, ViewGetsEachAppendAndTheLineItContinues)
{
    received("* gps ");
    received("fix\nnext");
    ASSERT_EQ(appends.size(), 2u);
    EXPECT_EQ(appended_texts[0], IN + "* gps ");
    EXPECT_EQ(continued_heads[0], "");
    EXPECT_FALSE(appends[0].rebuild);
    // The second append first finishes the open line, so it starts with no stamp, and
    // continued_head holds the whole head of that line.
    EXPECT_EQ(appended_texts[1], "fix\r\n" + IN + "next");
    EXPECT_EQ(continued_heads[1], IN + "* gps ");
    EXPECT_FALSE(appends[1].rebuild);
    // A form feed empties the log, so the view is told to rebuild instead of adding text.
    received(std::string(1, '\x0C'));
    EXPECT_TRUE(appends.back().rebuild);
    EXPECT_EQ(log.text(), "");
}

// The drop of the oldest 100,000 bytes happens when fewer than 2,048 bytes
// are free before an append, and not at exactly 2,048.
TEST_F(ConsoleLogTest, DropsTheOldestWhenFewerThanTwoKilobytesAreFree)
{
    struct Case {
        std::size_t before;
        bool dropped;
    };
    // With a 200,000-byte log, 197,952 bytes leave exactly 2,048 free and nothing is dropped,
    // while 197,953 leave 2,047 and the oldest CONSOLE_LOG_DROP bytes go first.
    for (Case c : {Case{197952, false}, Case{197953, true}, Case{199999, true}}) {
        SCOPED_TRACE(c.before);
        ConsoleLog big(clock);
        bool rebuilt = false;
        big.on_append = [&](const LogAppend& a) { rebuilt = a.rebuild; };
        // One line of exactly `before` bytes, stamp included.
        big.append_log(LogReceived, std::string(c.before - LINE_STAMP_LENGTH, 'y'));
        ASSERT_EQ(big.text().size(), c.before);
        const std::string old = big.text();
        big.append_log(LogReceived, "z\n");
        if (c.dropped) {
            EXPECT_TRUE(rebuilt);
            // What remains after the drop gets "z" without a stamp, because it finishes the open
            // line.
            EXPECT_EQ(big.text(), old.substr(CONSOLE_LOG_DROP) + "z\r\n");
        } else {
            EXPECT_FALSE(rebuilt);
            EXPECT_EQ(big.text(), old + "z\r\n");
        }
    }
}

// One text longer than the free space (a long unit text full of line
// breaks) never lets the log pass 200,000 bytes; the new text stays whole.
TEST_F(ConsoleLogTest, AnAppendLongerThanTheFreeSpaceCutsTheOldestText)
{
    struct Case {
        const char* name;
        std::size_t before;     // bytes of old text
        std::size_t new_lines;  // "\n" bytes appended: 25 bytes each in the log
    };
    const Case cases[] = {
        {"empty log, 3000 lines", 0, 3000},      // 75,000 bytes
        {"full log, 3000 lines", 190000, 3000},  // keeps the new text whole
        {"larger than the log", 1000, 10000},    // 250,000 bytes: the newest 200,000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleLog big(clock);
        LogAppend last;
        std::string last_text;
        big.on_append = [&](const LogAppend& a) {
            last = a;
            last_text = std::string(a.text);
        };
        if (c.before)
            big.append_log(LogReceived, std::string(c.before - LINE_STAMP_LENGTH, 'o'));
        const std::string old = big.text();
        big.append_log(LogReceived, std::string(c.new_lines, '\n'));
        // The first line feed ends the open old line (2 bytes); each other
        // one is a stamped empty line (25 bytes).
        const std::size_t added = c.before ? 2 + (c.new_lines - 1) * 25 : c.new_lines * 25;
        EXPECT_LE(big.text().size(), CONSOLE_LOG_SIZE);
        std::string whole = old;
        whole += c.before ? "\r\n" : "";
        for (std::size_t i = c.before ? 1 : 0; i < c.new_lines; ++i)
            whole += IN + "\r\n";
        ASSERT_EQ(whole.size(), old.size() + added);
        // The log keeps the newest CONSOLE_LOG_SIZE bytes of old plus new text. For example, 1,000
        // old bytes plus 2 + 9,999 × 25 = 249,977 new ones make 250,977 bytes, of which the last
        // 200,000 stay.
        const std::size_t expected_size = std::min<std::size_t>(whole.size(), CONSOLE_LOG_SIZE);
        EXPECT_EQ(big.text(), whole.substr(whole.size() - expected_size));
        // Rebuild is reported only when old text had to be cut.
        EXPECT_EQ(last.rebuild, whole.size() > CONSOLE_LOG_SIZE);
        // The view gets only the new text, which is itself cut to CONSOLE_LOG_SIZE when it is
        // larger than that alone.
        EXPECT_EQ(last_text.size(), std::min<std::size_t>(added, CONSOLE_LOG_SIZE));
    }
}

TEST_F(ConsoleLogTest, LogFileGetsEveryLineWithCarriageReturnLineFeed)
{
    const std::string path = env.home.file("unit.log");
    // The earlier file contents stay at the front, so opening the file adds to it and does not
    // empty it.
    test::write_bytes(path, "earlier\r\n");
    ASSERT_TRUE(log.open_log_file(path));
    EXPECT_TRUE(log.log_file_open());
    received("abc\r\ndef");
    // Text reaches the file as it is appended, an open line included, and not only when a line
    // ends.
    EXPECT_EQ(test::read_bytes(path), "earlier\r\n" + IN + "abc\r\n" + IN + "def");
    received("\n");
    log.append_log(LogSent, "\\x05 \n");
    // A form feed empties the log, not the file: the text before it stays.
    received("gone?" + std::string(1, '\x0C') + "after\n");
    // After closing, text still goes to the log but no longer to the file.
    log.close_log_file();
    received("not in the file\n");
    EXPECT_EQ(test::read_bytes(path), "earlier\r\n" + IN + "abc\r\n" + IN + "def\r\n" + "\r\n" +
                                          OUT + "\\x05 \r\n" + IN + "gone?\r\n" + IN + "after\r\n");
    // The log holds only what came after the form feed.
    EXPECT_EQ(log.text(), IN + "after\r\n" + IN + "not in the file\r\n");
}

TEST_F(ConsoleLogTest, LogFileThatCannotBeOpenedLeavesLoggingOff)
{
    // A missing parent folder and a folder path both make open_log_file return false and leave no
    // file open.
    EXPECT_FALSE(log.open_log_file(env.home.file("no/such/folder/x.log")));
    EXPECT_FALSE(log.log_file_open());
    EXPECT_FALSE(log.open_log_file(env.home.path()));  // a folder
    EXPECT_FALSE(log.log_file_open());
    received("still logged\n");
    EXPECT_EQ(log.text(), IN + "still logged\r\n");
}

TEST_F(ConsoleLogTest, ClearEmptiesTheLogAndAnOpenLineGoesOn)
{
    received("open");
    // Clearing keeps the state of the open line: the next text goes on without a stamp, and only
    // the line after it gets one.
    log.clear();
    EXPECT_EQ(log.text(), "");
    received("x\ny");
    EXPECT_EQ(log.text(), "x\r\n" + IN + "y");
}

}  // namespace
}  // namespace qv
