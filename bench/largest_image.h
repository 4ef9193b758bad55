// The largest firmware file the bootloader takes, for the benches that
// flash through the programs: the application area filled from a fixed
// random sequence, the erased tail from the start of the valid mark on.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "firmware/firmware_file.h"
#include "firmware/flasher.h"
#include "sim/sim_firmware_image.h"

namespace qv::bench {

constexpr size_t LARGEST_IMAGE_SIZE = FLASH_LAST_ADDRESS - BL_FLASH_START;  // 499,711

// The image the file carries.
inline std::vector<uint8_t> largest_image()
{
    std::mt19937 rng(612);
    std::vector<uint8_t> image(LARGEST_IMAGE_SIZE);
    for (uint8_t& b : image)
        b = static_cast<uint8_t>(rng());
    for (size_t i = APP_VALID_ADDRESS - BL_FLASH_START; i < LARGEST_IMAGE_SIZE; ++i)
        image[i] = 0xFF;
    return image;
}

// Writes the file; false (after perror) when it could not be written whole.
inline bool write_largest_firmware_file(const std::string& path)
{
    const std::vector<uint8_t> bytes = make_firmware_file(largest_image());
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool whole = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        return false;
    if (!whole)
        std::perror(path.c_str());
    return whole;
}

}  // namespace qv::bench
