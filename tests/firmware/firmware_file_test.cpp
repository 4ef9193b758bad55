// The firmware file: CRC-16/ARC, the size, marker and CRC checks, reading.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/firmware_file.h"
#include "settings/temp_dir.h"
#include "sim/sim_firmware_image.h"

namespace qv {
namespace {

std::vector<uint8_t> bytes_of(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(FirmwareFileTest, Crc16ArcGivesTheCheckValueAndContinuesFromARunningValue)
{
    struct Case {
        std::string data;
        uint16_t crc;
    };
    const Case cases[] = {
        {"", 0x0000},
        {"A", 0x30C0},
        {"123456789", 0xBB3D},  // the catalogued check value of CRC-16/ARC
        {std::string(4, '\xFF'), 0x9401},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> d = bytes_of(c.data);
        EXPECT_EQ(crc16_arc(d.data(), d.size()), c.crc) << c.data;
        // Feeding the CRC's two bytes, low first, after the data gives 0.
        uint16_t r = crc16_arc(d.data(), d.size());
        r = crc16_arc_update(r, static_cast<uint8_t>(c.crc & 0xFF));
        r = crc16_arc_update(r, static_cast<uint8_t>(c.crc >> 8));
        EXPECT_EQ(r, 0) << c.data;
    }
    // Continuing from a running value equals one pass.
    const std::vector<uint8_t> d = bytes_of("123456789");
    // The third argument is the starting value. Feeding the first 4 bytes, then the other 5 from
    // that result, must equal the single-pass check value 0xBB3D.
    EXPECT_EQ(crc16_arc(d.data() + 4, 5, crc16_arc(d.data(), 4)), 0xBB3D);
}

TEST(FirmwareFileTest, CheckFindsShortFilesBadMarkersAndWrongCrcs)
{
    const auto file_of = [](size_t size) {
        // The image is the requested size minus the header, so the finished file has exactly that
        // many bytes.
        std::vector<uint8_t> image(size - FIRMWARE_HEADER_SIZE);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        return make_firmware_file(image);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        FirmwareCheck check;
    };
    // An empty buffer is reported separately from a short one. 10000 bytes is the smallest size
    // that passes, and a file filling the whole buffer passes too.
    std::vector<Case> cases = {
        {"nothing", {}, FirmwareCheck::Empty},
        {"one byte", {0x5A}, FirmwareCheck::TooShort},
        {"9999 bytes, otherwise good", file_of(9999), FirmwareCheck::TooShort},
        {"10000 bytes", file_of(10000), FirmwareCheck::Good},
        {"the whole buffer", file_of(FIRMWARE_BUFFER_SIZE), FirmwareCheck::Good},
    };
    const std::vector<uint8_t> good = file_of(12345);
    const auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    cases.push_back({"good", good, FirmwareCheck::Good});
    // The marker occupies bytes 0..7, including the blank at 7. The CRC sits little-endian at
    // 14..15 and covers the image, so changing the last image byte breaks it too.
    cases.push_back({"marker lower case", changed(0, 'z'), FirmwareCheck::Corrupted});
    cases.push_back({"marker without its blank", changed(7, 0), FirmwareCheck::Corrupted});
    cases.push_back({"CRC low byte + 1", changed(14, static_cast<uint8_t>(good[14] + 1)),
                     FirmwareCheck::Corrupted});
    cases.push_back({"CRC high byte - 1", changed(15, static_cast<uint8_t>(good[15] - 1)),
                     FirmwareCheck::Corrupted});
    cases.push_back({"last image byte",
                     changed(good.size() - 1, static_cast<uint8_t>(~good.back())),
                     FirmwareCheck::Corrupted});
    cases.push_back({"bytes 8..13 are not examined", changed(10, 0x99), FirmwareCheck::Good});
    for (const Case& c : cases)
        EXPECT_EQ(check_firmware(c.bytes), c.check) << c.name;
}

TEST(FirmwareFileTest, ReadsAtMostTheBufferAndOnlyRegularFiles)
{
    test::TempDir dir;
    struct Case {
        size_t size;
        size_t read;
    };
    for (Case c : {Case{0, 0}, Case{10000, 10000}, Case{FIRMWARE_BUFFER_SIZE, FIRMWARE_BUFFER_SIZE},
                   Case{FIRMWARE_BUFFER_SIZE + 4097, FIRMWARE_BUFFER_SIZE}}) {
        std::string content(c.size, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i % 251);
        const std::string path = dir.file("f.bin");
        test::write_bytes(path, content);
        // The buffer is prefilled, so the checks show that reading replaces the contents rather
        // than appending to them.
        std::vector<uint8_t> bytes = {1, 2, 3};
        ASSERT_TRUE(read_firmware_file(path, bytes)) << c.size;
        ASSERT_EQ(bytes.size(), c.read);
        EXPECT_EQ(std::memcmp(bytes.data(), content.data(), c.read), 0);
    }

    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(read_firmware_file(dir.file("missing.bin"), bytes));
    // A failed read leaves the buffer empty, not with stale bytes.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(read_firmware_file(dir.path(), bytes)) << "a folder";
    // A FIFO with no writer would block a plain open for ever.
    const std::string fifo = dir.file("pipe.bin");
    // The FIFO has no writer, so the reader must refuse it without opening it for reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_firmware_file(fifo, bytes));
    EXPECT_FALSE(read_firmware_file("", bytes));
}

}  // namespace
}  // namespace qv
