/*
 * Tests the text helpers: UTF-8 character counting, digit checks, decimal parsing that accepts
 * either a point or a comma, and single-%s formatting. The decimal cases are one shared table run
 * twice, once in the default locale and once under a comma locale that CommaLocale sets up, which
 * shows that the parser's result does not depend on LC_NUMERIC. CommaLocale changes the
 * process-wide numeric locale and LOCPATH in its constructor and restores them in its destructor,
 * so it must live only as long as the test using it.
 */
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "settings/temp_dir.h"

namespace qv {
namespace {

TEST(TextUtils, Utf8CharCountCountsLeadBytesOnly)
{
    const struct {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"Zażółć", 6},            // 2-byte characters
        {"Ошибка", 6},            // Cyrillic
        {"€", 1},                 // 3 bytes
        {"\xF0\x9F\x98\x80", 1},  // 4 bytes
        {"a\x80\x80z", 2},        // stray continuation bytes are not counted
        {std::string("a\0b", 3), 3},
    };
    // An embedded NUL is a lead byte like any ASCII byte, so "a\0b" counts 3.
    for (const auto& c : cases)
        EXPECT_EQ(utf8_char_count(c.text), c.count) << c.text;
}

TEST(TextUtils, AllDigits)
{
    // The empty string counts as all digits, while a sign, space or point makes the answer false.
    const struct {
        const char* text;
        bool digits;
    } cases[] = {
        {"", true}, {"0", true}, {"0123456789", true}, {"12a", false}, {"a12", false},
        {" 12", false}, {"-1", false}, {"1.5", false}, {"١", false},  // Arabic-Indic one
    };
    for (const auto& c : cases)
        EXPECT_EQ(all_digits(c.text), c.digits) << c.text;
}

struct DecimalCase {
    const char* text;
    bool read;
    double value;
};

// The parser reads the longest leading number and ignores what follows. So "12a" is 12, "1,5.3"
// stops at the second separator and gives 1.5, "3e" and "3e+" keep 3 because the exponent has no
// digits, and "0x1A" stops at the x and gives 0. Text without digits, inf, nan and the overflowing
// 1e999 are rejected.
const DecimalCase DECIMAL_CASES[] = {
    {"11.5", true, 11.5},
    {"11,5", true, 11.5},
    {"12", true, 12.0},
    {"12a", true, 12.0},
    {"12.5V", true, 12.5},
    {"  -3,25", true, -3.25},
    {"+7", true, 7.0},
    {".5", true, 0.5},
    {",5", true, 0.5},
    {"5.", true, 5.0},
    {"1,5.3", true, 1.5},
    {"1e2", true, 100.0},
    {"2,5E-1", true, 0.25},
    {"3e", true, 3.0},
    {"3e+", true, 3.0},
    {"0x1A", true, 0.0},
    {"", false, 0},
    {"abc", false, 0},
    {",", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"- 1", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"1e999", false, 0},
};

void expect_decimal_cases()
{
    for (const auto& c : DECIMAL_CASES) {
        // The -999 sentinel lets a rejected input be shown to leave the output untouched.
        double v = -999.0;
        EXPECT_EQ(parse_decimal(c.text, v), c.read) << c.text;
        if (c.read)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -999.0) << c.text << ": value changed without a number";
    }
}

TEST(TextUtils, DecimalParseAcceptsPointAndComma)
{
    expect_decimal_cases();
}

// A locale whose decimal separator is a comma: one of the system's, or one
// built for the test with localedef when the locale sources are installed.
class CommaLocale {
public:
    // Installed locales are tried in order, stopping at the first whose decimal point is a comma.
    // Otherwise de_DE is compiled into the temporary folder with localedef, and LOCPATH is pointed
    // there.
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "pl_PL.UTF-8", "pl_PL.utf8",
                                 "fr_FR.UTF-8", "ru_RU.UTF-8"})
            if (try_locale(name))
                return;
        const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir_.path() +
                                "/de_DE.UTF-8 >/dev/null 2>&1";
        // If localedef fails, active_ stays false and the test is skipped.
        if (std::system(cmd.c_str()) != 0)
            return;
        const char* old = std::getenv("LOCPATH");
        // The previous LOCPATH is remembered so that the destructor can put it back, or remove the
        // variable if there was none.
        if (old)
            old_locpath_ = old, had_locpath_ = true;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        try_locale("de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        // The locale is set back to "C" before LOCPATH is restored. dir_ is destroyed only after
        // this body has run.
        std::setlocale(LC_NUMERIC, "C");
        if (had_locpath_)
            setenv("LOCPATH", old_locpath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    bool try_locale(const char* name)
    {
        // setlocale can succeed for a locale that uses a point, so the separator itself is
        // checked.
        if (std::setlocale(LC_NUMERIC, name) &&
            std::string(std::localeconv()->decimal_point) == ",") {
            active_ = true;
            return true;
        }
        // A rejected locale is undone at once, so a failed try leaves LC_NUMERIC at "C".
        std::setlocale(LC_NUMERIC, "C");
        return false;
    }
    // dir_ is declared first, so it exists before the constructor body reads its path.
    test::TempDir dir_;
    std::string old_locpath_;
    bool had_locpath_ = false;
    bool active_ = false;
};

TEST(TextUtils, DecimalParseIsTheSameInACommaLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma could be set up (no locale sources)";
    // The runtime's own conversion now follows the comma, so the locale is
    // really in force: "11.5" would read as 11 through it.
    EXPECT_DOUBLE_EQ(std::strtod("11,5", nullptr), 11.5);
    EXPECT_DOUBLE_EQ(std::strtod("11.5", nullptr), 11.0);
    expect_decimal_cases();
}

TEST(TextUtils, FormatWithTextSubstitutesOnlyASingleStringConversion)
{
    const struct {
        const char* format;
        const char* out;
    } cases[] = {
        {"Error opening file", "Error opening file"},
        {"Error opening file %s", "Error opening file /tmp/a b.cfg"},
        {"%s: error", "/tmp/a b.cfg: error"},
        {"100%% of %s", "100% of /tmp/a b.cfg"},
        {"%s and %s", "%s and %s"},  // two arguments wanted: left alone
        {"%d files", "%d files"},
        {"%s at %d", "%s at %d"},
        {"ends in %", "ends in %"},
        {"%n%s", "%n%s"},
        {"", ""},
    };
    // The text goes in only when the format holds one %s and no other conversion, with %%
    // collapsing to %. A second %s or a conversion such as %d or %n leaves the format untouched,
    // and a format without %s comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(format_with_text(c.format, "/tmp/a b.cfg"), c.out) << c.format;
    // The argument itself is never read as a format.
    EXPECT_EQ(format_with_text("Error: %s", "%s%d%n"), "Error: %s%d%n");
}

}  // namespace
}  // namespace qv
