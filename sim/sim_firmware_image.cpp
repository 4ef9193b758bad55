/*
 * Wraps an image in the file header: the model marker, zero padding, the image's CRC in bytes
 * 14-15, then the image itself.
 */
#include "sim/sim_firmware_image.h"

#include <algorithm>
#include <string_view>

#include "sim/sim_checksums.h"

namespace qv {

namespace {

constexpr std::string_view MODEL_MARKER = "ZA510R3 ";
constexpr size_t CRC_AT = 14;
constexpr size_t IMAGE_AT = 16;

}  // namespace

std::vector<uint8_t> make_firmware_file(const std::vector<uint8_t>& image)
{
    // The header starts as 16 zero bytes; the 8-byte marker overwrites the start, so bytes 8-13
    // stay zero.
    std::vector<uint8_t> file(IMAGE_AT, 0);
    std::copy(MODEL_MARKER.begin(), MODEL_MARKER.end(), file.begin());
    const uint16_t crc = sim_crc16_arc(image.data(), image.size());
    file[CRC_AT] = static_cast<uint8_t>(crc & 0xFF);
    file[CRC_AT + 1] = static_cast<uint8_t>(crc >> 8);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace qv
