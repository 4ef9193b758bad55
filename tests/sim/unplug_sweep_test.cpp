// The programmer pulled out after every report N of a load, a save and a
// flash, on the virtual clock: no operation that did not complete reports
// success, no block of the unit is left half-written, and after a failed
// flash a second one leaves exactly the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "firmware/flash_fixture.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/link.h"
#include "sim/sim_bus.h"

namespace qv {
namespace {

using F = ConfigField;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t FIRMWARE = 0x041E;

// What a save changes: each block, and the two extension bytes, must hold
// either all their old bytes or all their new ones. Block 0x20C spans the
// extension byte 0x210, which is written on its own after it.
struct Region {
    uint16_t address;
    size_t length;
};
constexpr uint16_t LEVEL_EXT_LOW = 0x210;
bool region_equal(const Region& r, const Bytes& a, const Bytes& b)
{
    for (size_t i = r.address; i < r.address + r.length; ++i)
        if (a[i] != b[i] && !(r.length > 1 && i == LEVEL_EXT_LOW))
            return false;
    return true;
}
constexpr Region SAVED_REGIONS[] = {{0x200, 9}, {0x20C, 11}, {0x210, 1}, {0x217, 1},
                                    {0x21C, 4}, {0x2C6, 5},  {0x3DE, 3}};

// One unit on its own bus with the configuration flows over headless
// controls; unplugged after `unplug_after` reports when given.
struct ConfigRig {
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;
    ValueControls controls{FIRMWARE, vehicle_table()};
    ConfigIo io{link, facts, controls};
    std::vector<std::string> messages;

    ConfigRig()
    {
        // Every byte differs from its neighbours, so a stray write shows.
        for (size_t i = 0; i < SimUnit::MEMORY_SIZE; ++i)
            bus.unit().memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);
        bus.unit().set_firmware_version(FIRMWARE);
        bus.plug_programmer();
        facts.device_type = 612;
        facts.firmware_version = FIRMWARE;
        io.show_message = [this](const std::string& t) { messages.push_back(t); };
    }
    bool open() { return link.open_programmer() == OpenResult::Programmer; }
    bool shown(TextId text_id) const
    {
        return std::find(messages.begin(), messages.end(), ui_text(text_id)) != messages.end();
    }
    // The user's changes, each different from what the unit holds.
    void edit()
    {
        controls.choose(F::OperatingMode, 2);
        controls.choose(F::Siren, 1);
        controls.choose(F::SmsPowerSupplyStatus, 2);
        controls.choose(F::SupplyVoltage, SUPPLY_OTHER);
        controls.type_voltage("12,5");
        controls.choose(F::AutorizePa, 1);
        controls.type_entry(F::CanLevel, "300");
        controls.type_entry(F::CanBusIgnoreCode, "17");
    }
    Bytes memory()
    {
        const auto& m = bus.unit().memory;
        return Bytes(m.begin(), m.end());
    }
    int config_applies()
    {
        return static_cast<int>(
            std::count_if(bus.unit().received.begin(), bus.unit().received.end(),
                          [](const SimFrame& f) { return f.command == cmd::CONFIG_APPLY; }));
    }
};

// The controls' state that a load sets.
struct ControlState {
    std::vector<int> positions;
    std::vector<int64_t> loaded;
    std::string level, ignore, voltage;
    uint16_t vehicle;
    bool operator==(const ControlState&) const = default;
};
ControlState state_of(ValueControls& c)
{
    ControlState s;
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        s.positions.push_back(c.position(static_cast<F>(i)));
        s.loaded.push_back(c.loaded(static_cast<F>(i)));
    }
    s.level = c.entry_text(F::CanLevel);
    s.ignore = c.entry_text(F::CanBusIgnoreCode);
    s.voltage = c.voltage_text();
    s.vehicle = c.selected_vehicle_id();
    return s;
}

TEST(UnplugSweep, LoadReportsSuccessOnlyWhenEveryBlockWasRead)
{
    ConfigRig full;
    ASSERT_TRUE(full.open());
    const uint64_t start = full.bus.reports_written + full.bus.reports_read;
    ASSERT_TRUE(full.io.load_configuration(LoadFromUnit));
    ASSERT_TRUE(full.shown(TXT_CONFIG_LOADED));
    const uint64_t reports = full.bus.reports_written + full.bus.reports_read - start;
    ASSERT_GT(reports, 10u);
    const ControlState complete = state_of(full.controls);

    int failures = 0;
    for (uint64_t n = 1; n <= reports; ++n) {
        SCOPED_TRACE("unplugged after report " + std::to_string(n));
        ConfigRig rig;
        ASSERT_TRUE(rig.open());
        rig.bus.unplug_after_reports(n);
        const bool ok = rig.io.load_configuration(LoadFromUnit);
        if (rig.shown(TXT_CONFIG_LOADED) || ok) {
            EXPECT_TRUE(ok && rig.shown(TXT_CONFIG_LOADED));
            EXPECT_EQ(state_of(rig.controls), complete) << "success after an incomplete load";
        } else {
            ++failures;
            EXPECT_TRUE(rig.shown(TXT_CONFIG_LOAD_ERROR)) << "a failed load says so";
        }
    }
    EXPECT_GT(failures, 0) << "the sweep never cut a load short";
}

