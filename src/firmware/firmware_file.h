// The unit's firmware file ("*.bin"), read whole into one buffer.
//
// File layout:
//   offset 0, 8 bytes:  model marker "ZA510R3 " (seven characters and a blank)
//   offset 8, 6 bytes:  not examined
//   offset 14, 2 bytes: CRC-16/ARC of the image, low byte first
//   offset 16 ...:      the image, programmed from the bootloader's
//                       program-flash start upward
// The marker stands for the hardware id 5, the model name "RU612" and the
// application-valid marker written at the end of program flash.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crc.h"

namespace qv {

// At most this much of a file is read; a longer file is cut there.
constexpr size_t FIRMWARE_BUFFER_SIZE = 525312;  // 0x80400
// A file must have more than 9,999 bytes.
constexpr size_t FIRMWARE_MIN_SIZE = 10000;
constexpr size_t FIRMWARE_HEADER_SIZE = 16;
constexpr size_t FIRMWARE_CRC_AT = 14;
constexpr char FIRMWARE_MODEL_MARKER[] = "ZA510R3 ";  // 8 characters, no NUL in the file
constexpr size_t FIRMWARE_MODEL_MARKER_SIZE = 8;
constexpr char FIRMWARE_MODEL_NAME[] = "RU612";
constexpr uint32_t FIRMWARE_HARDWARE_ID = 5;
// Written into the last 8 bytes of program flash once the image is in: the
// bootloader starts the application only when it finds these bytes there.
constexpr uint32_t APP_VALID_ADDRESS = 0x1D07FFF8;
constexpr std::array<uint8_t, 8> APP_VALID_MARKER = {0xEF, 0xE0, 0xF2, 0x68,
                                                     0xEC, 0xBF, 0x6C, 0x48};

// Reads at most FIRMWARE_BUFFER_SIZE bytes of the file into `bytes`.
// Returns false when the file cannot be opened (missing, not a regular
// file, no permission) or reading it fails; `bytes` is then empty.
bool read_firmware_file(const std::string& path, std::vector<uint8_t>& bytes);

enum class FirmwareCheck {
    Good,
    Empty,      // nothing read
    TooShort,   // 1 to 9,999 bytes
    Corrupted,  // wrong marker or CRC
};

// The checks, in order: size, then marker and CRC (the image and then the
// two stored CRC bytes fed through the update must give 0).
FirmwareCheck check_firmware(const std::vector<uint8_t>& bytes);

// The image: the file's bytes after the 16-byte header.
inline const uint8_t* firmware_image_data(const std::vector<uint8_t>& bytes)
{
    return bytes.data() + FIRMWARE_HEADER_SIZE;
}
inline size_t firmware_image_size(const std::vector<uint8_t>& bytes)
{
    return bytes.size() > FIRMWARE_HEADER_SIZE ? bytes.size() - FIRMWARE_HEADER_SIZE : 0;
}

}  // namespace qv
