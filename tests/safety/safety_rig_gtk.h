// The program with its safety nets, started for the window tests of
// safety/: the simulated unit with a seeded configuration, its records in
// the test's own folder, the unit identified and the main window shown.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "firmware/firmware_install_gtk.h"
#include "platform/files.h"
#include "safety/safety_feature_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_firmware_image.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv::test {

using Memory = std::array<uint8_t, SimUnit::MEMORY_SIZE>;

// An installer's edits as a file gives them: options, a CAN level whose
// three writes go to 0x200, 0x210 and 0x217, and the ignore code.
inline std::string edits(int level)
{
    return "operatingmode=2\r\nhazardlightsmode=3\r\nsiren=1\r\ncanlevel=" + std::to_string(level) +
           "\r\ncanbusignorecode=200\r\n";
}

inline std::string read_all(const std::string& path)
{
    std::string out;
    EXPECT_EQ(read_regular_file(path, 1 << 20, out), FileResult::Ok) << path;
    return out;
}

inline bool shows(const std::vector<std::string>& labels, const std::string& text)
{
    return std::find(labels.begin(), labels.end(), text) != labels.end();
}

class SafetyWindowTest : public ::testing::Test, protected ProgramRig {
protected:
    test::TempDir dir;
    std::shared_ptr<SimBootloaderState> bootloader = install_sim_bootloader(bus);
    SettingsPages* pages = nullptr;
    SafetyFeature* safety = nullptr;

    void SetUp() override
    {
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        before_start();
        sim_seed_config(bus.unit());
        bus.plug_kind(SimKind::Wide);
        start_program();
        pages = app->features.find<SettingsPages>();
        safety = app->features.find<SafetyFeature>();
        ASSERT_NE(pages, nullptr);
        ASSERT_NE(safety, nullptr);
        ASSERT_TRUE(run_until(SessionRunning));
        gtk_widget_show_all(app->window.main_window);
        test::pump_events();
    }
    void TearDown() override
    {
        stop_program();
        unsetenv("XDG_DATA_HOME");
    }
    // What a test changes before the program starts.
    virtual void before_start() {}
    // The loop notices the gone unit, then finds and identifies it again.
    bool comes_back()
    {
        app->turn();
        return run_until(SessionRunning);
    }
    uint32_t serial() { return bus.unit().serial; }
    // The edits through the pages, then the Save button.
    void save(int level)
    {
        apply_config_file(parse_config_file(edits(level)), *pages, app->facts.firmware_version);
        ASSERT_TRUE(app->features.run_tool_button(TXT_SAVE));
        app->dialogs.destroy_message_window();
    }
    std::string fw_file()
    {
        std::vector<uint8_t> image(56 * 200);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::string path = dir.file("fw.bin");
        const std::vector<uint8_t> file = make_firmware_file(image);
        EXPECT_EQ(write_whole_file(path, std::string(file.begin(), file.end())), FileResult::Ok);
        return path;
    }
    // A flash from the Tools menu's path; OK closes its closing message.
    void flash()
    {
        app->dialogs.destroy_message_window();
        test::click_later("OK");
        app->features.find<FirmwareFeature>()->flash(FlashGivenFile, fw_file());
    }
    // The new firmware starts from its defaults.
    void new_firmware_defaults()
    {
        bus.unit().memory.fill(0xFF);
        sim_seed_config(bus.unit());
    }
};

}  // namespace qv::test
