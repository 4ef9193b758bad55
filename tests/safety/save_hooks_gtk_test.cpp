// The configuration feature's Save runs every save hook around its own
// write, whichever of config and safety registers first: the unit takes the
// bytes, safety's journal and history line are there, and a save that
// hands over to a firmware change ends for its hooks before the change
// starts. Safety's offers come after config's silent load, in either order. The two features are
// registered a second time, in both orders, over the services of the running program; the firmware
// feature and the AUX summary are stand-ins that record what config asks of them.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/aux_summary.h"
#include "config/config_feature_gtk.h"
#include "config/config_file.h"
#include "config/config_save.h"
#include "config/settings_pages_gtk.h"
#include "firmware/firmware_changes.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "safety/config_safety.h"
#include "safety/safety_feature_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

using Memory = std::array<uint8_t, SimUnit::MEMORY_SIZE>;

std::string edits(int level)
{
    return "operatingmode=2\r\nhazardlightsmode=3\r\nsiren=1\r\ncanlevel=" + std::to_string(level) +
           "\r\ncanbusignorecode=200\r\n";
}

class RecordingFirmware final : public FirmwareChanges {
public:
    bool change_firmware_for_level(int64_t level) override
    {
        levels.push_back(level);
        if (on_change)
            on_change();
        return false;
    }
    std::string firmware_folder() const override { return "/nonexistent"; }
    void set_firmware_folder(std::string) override {}

    std::vector<int64_t> levels;
    std::function<void()> on_change;
};

class FixedAuxSummary final : public AuxSummarySource {
public:
    AuxSummary read_aux_summary() override
    {
        ++reads;
        return AuxSummary{3};
    }
    int reads = 0;
};

// Notes the unit's memory as each step of the save sees it.
class RecordingHook final : public ConfigSaveHook {
public:
    explicit RecordingHook(const SimUnit& unit) : unit_(unit) {}
    void before_save(ConfigControls&) override
    {
        steps.push_back("before");
        before = unit_.memory;
    }
    void after_save(WriteResult result) override
    {
        steps.push_back("after");
        after = unit_.memory;
        results.push_back(result);
    }

    std::vector<std::string> steps;
    std::vector<WriteResult> results;
    Memory before{}, after{};

private:
    const SimUnit& unit_;
};

class SaveHooksTest : public ::testing::Test, protected test::ProgramRig {
protected:
    test::TempDir dir;

    void SetUp() override
    {
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        // Firmware 4.30 A: CAN level 136 needs other firmware.
        bus.unit().set_firmware_version(0x041E);
        bus.unit().variant = 1;
        sim_seed_config(bus.unit());
        bus.plug_kind(SimKind::Wide);
        ASSERT_TRUE(start_running());
    }
    void TearDown() override
    {
        stop_program();
        unsetenv("XDG_DATA_HOME");
    }
    uint32_t serial() { return bus.unit().serial; }
};

// Config and safety once more, in the order asked, with the stand-ins.
struct SecondSet {
    SecondSet(Application& app, const SimUnit& unit, bool config_first) : hook(unit)
    {
        Services& s = app.services;
        if (config_first) {
            register_settings_pages(s, r);
            register_safety(s, r);
        } else {
            register_safety(s, r);
            register_settings_pages(s, r);
        }
        r.interfaces.provide<FirmwareChanges>("test", firmware);
        r.interfaces.provide<AuxSummarySource>("test", aux);
        r.interfaces.provide<ConfigSaveHook>("test", hook);
        problems = r.interfaces.resolve();
        pages = r.find<SettingsPages>();
        safety = r.find<SafetyFeature>();
    }

    RecordingFirmware firmware;
    FixedAuxSummary aux;
    RecordingHook hook;
    FeatureRegistry r;
    std::vector<std::string> problems;
    SettingsPages* pages = nullptr;
    SafetyFeature* safety = nullptr;
};

