// The simulator's own firmware images: a unit flashed with one comes back
// with that image's version and CAN level group, so a firmware change by
// CAN level completes in the simulator as on a real unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "firmware/can_level_groups.h"
#include "firmware/firmware_change.h"
#include "firmware/flash_fixture.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "sim/sim_firmware.h"

namespace qv {
namespace {

TEST(SimFirmware, ImagesCarryTheirVersionAndVariant)
{
    struct Case {
        uint16_t version;
        char letter;
        uint8_t variant;
    };
    // The letter A gives variant 1, B gives variant 2, and a space gives variant 0.
    const Case cases[] = {{0x041E, 'A', 1}, {0x041E, 'B', 2}, {0x0350, ' ', 0}};
    for (const Case& c : cases) {
        SimFlash flash;
        const std::vector<uint8_t> image = sim_firmware_image(c.version, c.letter);
        ASSERT_GE(image.size() + 16, 10000u) << "long enough to be a firmware file";
        // The image is programmed byte by byte from SIM_FLASH_START, as a flash would receive it.
        for (size_t i = 0; i < image.size(); ++i)
            flash.program(static_cast<uint32_t>(SIM_FLASH_START + i), image[i]);
        const auto id = sim_firmware_identity(flash);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->version, c.version);
        EXPECT_EQ(id->variant, c.variant);
    }
    // A default SimFlash holds no image, so no identity is found.
    EXPECT_FALSE(sim_firmware_identity(SimFlash())) << "erased flash is no known image";
    EXPECT_EQ(sim_firmware_file_name(0x041E, 'B'), "RU612_v_0430_CAN_LEVEL_GRP_B.bin");
}

// This view never picks a version row and only collects the messages it is shown. It hands a given
// file straight to the fixture's flasher, which has recorded its outcome by the time
// write_configuration returns.
struct FlashingChangeView final : FirmwareChangeView {
    Flasher& flasher;
    std::vector<std::string> messages;
    explicit FlashingChangeView(Flasher& f) : flasher(f) {}
    std::optional<int> choose_version_row(const std::vector<int>&) override { return std::nullopt; }
    void show_message(const std::string& text) override { messages.push_back(text); }
    void flash_given_file(const std::string& path) override
    {
        flasher.flash_firmware(FlashGivenFile, path);
    }
};

class SimFirmwareChange : public test::FlashFixture {};

TEST_F(SimFirmwareChange, SaveOfALevelOfTheOtherGroupEndsWithMatchingFirmware)
{
    const uint16_t version = bus.unit().firmware_version();
    ASSERT_TRUE(write_sim_firmware_folder(dir.path(), version));
    // Variant 1 reads back as letter 'A', as the image test above shows.
    bus.unit().variant = 1;  // 'A'
    start_running();
    ASSERT_EQ(facts.firmware_variant, 'A');
    // Level 136 belongs to group B, which does not match the running A firmware, so saving it has
    // to trigger a firmware change.
    const int64_t level = 136;
    ASSERT_EQ(can_level_group_letter(level), 'B');

    ValueControls controls(facts.firmware_version, vehicle_table());
    ConfigIo io(link, facts, controls);
    std::vector<std::string> messages;
    io.show_message = [&](const std::string& t) { messages.push_back(t); };
    // Every question is answered yes, so the save goes on into the change.
    io.ask_question = [](const std::string&) { return true; };
    FlashingChangeView change_view(flasher);
    // The request matches the unit's version against the folder of simulator files. It returns
    // true only when the change actually starts a flash.
    io.change_firmware = [&](int64_t l) {
        FirmwareChangeRequest request;
        request.mode = CatalogueMatchUnit;
        request.can_level = l;
        request.unit_firmware = facts.firmware_version;
        request.folder = dir.path();
        return change_firmware(request, change_view) == FirmwareChangeResult::FlashStarted;
    };
    ASSERT_TRUE(io.load_configuration(LoadSilent));
    controls.type_entry(ConfigField::CanLevel, std::to_string(level));
    // The save ends in a firmware change instead of a plain write, with no message from the change
    // view and a completed programming run.
    EXPECT_EQ(io.write_configuration(), WriteResult::ChangeFirmware);
    EXPECT_TRUE(change_view.messages.empty());
    EXPECT_EQ(flasher.last_outcome, FlashOutcome::Programmed);

    // The unit comes back with the B firmware of the same version, and the
    // level now suits it: no "press Save" message after the next load.
    ASSERT_TRUE(unit_comes_back());
    // The unit runs the B image of the same version, so the saved level now suits it.
    EXPECT_EQ(facts.firmware_variant, 'B');
    EXPECT_EQ(facts.firmware_version, version);
    ValueControls again(facts.firmware_version, vehicle_table());
    ConfigIo reader(link, facts, again);
    messages.clear();
    reader.show_message = [&](const std::string& t) { messages.push_back(t); };
    ASSERT_TRUE(reader.load_configuration(LoadFromUnit));
    EXPECT_EQ(again.entry_text(ConfigField::CanLevel), std::to_string(level));
    // The only message left is the plain load notice, which shows that no mismatch was reported.
    EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_CONFIG_LOADED)});
}

}  // namespace
}  // namespace qv
