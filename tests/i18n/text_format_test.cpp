/*
 * Checks format_text, which fills a format with a list of TextArg values. It covers each
 * conversion the formatter handles, an argument that is missing or of the other kind, and
 * conversions it copies untouched. It also checks that an argument's text is never read as a
 * format, and it fills English texts looked up by id.
 */
#include "i18n/text_format.h"

#include <gtest/gtest.h>

#include "i18n/ui_text.h"

namespace qv {
namespace {

TEST(TextFormat, FillsTheConversionsItKnows)
{
    // Each case is a format, its arguments and the exact text expected. For example, "%u" with -1
    // gives 4294967295, the value wrapped to 32 bits, and "%X" with -1 gives eight F digits.
    const struct {
        const char* format;
        std::vector<TextArg> args;
        const char* out;
    } cases[] = {
        {"plain", {}, "plain"},
        {"%d%%", {57}, "57%"},
        {"%s: %d", {"file", -3}, "file: -3"},
        {"%04d-%02d%02d", {612, 4, 30}, "0612-0430"},
        {"%3d|", {7}, "  7|"},
        {"22%010u", {1234u}, "220000001234"},
        {"%u", {-1}, "4294967295"},
        {"%02X %06X", {0xA, 0xBEEF}, "0A 00BEEF"},
        {"%X", {-1}, "FFFFFFFF"},
        {"%c%c", {'K', 'Q'}, "KQ"},
        {"v.%d.%d.%d", {3, 76, 0}, "v.3.76.0"},
        // A missing argument, or one of the other kind, is left out.
        {"%s and %s", {"one"}, "one and "},
        {"%d files", {"text"}, " files"},
        {"%s", {5}, ""},
        // Conversions the formatter does not know are copied as they stand
        // and take no argument.
        {"%n%s", {"x"}, "%nx"},
        {"%f %d", {2}, "%f 2"},
        {"%lu", {1}, "%lu"},
        {"ends in %", {}, "ends in %"},
        {"%0", {1}, "%0"},
        {"", {1}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_text(c.format, c.args), c.out) << c.format;
}

TEST(TextFormat, AnArgumentIsNeverReadAsAFormat)
{
    EXPECT_EQ(format_text("Error: %s", {"%s%d%n"}), "Error: %s%d%n");
}

TEST(TextFormat, FillsATranslatedTextById)
{
    // The current language is saved and restored afterwards, so tests that run later see the
    // language they expect.
    const int saved = lang_index();
    set_language(0);
    EXPECT_EQ(format_text(TXT_SERIAL_NUMBER, {1234u}), "Device serial number 220000001234");
    EXPECT_EQ(format_text(TXT_ALARM_NO, {42}), "Alarm no 42");
    EXPECT_EQ(format_text(TXT_MAIN_TITLE, {3, 76, 0}), "RU612 programmer v.3.76.0");
    set_language(saved);
}

}  // namespace
}  // namespace qv
