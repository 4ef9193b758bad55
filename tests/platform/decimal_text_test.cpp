#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/decimal_text.h"

namespace qv {
namespace {

TEST(DecimalText, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        int64_t value;
    };
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {"", 0},          {"7", 7},           {"007", 7},         {"300", 300},
        {"12a", 12},      {"a12", 0},         {"  42", 42},       {"\t\n 5", 5},
        {"-1", -1},       {"+9", 9},          {"-", 0},           {"- 3", 0},
        {"65536", 65536}, {"1 2", 1},         {"3.5", 3},
        {"99999999999999999999999", MAX},     {"-99999999999999999999999", -MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(read_decimal(c.text), c.value);
    }
}

}  // namespace
}  // namespace qv
