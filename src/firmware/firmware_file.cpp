/*
 * Loads a firmware file into a byte vector, capped at FIRMWARE_BUFFER_SIZE, and grades it by size,
 * model marker and CRC.
 */
#include "firmware/firmware_file.h"

#include <cstring>

#include "platform/files.h"

namespace qv {

bool read_firmware_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string data;
    const bool ok = read_regular_file(path, FIRMWARE_BUFFER_SIZE, data) == FileResult::Ok;
    bytes.assign(data.begin(), data.end());
    return ok;
}

FirmwareCheck check_firmware(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return FirmwareCheck::Empty;
    if (bytes.size() < FIRMWARE_MIN_SIZE)
        return FirmwareCheck::TooShort;
    const bool marker_ok =
        std::memcmp(bytes.data(), FIRMWARE_MODEL_MARKER, FIRMWARE_MODEL_MARKER_SIZE) == 0;
    // Feeding the stored CRC after the image, low byte first, leaves 0 exactly when it equals the
    // image's CRC-16/ARC. FIRMWARE_MIN_SIZE keeps bytes 14 and 15 in range.
    uint16_t crc = crc16_arc(firmware_image_data(bytes), firmware_image_size(bytes));
    crc = crc16_arc_update(crc, bytes[FIRMWARE_CRC_AT]);
    crc = crc16_arc_update(crc, bytes[FIRMWARE_CRC_AT + 1]);
    if (crc != 0 || !marker_ok)
        return FirmwareCheck::Corrupted;
    return FirmwareCheck::Good;
}

}  // namespace qv
