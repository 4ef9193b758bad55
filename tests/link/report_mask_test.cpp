// Reports of a secret exchange as observers see them: frame text masked,
// header and padding kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/report_mask.h"

namespace qv {
namespace {

// Narrows each int to one byte, so a case table can mix character literals, MASKED_BYTE and small
// numbers in one list.
std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

TEST(ReportMaskTest, HeaderKeptTextMaskedPaddingKept)
{
    const int M = MASKED_BYTE;
    struct Case {
        const char* what;
        ReportDirection direction;
        bool wide;
        std::vector<uint8_t> report;
        std::vector<uint8_t> shown;
    };
    // Traced from the rows: a wide sent report keeps its first three bytes, a narrow sent one two,
    // a wide received one two and a narrow received one only its first; the bytes after that
    // become MASKED_BYTE up to the trailing zero bytes, which stay. A poll request, a report
    // shorter than a header and an empty one come back unchanged.
    const Case cases[] = {
        {"sent wide", ReportDirection::Sent, true, bytes({0x00, 0xC1, 4, '!', '0', '9', '#', 0, 0}),
         bytes({0x00, 0xC1, 4, M, M, M, M, 0, 0})},
        {"sent narrow", ReportDirection::Sent, false,
         bytes({0x00, 0x07, '!', '0', '5', 0, 0, 0, 0}), bytes({0x00, 0x07, M, M, M, 0, 0, 0, 0})},
        {"received wide", ReportDirection::Received, true, bytes({0x40, 3, '0', '7', '#', 0}),
         bytes({0x40, 3, M, M, M, 0})},
        {"received narrow", ReportDirection::Received, false,
         bytes({0x4E, '0', '7', '0', '3', '0', '9', '0'}), bytes({0x4E, M, M, M, M, M, M, M})},
        {"poll request", ReportDirection::Sent, true, bytes({0x00, 0x60, 0, 0}),
         bytes({0x00, 0x60, 0, 0})},
        {"shorter than a header", ReportDirection::Sent, true, bytes({0x00, 0x01}),
         bytes({0x00, 0x01})},
        {"empty", ReportDirection::Received, false, {}, {}},
    };
    // The label is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(masked_report(c.direction, c.wide, c.report.data(), c.report.size()), c.shown)
            << c.what;
}

}  // namespace
}  // namespace qv