TEST(UnplugSweep, SaveReportsSuccessOnlyWhenTheUnitHasEverythingAndNoBlockIsHalfWritten)
{
    ConfigRig full;
    ASSERT_TRUE(full.open());
    ASSERT_TRUE(full.io.load_configuration(LoadSilent));
    const Bytes before = full.memory();
    full.edit();
    const uint64_t start = full.bus.reports_written + full.bus.reports_read;
    ASSERT_EQ(full.io.write_configuration(), WriteResult::Saved);
    const uint64_t reports = full.bus.reports_written + full.bus.reports_read - start;
    const Bytes after = full.memory();
    for (const Region& r : SAVED_REGIONS)
        ASSERT_FALSE(region_equal(r, before, after))
            << "the edit changes block " << std::hex << r.address;

    int failures = 0;
    for (uint64_t n = 1; n <= reports; ++n) {
        SCOPED_TRACE("unplugged after report " + std::to_string(n));
        ConfigRig rig;
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.io.load_configuration(LoadSilent));
        rig.edit();
        rig.messages.clear();
        rig.bus.unplug_after_reports(n);
        const WriteResult result = rig.io.write_configuration();
        const Bytes now = rig.memory();
        for (const Region& r : SAVED_REGIONS)
            EXPECT_TRUE(region_equal(r, now, before) || region_equal(r, now, after) ||
                        // block 0x20C puts 0 there before the byte itself is written
                        (r.address == LEVEL_EXT_LOW && now[LEVEL_EXT_LOW] == 0))
                << "block " << std::hex << r.address << " half-written";
        if (rig.shown(TXT_CONFIG_SAVED) || result == WriteResult::Saved) {
            EXPECT_EQ(result, WriteResult::Saved);
            EXPECT_EQ(now, after) << "success for an incomplete save";
            EXPECT_EQ(rig.config_applies(), 1) << "success without telling the unit";
        } else {
            ++failures;
            EXPECT_EQ(result, WriteResult::WriteError);
            EXPECT_EQ(rig.messages, std::vector<std::string>{ui_text(TXT_WRITE_ERROR)});
            EXPECT_TRUE(rig.controls.save_marked()) << "the change still waits for a Save";
        }
    }
    EXPECT_GT(failures, 0) << "the sweep never cut a save short";
}

class FlashSweep : public test::FlashFixture {};

TEST_F(FlashSweep, FlashReportsSuccessOnlyForTheWholeImageAndASecondFlashCompletes)
{
    const Bytes image = test::make_image(56 * 200, 5);
    const std::string path = write_image_file("sweep.bin", image);

    // One whole run from the running unit, to count its reports.
    start_running();
    const uint64_t start = bus.reports_written + bus.reports_read;
    ASSERT_EQ(flasher.flash_firmware(FlashGivenFile, path), FlashResult::Finished);
    ASSERT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
    const uint64_t reports = bus.reports_written + bus.reports_read - start;
    ASSERT_TRUE(unit_comes_back());

    // Every report around the restart, the query and the erase, then a
    // spread over the blocks, and every report of the marker and reset.
    std::vector<uint64_t> cuts;
    for (uint64_t n = 1; n <= reports; ++n)
        if (n <= 40 || n + 12 > reports || n % 7 == 0)
            cuts.push_back(n);

    int failures = 0;
    for (uint64_t n : cuts) {
        SCOPED_TRACE("unplugged after report " + std::to_string(n));
        // A factory-fresh unit, identified by the program.
        *bootloader = SimBootloaderState();
        install_sim_bootloader(bus, bootloader);
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching));
        view = {};
        start_running();
        bus.unplug_after_reports(n);

        EXPECT_EQ(flasher.flash_firmware(FlashGivenFile, path), FlashResult::Finished);
        EXPECT_FALSE(link.is_open());
        const bool told_success = std::find(view.messages.begin(), view.messages.end(),
                                            ui_text(TXT_PROGRAMMED_OK)) != view.messages.end();
        if (told_success) {
            EXPECT_TRUE(flash_holds(image)) << "success for an incomplete flash";
            continue;
        }
        ++failures;
        EXPECT_EQ(view.messages.size(), 1u) << "a failed flash says what stopped it";

        // The user plugs the unit in again and flashes once more: from its
        // bootloader when the flash was erased, else from the running unit.
        bus.unplug_after_reports(std::nullopt);
        if (!bus.device())
            bus.replug();
        view = {};
        if (bus.programmer()) {
            ASSERT_TRUE(unit_comes_back());
            EXPECT_EQ(flasher.flash_firmware(FlashGivenFile, path), FlashResult::Finished);
        } else {
            EXPECT_EQ(flash_in_bootloader(path), FlashResult::Finished);
        }
        EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);
        EXPECT_TRUE(flash_holds(image));
        ASSERT_TRUE(unit_comes_back()) << "the unit runs the new firmware";
    }
    EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace qv
