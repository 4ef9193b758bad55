// The unit's configuration beside a file or the defaults, row by row,
// headless against the simulated unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_record.h"
#include "i18n/ui_text.h"
#include "link/link.h"
#include "safety/config_compare.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"

namespace qv {
namespace {

using F = ConfigField;

// Runs headless, with a simulated bus and a link on a virtual clock. The unit facts are filled in
// by hand in start() rather than read from the unit.
class ConfigCompareTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;

    void SetUp() override { set_language(0); }

    // The firmware version is set before the programmer is plugged, so the link sees that version.
    // facts is given the same value, because the comparisons are built from it.
    void start(uint16_t firmware)
    {
        bus.unit().set_firmware_version(firmware);
        bus.plug_programmer();
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        facts.device_type = 612;
        facts.firmware_version = firmware;
    }
    // Reads the unit through the link into a new side for the current firmware. A failed read is
    // reported, but the side is still returned.
    std::unique_ptr<ValueControls> unit_side()
    {
        auto side = new_config_side(facts.firmware_version);
        EXPECT_TRUE(read_unit_side(link, facts, *side));
        return side;
    }
    // Writes each block of image straight into the simulated memory at that block's address,
    // bypassing the link. The next unit_side read then sees the image.
    void put_image(const ConfigImage& image)
    {
        for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b) {
            const auto bytes = image.block(b);
            std::copy(bytes.begin(), bytes.end(),
                      bus.unit().memory.begin() + CONFIG_BLOCKS[b].address);
        }
    }
};

// The numbers of the rows marked as differing; a set, so the tests compare them regardless of
// order.
std::set<int> differing(const Comparison& c)
{
    std::set<int> out;
    for (const CompareRow& r : c.rows)
        if (r.differs)
            out.insert(r.number);
    return out;
}

// The first row whose caption matches exactly, or nullptr. The captions depend on language 0,
// which SetUp selects.
const CompareRow* row_of(const Comparison& c, const std::string& caption)
{
    for (const CompareRow& r : c.rows)
        if (r.caption == caption)
            return &r;
    return nullptr;
}

struct FileCase {
    const char* name;
    uint16_t firmware;
    std::string file;         // lines applied on top of the unit's own file
    std::set<int> differing;  // row numbers
    int absent_rows;          // rows the firmware does not have
};

// Each case builds a File side from the unit's own file plus the case's lines, then checks which
// row numbers differ, the difference count and how many rows are absent. "numbers by their value"
// expects no difference, so leading zeros in a number do not count.
TEST_F(ConfigCompareTest, FileSideDiffersExactlyInTheRowsTheFileChanges)
{
    const FileCase cases[] = {
        {"identical", 0x041E, "", {}, 0},
        {"one option", 0x041E, "siren=1\r\n", {15}, 0},
        {"a radio pair", 0x041E, "autorizepa=1\r\n", {24}, 0},
        {"the ignore code", 0x041E, "canbusignorecode=77\r\n", {17}, 0},
        {"numbers by their value", 0x041E, "canbusignorecode=000\r\ncanlevel=03\r\n", {}, 0},
        // Another level chooses another vehicle as well.
        {"the CAN level", 0x041E, "canlevel=29\r\n", {2, 3}, 0},
        {"the supply voltage",
         0x041E,
         "smspowersupplystatus=2\r\nbatteryvoltdropthreshold=2;13.5\r\n",
         {16},
         0},
        {"old firmware: a row it does not have", 0x0300, "inhibitarm=2\r\nwej_dod=3\r\n", {}, 7},
        {"old firmware: one it has", 0x0300, "canbusignorecode=5\r\nwej_dod=3\r\n", {12}, 7},
        {"3.80: the white-red row", 0x0350, "wej_dod=3\r\nrearming=4\r\n", {10}, 3},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim_seed_config(bus.unit());
        start(c.firmware);
        // Two separate reads: one side is compared, and the other produces the saved-file text, so
        // building the file cannot touch the compared side.
        auto unit = unit_side();
        // The file as "Save configuration to file" would write it for this
        // unit, with the case's lines after it.
        auto saved = unit_side();
        const std::string file = config_file_text(*saved) + c.file;
        auto other = new_config_side(c.firmware);
        // A positive result means at least one line was applied.
        EXPECT_GT(load_file_side(*unit, file, c.firmware, *other), 0);

        const Comparison cmp = compare_sides(*unit, *other, c.firmware);
        EXPECT_EQ(differing(cmp), c.differing);
        EXPECT_EQ(cmp.differences, static_cast<int>(c.differing.size()));
        EXPECT_EQ(std::count_if(cmp.rows.begin(), cmp.rows.end(),
                                [](const CompareRow& r) { return r.absent; }),
                  c.absent_rows);
        // A row the firmware does not have is never counted as a difference, whatever the file
        // says.
        for (const CompareRow& r : cmp.rows) {
            if (r.absent) {
                EXPECT_FALSE(r.differs) << r.caption;
            }
        }
        // Unplugging and closing the link lets the next case open a fresh link for its own
        // firmware.
        bus.unplug();
        link.close_link();
    }
}

