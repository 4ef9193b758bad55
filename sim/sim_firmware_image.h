// A unit firmware file ("*.bin") as the manufacturer ships it, built
// around an image:
//   offset 0, 8 bytes:  the model marker "ZA510R3 "
//   offset 8, 6 bytes:  zeros
//   offset 14, 2 bytes: CRC-16/ARC of the image, low byte first
//   offset 16 ...:      the image
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

std::vector<uint8_t> make_firmware_file(const std::vector<uint8_t>& image);

}  // namespace qv
