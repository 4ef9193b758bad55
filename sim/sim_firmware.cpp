/*
 * Produces recognisable firmware images, reads their identity back from flash, and writes them as
 * catalogue-named files. An image is a tag, the version bytes and a variant letter, followed by
 * filler generated from a seed that mixes version and variant, so every pair gives its own
 * reproducible bytes. create_sim_firmware_folder makes a temporary folder, registers it for
 * removal at exit, and fills it through write_sim_firmware_folder, which wraps each image with
 * make_firmware_file.
 */
#include "sim/sim_firmware.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/sim_bootloader.h"
#include "sim/sim_firmware_image.h"

namespace qv {

namespace {

constexpr char TAG[] = "QVSIM-FW";
constexpr size_t TAG_SIZE = 8;
constexpr size_t MAJOR_AT = 8, MINOR_AT = 9, VARIANT_AT = 10, HEADER_END = 11;

}  // namespace

std::vector<uint8_t> sim_firmware_image(uint16_t version, char variant)
{
    std::vector<uint8_t> image(SIM_FIRMWARE_IMAGE_SIZE);
    std::memcpy(image.data(), TAG, TAG_SIZE);
    image[MAJOR_AT] = static_cast<uint8_t>(version >> 8);
    image[MINOR_AT] = static_cast<uint8_t>(version & 0xFF);
    image[VARIANT_AT] = static_cast<uint8_t>(variant);
    // The seed mixes version and variant, so each combination gets different filler; the xorshift
    // steps below advance it once per byte.
    uint32_t x = 0x9E3779B9u ^ version ^ (static_cast<uint32_t>(variant) << 16);
    for (size_t i = HEADER_END; i < image.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low byte of each state goes into the image.
        image[i] = static_cast<uint8_t>(x);
    }
    return image;
}

std::optional<SimFirmwareIdentity> sim_firmware_identity(const SimFlash& flash)
{
    for (size_t i = 0; i < TAG_SIZE; ++i)
        if (flash.read(static_cast<uint32_t>(SIM_FLASH_START + i)) != static_cast<uint8_t>(TAG[i]))
            return std::nullopt;
    SimFirmwareIdentity id;
    id.version = static_cast<uint16_t>(flash.read(SIM_FLASH_START + MAJOR_AT) << 8 |
                                       flash.read(SIM_FLASH_START + MINOR_AT));
    const uint8_t letter = flash.read(SIM_FLASH_START + VARIANT_AT);
    // Any letter other than 'A' or 'B', the blank variant included, reports 0.
    id.variant = letter == 'A' ? 1 : letter == 'B' ? 2 : 0;
    return id;
}

std::string sim_firmware_file_name(uint16_t version, char variant)
{
    // Catalogue versions are major * 100 + minor.
    const int catalogue = (version >> 8) * 100 + (version & 0xFF);
    char name[64];
    std::snprintf(name, sizeof name, "RU612_v_%04d_CAN_LEVEL_GRP_%c.bin", catalogue, variant);
    return name;
}

bool write_sim_firmware_folder(const std::string& folder, uint16_t version)
{
    // Variant A is written first; if A fails, the function returns before B is tried.
    for (char variant : {'A', 'B'}) {
        const std::vector<uint8_t> file = make_firmware_file(sim_firmware_image(version, variant));
        std::ofstream out(folder + "/" + sim_firmware_file_name(version, variant),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        // A stream that failed to open stays failed, so flush also reports an open failure, not
        // only a write failure.
        if (!out.flush())
            return false;
    }
    return true;
}

std::string create_sim_firmware_folder(uint16_t version)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the new folder's path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvelix-firmware-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return "";
    static std::vector<std::string> made;  // removed at exit
    // The exit handler is registered once, on the first folder made; later folders join the same
    // list.
    if (made.empty())
        std::atexit([] {
            for (const std::string& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    made.push_back(pattern);
    // A folder whose files could not be written stays on the list and is still removed at exit.
    if (!write_sim_firmware_folder(pattern, version))
        return "";
    return pattern + "/";
}

}  // namespace qv
