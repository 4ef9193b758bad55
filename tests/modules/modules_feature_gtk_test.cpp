// The accessory-module windows in the whole program: the tools panel opens
// the additional modules window, its rows open their windows (the radio
// windows through the radio feature), the main loop polls them, and the
// settings page shows the AUX summary.
#include <gtest/gtest.h>

#include <memory>

#include "app/application_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/test_windows_gtk.h"
#include "modules/vev_ivador_window_gtk.h"
#include "radio/radio_windows_gtk.h"
#include "sim/sim_bus.h"
#include "sim/sim_module_tests.h"
#include "sim/sim_onewire.h"
#include "sim/sim_radio.h"
#include "sim/sim_vev_ivador.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

class ModulesFeatureTest : public ::testing::Test, protected test::ProgramRig {
protected:
    int saved_language = lang_index();
    SimOnewireBus onewire{bus.unit()};
    SimVevIvador vev_ivador_module{bus.unit()};
    SimModuleTests test_unit{bus.unit()};

    void SetUp() override
    {
        set_language(0);
        const OnewireId kq{0xA7, 0x01, 0, 0, 0, 0, 0, 7};
        onewire.devices = {kq, VEV_IVADOR_ID, CABLE_LOOM_ID};
        onewire.store_id(0x38B, kq);
        for (uint16_t a = 0x3AB; a <= 0x3B2; ++a)
            bus.unit().memory[a] = 0;
        bus.unit().memory[0x3AC] = 0x81;  // KQ001 module 1 registered
        bus.plug_kind(SimKind::Wide);
        start_program();
        ASSERT_TRUE(run_until(SessionRunning));
    }
    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }
    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            app->turn();
    }
};

TEST_F(ModulesFeatureTest, RowsOpenTheirWindowsWhichThePollsServe)
{
    auto* modules = app->features.find<AdditionalModulesWindow>();
    auto* vev_ivador = app->features.find<VevIvadorWindow>();
    auto* tests = app->features.find<TestWindows>();
    auto* pages = app->features.find<SettingsPages>();
    ASSERT_TRUE(modules && vev_ivador && tests && pages);
    ASSERT_TRUE(app->features.run_tool_button(TXT_ADDITIONAL_MODULES));
    ASSERT_TRUE(modules->is_open());

    // The KQ001 row's Test opens its test window, which the poll refreshes.
    ASSERT_TRUE(gtk_widget_get_sensitive(modules->rows[SlotKQ001_1].tool));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotKQ001_1].tool));
    ASSERT_TRUE(tests->is_open(test_slot(TestKQ001, 0)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(tests->slots[2].window)),
                 "KQ001 (1) 1wire address: A701000000000007.");
    turns(10);
    EXPECT_GE(test_unit.count(0xAC), 1u);

    // Activating the VEV-IVADOR module registers it (bit 7), updates the
    // AUX summary and lets its Test button open the window.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].activate));
    EXPECT_EQ(bus.unit().memory[0x3AB], 0x81);
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(pages->aux_summary_label)),
              std::string("16 - AUTO-START Fortin Datalink"));
    ASSERT_TRUE(gtk_widget_get_sensitive(modules->rows[SlotVevIvador].tool));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].tool));
    ASSERT_TRUE(vev_ivador->is_open());
    turns(8);
    EXPECT_GE(vev_ivador_module.status_requests, 1u);
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(vev_ivador->status_label)),
              std::string("Module ready."));

    // Deleting the row closes its window; "Refresh list" closes the tests.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].remove));
    EXPECT_FALSE(vev_ivador->is_open());
    EXPECT_EQ(bus.unit().memory[0x3AB], 0x01);
    gtk_button_clicked(GTK_BUTTON(modules->refresh_button));
    EXPECT_FALSE(tests->any_open());

    // Losing the programmer closes everything.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotKQ001_1].tool));
    ASSERT_TRUE(tests->any_open());
    bus.unplug();
    turns(5);
    EXPECT_FALSE(modules->is_open());
    EXPECT_FALSE(tests->any_open());
}

// The radio rows open the radio feature's windows; the radio module window
// closes the VEV-IVADOR window before it is built, and the VEV-IVADOR window
// stays shut while a radio window is open.
TEST_F(ModulesFeatureTest, RadioRowsOpenTheRadioWindowsWhichKeepTheVevIvadorWindowShut)
{
    SimRadio radio_module{bus.unit()};
    const OnewireId dizerod{0xA1, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    onewire.devices.push_back(dizerod);
    onewire.store_id(0x264, dizerod);
    auto* modules = app->features.find<AdditionalModulesWindow>();
    auto* vev_ivador = app->features.find<VevIvadorWindow>();
    auto* radio = app->features.find<RadioWindows>();
    ASSERT_TRUE(modules && vev_ivador && radio);
    radio->module_window.screen = [] { return ScreenMinima{1280, 944}; };
    ASSERT_TRUE(app->features.run_tool_button(TXT_ADDITIONAL_MODULES));
    ASSERT_TRUE(modules->is_open());
    // The radio windows keep the ID the modules window read.
    EXPECT_EQ(radio->shared.radio_onewire_id, dizerod);

    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].activate));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].tool));
    ASSERT_TRUE(vev_ivador->is_open());

    ASSERT_TRUE(gtk_widget_get_sensitive(modules->rows[SlotDizerod].tool));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotDizerod].tool));
    EXPECT_TRUE(radio->module_window.is_open());
    EXPECT_FALSE(vev_ivador->is_open()) << "closed before the radio module window was built";
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].tool));
    EXPECT_FALSE(vev_ivador->is_open()) << "shut while the radio module window is open";

    // Deleting the row closes the window it opened.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotDizerod].remove));
    EXPECT_FALSE(radio->module_window.is_open());
    gtk_button_clicked(GTK_BUTTON(modules->rows[SlotVevIvador].tool));
    EXPECT_TRUE(vev_ivador->is_open());
}

}  // namespace
}  // namespace qv
