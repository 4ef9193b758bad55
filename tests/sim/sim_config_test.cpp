/*
 * Checks that sim_seed_config writes exactly the bytes listed by sim_factory_config and leaves
 * every other address at 0xFF. It also checks that those bytes agree with the program's
 * default_config_image, block by block and at the two CAN level bytes.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/config_record.h"
#include "sim/sim_config.h"

namespace qv {
namespace {

TEST(SimConfig, SeedsTheFactoryBytesAndNothingElse)
{
    SimUnit unit;
    sim_seed_config(unit);
    std::set<size_t> seeded;
    for (const SimFactoryBytes& s : sim_factory_config())
        for (size_t i = 0; i < s.bytes.size(); ++i) {
            EXPECT_EQ(unit.memory[s.address + i], s.bytes[i]) << "address " << s.address + i;
            seeded.insert(s.address + i);
        }
    // ASSERT stops at the first stray byte, so a bad fill reports once instead of thousands of
    // times.
    for (size_t a = 0; a < SimUnit::MEMORY_SIZE; ++a)
        if (!seeded.count(a))
            ASSERT_EQ(unit.memory[a], 0xFF) << "address " << a;
}

TEST(SimConfig, TheProgramsDefaultsAreWhatANewUnitHolds)
{
    // Two independent statements of the same record: the program's built-in
    // defaults and the factory-fresh unit.
    SimUnit unit;
    sim_seed_config(unit);
    const ConfigImage image = default_config_image();
    // Each config block is compared at its own address for its own length. The two CAN level bytes
    // lie outside the blocks and are checked separately.
    for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b) {
        SCOPED_TRACE(b);
        for (size_t i = 0; i < CONFIG_BLOCKS[b].length; ++i)
            EXPECT_EQ(unit.memory[CONFIG_BLOCKS[b].address + i], image.block(b)[i])
                << "address " << CONFIG_BLOCKS[b].address + i;
    }
    EXPECT_EQ(unit.memory[CAN_LEVEL_EXT_LOW], image.level_ext_low);
    EXPECT_EQ(unit.memory[CAN_LEVEL_EXT_HIGH], image.level_ext_high);
}

}  // namespace
}  // namespace qv
