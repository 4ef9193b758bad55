/*
 * Tests three readers of decimal text. read_decimal takes the leading integer after whitespace and
 * one sign, and gives 0 when there is none. parse_decimal reads a leading number with a point or
 * comma and an optional exponent, and leaves its output alone when it reads nothing.
 * parse_uint32_digits accepts only a whole text of digits that fits in 32 bits.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/decimal_text.h"

namespace qv {
namespace {

TEST(DecimalText, ReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        int64_t value;
    };
    // Numbers too long for the type are clamped to ±MAX, so the negative one gives −MAX and not
    // the int64 minimum.
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {"", 0},
        {"7", 7},
        {"007", 7},
        {"300", 300},
        {"12a", 12},
        {"a12", 0},
        {"  42", 42},
        {"\t\n 5", 5},
        {"-1", -1},
        {"+9", 9},
        {"-", 0},
        {"- 3", 0},
        {"65536", 65536},
        {"1 2", 1},
        {"3.5", 3},
        {"99999999999999999999999", MAX},
        {"-99999999999999999999999", -MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(read_decimal(c.text), c.value);
    }
}

struct DecimalCase {
    const char* text;
    bool read;
    double value;
};

// A comma works like a point, but a second separator ends the number ("1,5.3" reads 1.5). An
// exponent with no digits is ignored. "0x1A" reads only its 0. Infinity, NaN and an exponent that
// overflows are refused.
const DecimalCase DECIMAL_CASES[] = {
    {"11.5", true, 11.5},   {"11,5", true, 11.5},     {"12", true, 12.0},   {"12a", true, 12.0},
    {"12.5V", true, 12.5},  {"  -3,25", true, -3.25}, {"+7", true, 7.0},    {".5", true, 0.5},
    {",5", true, 0.5},      {"5.", true, 5.0},        {"1,5.3", true, 1.5}, {"1e2", true, 100.0},
    {"2,5E-1", true, 0.25}, {"3e", true, 3.0},        {"3e+", true, 3.0},   {"0x1A", true, 0.0},
    {"", false, 0},         {"abc", false, 0},        {",", false, 0},      {".", false, 0},
    {"-", false, 0},        {"- 1", false, 0},        {"inf", false, 0},    {"nan", false, 0},
    {"1e999", false, 0},
};

void expect_decimal_cases()
{
    for (const auto& c : DECIMAL_CASES) {
        // -999 marks the output, so a refused text can be shown to leave it unchanged.
        double v = -999.0;
        EXPECT_EQ(parse_decimal(c.text, v), c.read) << c.text;
        if (c.read)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -999.0) << c.text << ": value changed without a number";
    }
}

TEST(DecimalText, ParseAcceptsPointAndComma)
{
    expect_decimal_cases();
}

TEST(DecimalText, DigitsAloneWithin32Bits)
{
    const struct {
        const char* text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"0", 0u},           {"1234", 1234u},        {"0001234", 1234u},
        {"4294967295", 0xFFFFFFFFu}, {"4294967296", std::nullopt}, {"99999999999", std::nullopt},
        {"", std::nullopt},  {"12a", std::nullopt},  {" 12", std::nullopt},
        {"-1", std::nullopt}, {"+1", std::nullopt},  {"1.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_uint32_digits(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qv
