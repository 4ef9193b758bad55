// The vehicle table parser, its checker and the model list on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/vehicle_selection.h"
#include "config/vehicle_table.h"

// Runs only the parser on any text; a selector is built only when at least one make is parsed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qv::VehicleParseResult parsed = qv::parse_vehicle_table(text);
    (void)qv::check_vehicle_table(parsed.table);
    // This guarantees that indexes 0 and makes.size() - 1, passed below, name an existing make.
    if (parsed.table.makes.empty())
        return 0;

    // data[0] * 16 spans 0 to 4080 and data[1] % 7 spans 0 to 6.
    qv::VehicleSelector selector(parsed.table, size > 0 ? data[0] * 16u : 0u,
                                 size > 1 ? data[1] % 7 : 0, "year");
    selector.make_changed(0);
    (void)selector.selected_vehicle_id();
    // Bytes 2 and 3 form the level with byte 2 high, so 0x01, 0x02 gives 258; shorter inputs use
    // 3.
    const int64_t level = size > 3 ? (data[2] << 8 | data[3]) : 3;
    selector.select_vehicle(level, size > 5 ? static_cast<uint16_t>(data[4] << 8 | data[5]) : 0,
                            true);
    // Passes at most the first eight input bytes as the level text.
    selector.level_field_changed(text.substr(0, 8));
    selector.make_changed(static_cast<int>(parsed.table.makes.size()) - 1);
    return 0;
}
