#include <gtest/gtest.h>

#include <set>

#include "config/config_record.h"
#include "sim/sim_config.h"

namespace qv {
namespace {

TEST(SimConfig, SeedsTheDefaultBlocksAndNothingElse)
{
    SimUnit unit;
    sim_seed_config(unit);
    const ConfigImage image = default_config_image();
    std::set<size_t> configuration;
    for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b)
        for (size_t i = 0; i < CONFIG_BLOCKS[b].length; ++i)
            configuration.insert(CONFIG_BLOCKS[b].address + i);
    configuration.insert(CAN_LEVEL_EXT_HIGH);
    // The level extension's low byte lies inside the 0x20C block.
    EXPECT_EQ(unit.memory[CAN_LEVEL_EXT_LOW], image.level_ext_low);
    EXPECT_EQ(unit.memory[CAN_LEVEL_EXT_HIGH], image.level_ext_high);
    for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b)
        for (size_t i = 0; i < CONFIG_BLOCKS[b].length; ++i)
            if (CONFIG_BLOCKS[b].address + i != CAN_LEVEL_EXT_LOW)
                EXPECT_EQ(unit.memory[CONFIG_BLOCKS[b].address + i], image.block(b)[i]);
    for (size_t a = 0; a < SimUnit::MEMORY_SIZE; ++a)
        if (!configuration.count(a))
            ASSERT_EQ(unit.memory[a], 0xFF) << "address " << a;
}

}  // namespace
}  // namespace qv
