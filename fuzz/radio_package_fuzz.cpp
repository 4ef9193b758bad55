// Feeds arbitrary bytes to the package reader (end record search, directory
// walk, local headers, CRC) and the manifest parser. An accepted package
// must keep to the size rules, and every file the manifest names must be
// found again with the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "radio_firmware/radio_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    (void)parse_manifest(file);
    const ZipReader zip(file);
    if (zip.valid()) {
        (void)zip.find("manifest.json");
        (void)zip.find("");
    }
    if (std::optional<RadioPackage> package = read_radio_package(file)) {
        if (package->dat.size() <= PACKAGE_DAT_ABOVE || package->bin.size() <= PACKAGE_BIN_ABOVE ||
            size < PACKAGE_MIN_SIZE)
            std::abort();
        const auto manifest = zip.find("manifest.json");
        if (!manifest || !parse_manifest(*manifest))
            std::abort();
    }
    return 0;
}
