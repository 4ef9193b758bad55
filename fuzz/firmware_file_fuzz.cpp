// The firmware file checks, the catalogue's file-name reading and the text
// formatter on arbitrary bytes: no crash, no overrun, and the checks agree
// with their definitions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "firmware/firmware_catalogue.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    const std::vector<uint8_t> bytes(data, data + size);

    // The file checks: a file called good has the size, the marker and a
    // CRC that matches the image.
    if (check_firmware(bytes) == FirmwareCheck::Good) {
        if (bytes.size() < FIRMWARE_MIN_SIZE)
            std::abort();
        const uint16_t stored = static_cast<uint16_t>(bytes[14] | bytes[15] << 8);
        if (crc16_arc(firmware_image_data(bytes), firmware_image_size(bytes)) != stored)
            std::abort();
        if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) != "ZA510R3 ")
            std::abort();
    }

    // The same bytes as a file name.
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::optional<int> version = firmware_name_version(name);
    if (version && (*version < 0 || *version > CATALOGUE_MAX_VERSION))
        std::abort();
    FirmwareCatalogue catalogue;
    catalogue.add_name(name);
    if (catalogue.versions().size() != (version ? 1u : 0u))
        std::abort();
    if (version) {
        const std::optional<std::string> picked = pick_firmware_file({name}, *version, 'B');
        if (picked && *picked != name)
            std::abort();
    }

    // As a translated text with its arguments.
    const std::string text = format_text(name, {"RU612", 105});
    if (text.size() > name.size() * 20 + 64)
        std::abort();

    // As a bootloader answer.
    BlAnswer answer{};
    for (size_t i = 0; i < answer.size() && i < size; ++i)
        answer[i] = data[i];
    const BlQueryInfo q = bl_parse_query(answer);
    if (q.version_minor() > 0xFF)
        std::abort();
    return 0;
}
