#include "platform/crc.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Crc8, GivesTheCheckValueAndTheOneWireWorkedExample)
{
    const struct {
        std::string bytes;
        uint8_t crc;
    } cases[] = {
        {"", 0x00},
        {"123456789", 0xA1},
        {"01", 0xCD},  // the radio module's request 01
        // The worked example of the 1-Wire CRC application note: family
        // code 0x02, serial 0x00000001B81C, CRC 0xA2.
        {std::string("\x02\x1C\xB8\x01\x00\x00\x00", 7), 0xA2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc8(c.bytes), c.crc) << c.bytes;
}

TEST(Crc8, BlockFollowedByItsCrcGivesZero)
{
    std::string block;
    for (int i = 0; i < 300; ++i) {
        block.push_back(static_cast<char>(i * 37 + 11));
        std::string with_crc = block + static_cast<char>(crc8(block));
        ASSERT_EQ(crc8(with_crc), 0) << "length " << block.size();
    }
    // Counts above 255 are not cut to 8 bits: the last byte matters.
    std::string longer = block;
    longer.back() ^= 1;
    EXPECT_NE(crc8(block), crc8(longer));
}

TEST(Crc32, TableIsArrangedForTheComplementedValue)
{
    const auto& t = crc32_table();
    EXPECT_EQ(t[0], 0xD202EF8Du);
    // Standard table: entry 0 is 0, entry 0x80 is 0xEDB88320, entry 0xFF is
    // 0x2D02EF8D; entry i here is standard (i ^ 0xFF) ^ 0xFF000000.
    EXPECT_EQ(t[0xFF], 0xFF000000u);
    EXPECT_EQ(t[0x7F], 0xEDB88320u ^ 0xFF000000u);
}

TEST(Crc32, StepFromZeroIsTheStandardCrc)
{
    const struct {
        std::string bytes;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc32_step(0, c.bytes), c.crc) << c.bytes;
}

TEST(Crc32, ContinuesFromAReportedCrc)
{
    const std::string data = "The quick brown fox jumps over the lazy dog";
    const uint32_t whole = crc32_step(0, data);
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        // The other party reports the standard CRC of the first part.
        const uint32_t reported = crc32_step(0, data.substr(0, cut));
        EXPECT_EQ(crc32_step(reported, data.substr(cut)), whole) << "cut at " << cut;
    }
    EXPECT_EQ(crc32_step(crc32_step(0, "1234"), "56789"), 0xCBF43926u);
}

}  // namespace
}  // namespace qv