TEST_F(ConfigCompareTest, RowsShowTheOptionTextsOfBothSides)
{
    sim_seed_config(bus.unit());
    start(0x041E);
    auto unit = unit_side();
    auto other = new_config_side(0x041E);
    ASSERT_GT(load_file_side(*unit, "siren=2\r\noperatingmode=6\r\ncanlevel=0\r\n", 0x041E, *other),
              0);
    const Comparison c = compare_sides(*unit, *other, 0x041E);
    // Every row but the AUX summary, numbered as the pages number them.
    ASSERT_EQ(c.rows.size(), 23u);
    EXPECT_EQ(c.rows.front().number, 1);
    EXPECT_EQ(c.rows.back().number, 24);

    const CompareRow* siren = row_of(c, "Wired siren type:");
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(siren->number, 15);
    EXPECT_EQ(siren->other_text, "digital siren VX-9 (type C)");
    EXPECT_NE(siren->unit_text, siren->other_text);
    const CompareRow* mode = row_of(c, "Operating mode:");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->other_text, "PULSE(-) ALARM - analogue alarm with audible and visible signals");
    const CompareRow* level = row_of(c, "CAN-bus level selection:");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->other_text, "0");
    const CompareRow* vehicle = row_of(c, "Vehicle type:");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->other_text, "") << "level 0 selects no vehicle";
    EXPECT_TRUE(vehicle->differs);
    // Four differences: siren, operating mode, CAN level, and the vehicle that level 0 leaves
    // empty.
    EXPECT_EQ(c.differences, 4);
}

TEST_F(ConfigCompareTest, DefaultsSideIsWhatDefaultSettingsGives)
{
    ConfigImage image = default_config_image();
    image.block(BlockMain)[0] = 5;     // operating mode
    image.block(BlockFurther)[6] = 1;  // siren
    start(0x041E);
    // start() comes first so the image overwrites whatever the unit held, and the read that
    // follows sees it.
    put_image(image);
    auto unit = unit_side();
    auto defaults = new_config_side(0x041E);
    load_defaults_side(link, facts, *defaults);
    const Comparison c = compare_sides(*unit, *defaults, 0x041E);
    EXPECT_EQ(differing(c), (std::set<int>{1, 15}));
    EXPECT_EQ(c.differences, 2);
    const CompareRow* mode = row_of(c, "Operating mode:");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->other_text, "FULL ALARM - complete CAN alarm with audible and visible signals");

    // The unit holding the defaults: nothing differs.
    put_image(default_config_image());
    auto same = unit_side();
    EXPECT_EQ(compare_sides(*same, *defaults, 0x041E).differences, 0);
}

TEST_F(ConfigCompareTest, FileWithoutAUsableLineAppliesNothing)
{
    sim_seed_config(bus.unit());
    start(0x041E);
    auto unit = unit_side();
    for (const std::string& bytes :
         {std::string(), std::string("root:x:0:0:root:/root:/bin/bash\n"),
          std::string("siren=9\ncanlevel=\xFF"
                      "42\n")}) {
        auto other = new_config_side(0x041E);
        // Zero lines are applied, and the side is left equal to the unit's configuration.
        EXPECT_EQ(load_file_side(*unit, bytes, 0x041E, *other), 0) << bytes;
        // What the side holds is the unit's own configuration.
        EXPECT_EQ(compare_sides(*unit, *other, 0x041E).differences, 0);
    }
}

TEST_F(ConfigCompareTest, UnitLoadedValuesSurviveTheFileSide)
{
    // inhibitarm above 3 shows option 0 but keeps its byte as the loaded value.
    sim_seed_config(bus.unit());
    // Set before start(), so the first read sees the out-of-range byte.
    bus.unit().memory[0x213] = 7;
    start(0x041E);
    auto unit = unit_side();
    ASSERT_EQ(unit->loaded(F::InhibitArm), 7);
    auto other = new_config_side(0x041E);
    load_file_side(*unit, "siren=1\r\n", 0x041E, *other);
    // Building the File side leaves the unit side's loaded value unchanged.
    EXPECT_EQ(unit->loaded(F::InhibitArm), 7);
}

TEST_F(ConfigCompareTest, AFailedReadIsReported)
{
    sim_seed_config(bus.unit());
    start(0x041E);
    // The unplug comes after the link opened, so the read fails on a dead link and read_unit_side
    // returns false.
    bus.unplug();
    auto side = new_config_side(0x041E);
    EXPECT_FALSE(read_unit_side(link, facts, *side));
}

}  // namespace
}  // namespace qv