TEST_F(SaveHooksTest, SaveRunsConfigsWriteAndEveryHookInEitherOrderOfRegistration)
{
    for (const bool config_first : {true, false}) {
        SCOPED_TRACE(config_first ? "config registers first" : "safety registers first");
        SecondSet set(*app, bus.unit(), config_first);
        ASSERT_TRUE(set.problems.empty()) << ::testing::PrintToString(set.problems);
        ASSERT_TRUE(set.pages && set.safety);
        set.r.unit_accepted();
        set.r.unit_ready();
        app->dialogs.destroy_message_window();

        // The AUX summary row shows the source's mode by its own text.
        EXPECT_GE(set.aux.reads, 1);
        ASSERT_NE(set.pages->aux_summary_label, nullptr);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(set.pages->aux_summary_label)),
                     ui_text(TXT_AUX_MODE_3));

        const size_t lines = set.safety->store.read_history(serial()).size();
        const Memory start = bus.unit().memory;
        // Another level each time, so that each save changes the unit.
        apply_config_file(parse_config_file(edits(config_first ? 600 : 304)), *set.pages,
                          app->facts.firmware_version);
        ASSERT_TRUE(set.r.run_tool_button(TXT_SAVE));
        app->dialogs.destroy_message_window();

        // Config wrote; the test's hook saw the unit before and after.
        EXPECT_FALSE(bus.unit().memory == start);
        EXPECT_EQ(set.hook.steps, (std::vector<std::string>{"before", "after"}));
        EXPECT_TRUE(set.hook.before == start);
        EXPECT_TRUE(set.hook.after == bus.unit().memory);
        EXPECT_EQ(set.hook.results, std::vector<WriteResult>{WriteResult::Saved});
        // Safety's hook ran too: no journal left, one history line.
        EXPECT_FALSE(set.safety->store.pending_save(serial()));
        const std::vector<HistoryLine> history = set.safety->store.read_history(serial());
        ASSERT_EQ(history.size(), lines + 1);
        EXPECT_EQ(history.back().action, "save");
        EXPECT_EQ(history.back().result, write_result_text(WriteResult::Saved));
        set.r.tear_down();
    }
}

TEST_F(SaveHooksTest, ASaveHandingOverToAFirmwareChangeEndsForItsHooksFirst)
{
    for (const bool config_first : {true, false}) {
        SCOPED_TRACE(config_first ? "config registers first" : "safety registers first");
        SecondSet set(*app, bus.unit(), config_first);
        ASSERT_TRUE(set.problems.empty()) << ::testing::PrintToString(set.problems);
        set.r.unit_accepted();
        set.r.unit_ready();
        app->dialogs.destroy_message_window();

        const size_t lines = set.safety->store.read_history(serial()).size();
        std::vector<std::string> steps_at_change;
        size_t lines_at_change = 0;
        set.firmware.on_change = [&] {
            steps_at_change = set.hook.steps;
            lines_at_change = set.safety->store.read_history(serial()).size();
        };
        apply_config_file(parse_config_file(edits(136)), *set.pages, app->facts.firmware_version);
        test::click_later(ui_text(TXT_YES), {}, test::WindowKind::Dialog);
        ASSERT_TRUE(set.r.run_tool_button(TXT_SAVE));
        app->dialogs.destroy_message_window();

        EXPECT_EQ(set.firmware.levels, std::vector<int64_t>{136});
        EXPECT_EQ(steps_at_change, (std::vector<std::string>{"before", "after"}));
        EXPECT_EQ(lines_at_change, lines + 1) << "safety's line is written before the change";
        EXPECT_EQ(set.hook.results, std::vector<WriteResult>{WriteResult::ChangeFirmware})
            << "the hooks hear the end once";
        EXPECT_EQ(set.safety->store.read_history(serial()).size(), lines + 1);
        set.r.tear_down();
    }
}

TEST_F(SaveHooksTest, OffersFollowTheSilentLoadInEitherOrderOfRegistration)
{
    for (const bool config_first : {true, false}) {
        SCOPED_TRACE(config_first ? "config registers first" : "safety registers first");
        SecondSet set(*app, bus.unit(), config_first);
        ASSERT_TRUE(set.problems.empty()) << ::testing::PrintToString(set.problems);
        // A backup of what the unit holds, offered back when it returns.
        ASSERT_EQ(backup_before_flash(app->link, app->facts, set.safety->store).result,
                  BackupResult::Saved);
        ASSERT_TRUE(set.safety->store.has_restore_offer(serial()));

        // The pages are loaded before the offer compares them with the
        // backup: equal, so no question.
        set.r.unit_accepted();
        std::vector<std::string> asked;
        test::click_later(
            ui_text(TXT_NO), [&](GtkWidget* w) { asked = test::label_texts(w); },
            test::WindowKind::Dialog);
        set.r.unit_ready();
        test::cancel_pending_helpers();
        app->dialogs.destroy_message_window();
        EXPECT_TRUE(asked.empty()) << ::testing::PrintToString(asked);
        EXPECT_FALSE(set.safety->store.has_restore_offer(serial())) << "the offer was taken";
        set.r.tear_down();
    }
}

}  // namespace
}  // namespace qv
