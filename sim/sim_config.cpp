#include "sim/sim_config.h"

#include <algorithm>

#include "config/config_record.h"

namespace qv {

void sim_seed_config(SimUnit& unit)
{
    const ConfigImage image = default_config_image();
    for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b) {
        std::span<const uint8_t> bytes = image.block(b);
        std::copy(bytes.begin(), bytes.end(), unit.memory.begin() + CONFIG_BLOCKS[b].address);
    }
    unit.memory[CAN_LEVEL_EXT_LOW] = image.level_ext_low;
    unit.memory[CAN_LEVEL_EXT_HIGH] = image.level_ext_high;
}

}  // namespace qv
