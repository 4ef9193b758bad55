// The console filter's line test and the view rebuilt through it.
#include <gtest/gtest.h>

#include "console/console_filter.h"

namespace qv {
namespace {

// The fixed stamp that begins every log line; the tag is looked for after it.
const std::string IN = "[2026.01.01 00:00:00]> ";

TEST(ConsoleFilter, TagIsTheWordAfterALeadingStarCutTo49Characters)
{
    struct Case {
        std::string text;
        std::optional<std::string> tag;
    };
    // The star must come right after the stamp. One blank after it is skipped, and a second blank
    // yields an empty tag. The tag ends at a blank or the line end, so sixty 't' come back as
    // forty-nine.
    const Case cases[] = {
        {"* gps fix\r\n", "gps"}, {"*gps fix", "gps"},
        {"*  gps", ""},  // only one blank is skipped
        {"* gsm\r\n", "gsm"},     {"*\r\n", ""},
        {"hello", std::nullopt},  {" * gps", std::nullopt},
        {"", std::nullopt},       {"* " + std::string(60, 't'), std::string(49, 't')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = IN + c.text;  // the tag is a view into it
        const auto tag = line_tag(line);
        ASSERT_EQ(tag.has_value(), c.tag.has_value());
        if (tag) {
            EXPECT_EQ(std::string(*tag), *c.tag);
        }
    }
    // A line too short to hold the stamp has no tag.
    EXPECT_FALSE(line_tag("short").has_value());
}

TEST(ConsoleFilter, LineIsShownByItsTagsSlotOrAsUntagged)
{
    struct Case {
        const char* name;
        bool active, untagged;
        uint32_t mask;
        std::vector<std::pair<int, std::string>> texts;  // slot, text
        std::string line;
        bool shown;
    };
    // When active, a tagged line passes if an enabled slot (bit n of mask) holds exactly its tag
    // or holds empty text. An untagged line passes only with untagged set, and an inactive filter
    // passes every line.
    const Case cases[] = {
        {"inactive shows all", false, false, 0, {}, "hello", true},
        {"slot gps shows gps fix", true, false, 1u << 0, {{0, "gps"}}, "* gps fix", true},
        {"slot gps hides hello", true, false, 1u << 0, {{0, "gps"}}, "hello", false},
        {"slot gps hides gsm", true, false, 1u << 0, {{0, "gps"}}, "* gsm up", false},
        {"disabled slot", true, false, 0, {{0, "gps"}}, "* gps fix", false},
        {"untagged shows hello", true, true, 0, {}, "hello", true},
        {"untagged alone hides tags", true, true, 0, {}, "* gps fix", false},
        {"empty enabled slot shows any tag", true, false, 1u << 7, {{0, "gps"}}, "* can x", true},
        {"last slot", true, false, 1u << 24, {{24, "can"}}, "*can 1", true},
        {"case matters", true, false, 1u << 0, {{0, "GPS"}}, "* gps fix", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFilter f;
        f.active = c.active;
        f.untagged = c.untagged;
        f.mask = c.mask;
        for (const auto& [slot, text] : c.texts)
            f.texts[slot] = text;
        EXPECT_EQ(f.accepts(IN + c.line + "\r\n"), c.shown);
    }
}

TEST(ConsoleFilter, RebuildKeepsTheAcceptedLinesInOrder)
{
    ConsoleFilter f;
    f.active = true;
    f.mask = 1;
    f.texts[0] = "gps";
    const std::string log =
        IN + "* gps a\r\n" + IN + "hello\r\n" + IN + "* gps b\r\n" + IN + "* gps open";
    // Lines are cut at "\r\n", and an unterminated last line is kept as it is.
    EXPECT_EQ(f.filter_log(log), IN + "* gps a\r\n" + IN + "* gps b\r\n" + IN + "* gps open");
    f.active = false;
    // An inactive filter returns the log unchanged.
    EXPECT_EQ(f.filter_log(log), log);
}

}  // namespace
}  // namespace qv
