/*
 * Checks the firmware version table and the versions at which rows first appear. Every mark must
 * name a version not seen before and greater than the one before it. Each listed row must be
 * absent one version below its first version and present at that version.
 */
#include "config/firmware_versions.h"

#include <gtest/gtest.h>

#include <set>

#include "config/config_io.h"

namespace qv {
namespace {

TEST(FirmwareVersions, EachVersionIsNamedOnceInAscendingOrder)
{
    std::set<uint32_t> seen;
    uint32_t last = 0;
    for (const FirmwareVersionMark& m : FIRMWARE_VERSION_MARKS) {
        EXPECT_TRUE(seen.insert(m.version).second)
            << m.name << " repeats 0x" << std::hex << m.version;
        // last starts at 0, so a first mark of version 0 fails as well.
        EXPECT_GT(m.version, last) << m.name;
        last = m.version;
    }
    EXPECT_EQ(FW_3_80, 0x0350u);  // 3.80
    EXPECT_EQ(FW_PIN, 0x0412u);   // 4.18
}

TEST(FirmwareVersions, RowsAppearAtTheirVersions)
{
    using F = ConfigField;
    const struct {
        F field;
        uint32_t first;
    } cases[] = {
        {F::InhibitArm, 0x0350}, {F::HazardBlink, 0x0350},          {F::DTrunkCheck, 0x0350},
        {F::Prealarm3x, 0x0350}, {F::DoorsUnlockWithTrunk, 0x0355}, {F::WejDod, 0x0415},
        {F::AutorizePa, 0x0417},
    };
    for (const auto& c : cases) {
        // c.first - 1 is the version just below the first one, e.g. 0x034F for InhibitArm.
        EXPECT_FALSE(config_row_exists(c.field, c.first - 1)) << static_cast<int>(c.field);
        EXPECT_TRUE(config_row_exists(c.field, c.first)) << static_cast<int>(c.field);
    }
    EXPECT_TRUE(config_row_exists(F::OperatingMode, 0));
}

}  // namespace
}  // namespace qv
