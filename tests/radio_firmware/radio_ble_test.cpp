/*
 * Checks the radio firmware's BLE block codec and image loader. ble_block turns a 32-byte chunk
 * and its offset into a 46-byte frame: a fixed four-byte header, the offset split into three 7-bit
 * bytes, the data's top bits gathered into five bytes, the 32 data bytes with bit 7 cleared, a
 * 7-bit checksum and an 0xA0 trailer. decode_ble_block must recover the offset and data and refuse
 * a frame whose data or trailer was changed. The file tests cover the lowercase ".ble" name, the
 * eight-byte magic and the zero-padded, length-capped buffer that load_ble_image returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "radio_firmware/radio_ble.h"
#include "sim/sim_ble.h"

namespace qv {
namespace {

struct OffsetCase {
    uint32_t offset;
    uint8_t b4, b5, b6;
};

TEST(RadioBleBlock, OffsetIsWrittenAsThreeSevenBitGroups)
{
    const std::array<uint8_t, 32> zeros{};
    // The offset is split high to low into 7-bit groups: 20000 is 1*16384 + 28*128 + 32, giving
    // 0x01, 0x1C, 0x20, and 262112 is 15*16384 + 127*128 + 96, giving 0x0F, 0x7F, 0x60.
    const OffsetCase cases[] = {
        {0, 0x00, 0x00, 0x00},     {32, 0x00, 0x00, 0x20},     {128, 0x00, 0x01, 0x00},
        {20000, 0x01, 0x1C, 0x20}, {262112, 0x0F, 0x7F, 0x60},
    };
    for (const OffsetCase& c : cases) {
        const auto b = ble_block(c.offset, zeros.data());
        EXPECT_EQ(b[4], c.b4) << c.offset;
        EXPECT_EQ(b[5], c.b5) << c.offset;
        EXPECT_EQ(b[6], c.b6) << c.offset;
    }
}

struct TopBitCase {
    std::vector<size_t> high;  // data bytes with bit 7 set
    std::array<uint8_t, 5> packed;
};

TEST(RadioBleBlock, TopBitPacking)
{
    // Data byte i's top bit becomes bit 31-i of a 32-bit word; its top 4 bits go in the first
    // packed byte and the remaining 28 in four 7-bit bytes, so byte 0 gives 0x08 and byte 31 gives
    // 0x01 in the last packed byte.
    const TopBitCase cases[] = {
        {{}, {0, 0, 0, 0, 0}},
        {{0}, {0x08, 0, 0, 0, 0}},          // bit 31
        {{3}, {0x01, 0, 0, 0, 0}},          // bit 28
        {{4}, {0, 0x40, 0, 0, 0}},          // bit 27
        {{31}, {0, 0, 0, 0, 0x01}},         // bit 0
        {{24}, {0, 0, 0, 0x01, 0}},         // bit 7 (the 25th byte)
        {{10, 11}, {0, 0x01, 0x40, 0, 0}},  // bits 21, 20
        {{25}, {0, 0, 0, 0, 0x40}},         // bit 6
    };
    for (const TopBitCase& c : cases) {
        std::array<uint8_t, 32> data{};
        for (size_t i = 0; i < 32; ++i)
            data[i] = static_cast<uint8_t>(i + 1);
        for (size_t i : c.high)
            data[i] |= 0x80;
        const auto b = ble_block(0, data.data());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(b[7 + i], c.packed[i]) << "byte " << 7 + i;
        // Every data byte follows from byte 12 on with its top bit cleared, since that bit now
        // sits in the packed bytes.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(b[12 + i], data[i] & 0x7F);
    }
}

TEST(RadioBleBlock, HeaderChecksumAndTrailer)
{
    std::array<uint8_t, 32> data{};
    data.fill(0xFF);
    const auto b = ble_block(20000, data.data());
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0xBB);
    EXPECT_EQ(b[2], 0x2A);
    EXPECT_EQ(b[3], 0xFF);
    // 0x01 + 0x1C + 0x20 + top bits 0x0F + 4 * 0x7F + 32 * 0x7F + 0xA0
    const unsigned sum = 0x01 + 0x1C + 0x20 + 0x0F + 36 * 0x7F + 0xA0;
    // The checksum byte keeps only the low 7 bits of the sum, so with all-0xFF data the carries
    // are lost.
    EXPECT_EQ(b[44], sum & 0x7F);
    EXPECT_EQ(b[45], 0xA0);
    // ble_block_sum adds the raw data bytes, top bits included, so 32 bytes of 0xFF give 8160.
    EXPECT_EQ(ble_block_sum(data.data()), 32u * 255u);
}

TEST(RadioBleBlock, DecodesWhatItEncodesAndRejectsDamage)
{
    std::array<uint8_t, 32> data{};
    for (size_t i = 0; i < 32; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 0x80 * (i % 3 == 0));
    auto b = ble_block(4064, data.data());
    uint32_t offset = 0;
    std::array<uint8_t, 32> back{};
    ASSERT_TRUE(decode_ble_block(b.data(), b.size(), offset, back));
    EXPECT_EQ(offset, 4064u);
    EXPECT_EQ(back, data);
    // One changed data bit must fail the checksum; once it is restored, a wrong trailer alone must
    // still be rejected.
    b[20] ^= 0x01;
    EXPECT_FALSE(decode_ble_block(b.data(), b.size(), offset, back));
    b[20] ^= 0x01;
    b[45] = 0xA1;
    EXPECT_FALSE(decode_ble_block(b.data(), b.size(), offset, back));
}

TEST(RadioBleFile, NameMagicAndBuffer)
{
    // The extension must be lowercase and follow a dot; a bare "ble" does not count.
    EXPECT_TRUE(is_ble_file_name("/tmp/radio.ble"));
    EXPECT_FALSE(is_ble_file_name("/tmp/radio.BLE"));
    EXPECT_FALSE(is_ble_file_name("/tmp/radio.zip"));
    EXPECT_FALSE(is_ble_file_name("ble"));
    // The magic is matched case-sensitively, and a string shorter than the eight magic bytes is
    // refused.
    EXPECT_TRUE(has_ble_magic("BLERADIo" + std::string(10, 'x')));
    EXPECT_FALSE(has_ble_magic("BLERADIO" + std::string(10, 'x')));
    EXPECT_FALSE(has_ble_magic("BLERAD"));

    // The buffer keeps the whole file, magic included, so byte 8 is the first byte after it; the
    // bytes past the length are zero, and room is left past the buffer size for a header and one
    // block of data.
    const BleImage small = load_ble_image("BLERADIoabc");
    EXPECT_EQ(small.length, 11u);
    EXPECT_GE(small.buffer.size(), BLE_BUFFER_SIZE + BLE_HEADER + BLE_BLOCK_DATA);
    EXPECT_EQ(small.buffer[8], 'a');
    EXPECT_EQ(small.buffer[11], 0);

    const std::string big(BLE_BUFFER_SIZE + 100, '\x11');
    const BleImage cut = load_ble_image(big);
    // Input longer than BLE_BUFFER_SIZE is cut to exactly that length, and the byte just after it
    // stays zero.
    EXPECT_EQ(cut.length, BLE_BUFFER_SIZE);
    EXPECT_EQ(cut.buffer[BLE_BUFFER_SIZE - 1], 0x11);
    EXPECT_EQ(cut.buffer[BLE_BUFFER_SIZE], 0);
}

}  // namespace
}  // namespace qv
