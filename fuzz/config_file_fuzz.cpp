// The configuration file on any bytes: parse, apply over controls without
// widgets, and save again. The saved text always has the 24 lines of the
// key table, each short enough to be read back, and saving what was read
// from a saved file gives the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/vehicle_table.h"

namespace {

// Firmware versions at which rows or option lists change.
constexpr uint32_t FIRMWARES[] = {0x0300, 0x0344, 0x0350, 0x0355, 0x040B, 0x0415, 0x0417, 0x041E};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t fw = size > 0 ? FIRMWARES[data[0] % std::size(FIRMWARES)] : 0x041E;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    qv::ValueControls controls(fw, qv::vehicle_table());
    qv::apply_config_file(qv::parse_config_file(bytes), controls, fw);
    const std::string saved = qv::config_file_text(controls);

    const auto lines = qv::parse_config_file(saved);
    check(lines.size() == qv::CONFIG_FILE_KEY_COUNT);
    size_t start = 0, count = 0;
    while (start < saved.size()) {
        const size_t end = saved.find("\r\n", start);
        check(end != std::string::npos);
        check(end - start <= qv::CONFIG_LINE_MAX);
        start = end + 2;
        ++count;
    }
    check(count == qv::CONFIG_FILE_KEY_COUNT);
    for (size_t i = 0; i < lines.size(); ++i)
        check(lines[i].key == qv::config_key_table[i].key);

    qv::ValueControls again(fw, qv::vehicle_table());
    check(qv::apply_config_file(lines, again, fw) == qv::CONFIG_FILE_KEY_COUNT);
    check(qv::config_file_text(again) == saved);
    return 0;
}
