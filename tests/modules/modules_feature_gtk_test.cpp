// The accessory-module windows in the whole program: the tools panel opens
// the additional modules window, its rows open their windows, the main
// loop polls them, and the settings page shows the AUX summary.
#include <gtest/gtest.h>

#include <memory>

#include "app/application_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/test_windows_gtk.h"
#include "modules/vev_ivador_window_gtk.h"
#include "sim/sim_bus.h"
#include "sim/sim_module_tests.h"
#include "sim/sim_onewire.h"
#include "sim/sim_vev_ivador.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

class ModulesFeatureTest : public ::testing::Test {
protected:
    int saved_language = lang_index();
    VirtualClock clock;
    SimBus bus{clock};
    SimOnewireBus onewire{bus.unit()};
    SimVevIvador vev_ivador_module{bus.unit()};
    SimModuleTests test_unit{bus.unit()};
    std::unique_ptr<Application> app;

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
        app = std::make_unique<Application>(bus, clock, AppOptions{});
        app->build_window();
        for (int i = 0; i < 60 && app->loop.session.session_state != RUNNING; ++i)
            app->turn();
        ASSERT_EQ(app->loop.session.session_state, RUNNING);
    }
    void TearDown() override
    {
        app.reset();
        test::pump_events();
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
    ASSERT_TRUE(app->features.run_tool_button(ToolButton::AdditionalModules));
    ASSERT_TRUE(modules->is_open());

    // The KQ001 row's Test opens its test window, which the poll refreshes.
    ASSERT_TRUE(gtk_widget_get_sensitive(modules->rows[SLOT_KQ001_1].tool));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SLOT_KQ001_1].tool));
    ASSERT_TRUE(tests->is_open(test_slot(TEST_KQ001, 0)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(tests->slots[2].window)),
                 "KQ001 (1) 1wire address: A701000000000007.");
    turns(10);
    EXPECT_GE(test_unit.count(0xAC), 1u);

    // Activating the VEV-IVADOR module registers it (bit 7), updates the
    // AUX summary and lets its Test button open the window.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SLOT_VEV_IVADOR].activate));
    EXPECT_EQ(bus.unit().memory[0x3AB], 0x81);
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(pages->aux_summary_label)),
              std::string("16 - AUTO-START Fortin Datalink"));
    ASSERT_TRUE(gtk_widget_get_sensitive(modules->rows[SLOT_VEV_IVADOR].tool));
    gtk_button_clicked(GTK_BUTTON(modules->rows[SLOT_VEV_IVADOR].tool));
    ASSERT_TRUE(vev_ivador->is_open());
    turns(8);
    EXPECT_GE(vev_ivador_module.status_requests, 1u);
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(vev_ivador->status_label)),
              std::string("Module ready."));

    // Deleting the row closes its window; "Refresh list" closes the tests.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SLOT_VEV_IVADOR].remove));
    EXPECT_FALSE(vev_ivador->is_open());
    EXPECT_EQ(bus.unit().memory[0x3AB], 0x01);
    gtk_button_clicked(GTK_BUTTON(modules->refresh_button));
    EXPECT_FALSE(tests->any_open());

    // Losing the programmer closes everything.
    gtk_button_clicked(GTK_BUTTON(modules->rows[SLOT_KQ001_1].tool));
    ASSERT_TRUE(tests->any_open());
    bus.unplug();
    turns(5);
    EXPECT_FALSE(modules->is_open());
    EXPECT_FALSE(tests->any_open());
}

}  // namespace
}  // namespace qv
