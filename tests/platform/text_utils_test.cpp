/*
 * Checks two small text helpers. utf8_char_count counts every byte that is not a 10xxxxxx
 * continuation byte: stray continuation bytes add nothing, and an embedded NUL counts as one.
 * all_digits accepts only the ASCII digits 0 to 9, so signs, blanks, points and other scripts'
 * digits are refused. The empty text counts as all digits.
 */
#include "platform/text_utils.h"

#include <gtest/gtest.h>

#include <string>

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
    for (const auto& c : cases)
        EXPECT_EQ(utf8_char_count(c.text), c.count) << c.text;
}

TEST(TextUtils, AllDigitsAcceptsOnlyAsciiDigitsAndTheEmptyText)
{
    const struct {
        const char* text;
        bool digits;
    } cases[] = {
        {"", true},     {"0", true},   {"0123456789", true}, {"12a", false}, {"a12", false},
        {" 12", false}, {"-1", false}, {"1.5", false},       {"١", false},  // Arabic-Indic one
    };
    for (const auto& c : cases)
        EXPECT_EQ(all_digits(c.text), c.digits) << c.text;
}

}  // namespace
}  // namespace qv
