// The VEV-IVADOR window against the simulated module: lamps, values,
// indicators, the status line and the command buttons' sensitivity, turn by
// turn on virtual time.
#include <gtest/gtest.h>

#include <string>

#include "i18n/ui_text.h"
#include "modules/vev_ivador_window_gtk.h"
#include "sim/sim_vev_ivador.h"
#include "support/gtk_helpers.h"
#include "support/link_rig.h"
#include "ui/widgets_gtk.h"

namespace qv {
namespace {

// Fixture for the window: the simulated module is attached to the rig's unit and the window to its
// link, in declaration order.
class VevIvadorWindowTest : public ::testing::Test {
protected:
    int saved_language = lang_index();
    test::SimLinkRig rig;
    SimVevIvador module{rig.unit()};
    VevIvadorWindow w{rig.link};

    void SetUp() override { set_language(0); }
    void TearDown() override
    {
        // The window is closed before the pump so that GTK processes its destruction before the
        // language is restored.
        w.close_vev_ivador_window();
        test::pump_events();
        set_language(saved_language);
    }
    // Main-loop turns: one wait_turn, then the poll routine.
    void turns(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (rig.link.wait_turn() != FrameResult::Frame)
                rig.link.rx_frame.set_command(0);
            w.vev_ivador_window_poll();
        }
    }
    std::string text(GtkWidget* l) { return gtk_label_get_text(GTK_LABEL(l)); }
    std::string label(GtkWidget* b) { return text(child_label(b)); }
    // Sensitivity of each command button, in the order of w.buttons, for comparison with the
    // seven-entry lists below.
    std::vector<bool> sensitivity()
    {
        std::vector<bool> out;
        for (GtkWidget* b : w.buttons)
            out.push_back(gtk_widget_get_sensitive(b));
        return out;
    }
    // The lamp's background colour in the insensitive state, or none.
    std::string lamp_colour(int i)
    {
        // Lamp colour is read from the widget's modifier style for the insensitive state. With no
        // background override this reports "theme". Only pure red (FFFF,0,0) and pure yellow
        // (FFFF,FFFF,0) are named.
        GtkRcStyle* rc = gtk_widget_get_modifier_style(w.lamps[i]);
        if (!(rc->color_flags[GTK_STATE_INSENSITIVE] & GTK_RC_BG))
            return "theme";
        const GdkColor& c = rc->bg[GTK_STATE_INSENSITIVE];
        if (c.red == 0xFFFF && c.green == 0 && c.blue == 0)
            return "red";
        if (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0)
            return "yellow";
        return "other";
    }
};

TEST_F(VevIvadorWindowTest, OpensWithLessInfoAndOnlyProgramRemote)
{
    w.open_vev_ivador_window();
    ASSERT_TRUE(w.is_open());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.vev_ivador_window)), "VEV-IVADOR module");
    // Before any status arrives, only the seventh button is enabled, and the lamp box and query
    // button stay hidden until MORE INFO is pressed.
    EXPECT_EQ(sensitivity(), (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_FALSE(gtk_widget_get_visible(w.lamp_box));
    EXPECT_FALSE(gtk_widget_get_visible(w.buttons[VEV_IVADOR_QUERY]));
    EXPECT_EQ(label(w.more_button), "MORE INFO");
    EXPECT_EQ(label(w.lamps[0]), "SERVICE ENGINE");
    EXPECT_EQ(label(w.lamps[28]), "AUX_INPUT");
    gtk_button_clicked(GTK_BUTTON(w.more_button));
    EXPECT_TRUE(gtk_widget_get_visible(w.lamp_box));
    EXPECT_TRUE(gtk_widget_get_visible(w.buttons[VEV_IVADOR_QUERY]));
    EXPECT_EQ(label(w.more_button), "LESS INFO");
    gtk_button_clicked(GTK_BUTTON(w.more_button));
    EXPECT_FALSE(gtk_widget_get_visible(w.lamp_box));
    EXPECT_EQ(label(w.more_button), "MORE INFO");
    // Blocked while a radio window is open.
    w.close_vev_ivador_window();
    // With the blocked callback returning true, opening the window is refused.
    w.blocked = [] { return true; };
    w.open_vev_ivador_window();
    EXPECT_FALSE(w.is_open());
}

TEST_F(VevIvadorWindowTest, ReadyModuleAndCommands)
{
    module.set_lamp(2, true);
    w.open_vev_ivador_window();
    turns(8);
    // Eight turns give two status requests, one every fourth turn. The simulated module's default
    // byte 0 hides the values.
    EXPECT_EQ(module.status_requests, 2u);
    EXPECT_EQ(text(w.status_label), "Module ready.");
    EXPECT_EQ(sensitivity(), (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_EQ(lamp_colour(2), "red");
    EXPECT_EQ(lamp_colour(3), "theme");
    EXPECT_EQ(text(w.value_labels[0]), "");        // byte 0 = 1 hides the values
    gtk_button_clicked(GTK_BUTTON(w.buttons[3]));  // ENGINE START
    turns(8);
    // Button 3 sends 0x12, and the module's following status has lamp 7 lit.
    EXPECT_EQ(module.commands, std::vector<uint8_t>{0x12});
    EXPECT_EQ(lamp_colour(7), "red");
}

TEST_F(VevIvadorWindowTest, ProgrammingStateTwo)
{
    // Programming state 2 together with LED byte 43 gives a yellow programming lamp, leaves only
    // the seventh button enabled and shows an empty status line.
    module.status[1] = 2;
    module.status[43] = 1;
    w.open_vev_ivador_window();
    turns(4);
    EXPECT_EQ(lamp_colour(VEV_IVADOR_LAMP_PROGRAMMING), "yellow");
    EXPECT_EQ(sensitivity(), (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(text(w.status_label), "");
    EXPECT_EQ(w.programming_image, 2);
    EXPECT_TRUE(w.led_on);
}

TEST_F(VevIvadorWindowTest, InterfaceAbsentDisablesEverything)
{
    // Interface byte 0 disables all seven buttons, whatever the other bytes hold.
    module.status[44] = 0;
    w.open_vev_ivador_window();
    turns(4);
    EXPECT_EQ(text(w.status_label), "Interface not present.");
    EXPECT_EQ(sensitivity(), std::vector<bool>(7, false));
}

TEST_F(VevIvadorWindowTest, ValuesThenHiddenValuesKeepLamps)
{
    // Byte 0 set to 0 shows the values and gives the not-responding state. Switching it to 1 later
    // clears every value line, while lamp changes are still drawn.
    module.status[0] = 0;
    module.status[10] = 21;
    w.open_vev_ivador_window();
    turns(4);
    EXPECT_EQ(text(w.value_labels[2]),
              "Temperature: 21 [\xC2\xB0"
              "C]");
    EXPECT_EQ(text(w.value_labels[3]), "");  // trip 0.0
    EXPECT_EQ(text(w.status_label), "Module not responding.");
    EXPECT_EQ(sensitivity(), (std::vector<bool>{false, false, false, false, false, true, false}));
    module.status[0] = 1;
    module.set_lamp(5, true);
    turns(4);
    for (GtkWidget* l : w.value_labels)
        EXPECT_EQ(text(l), "");
    EXPECT_EQ(lamp_colour(5), "red");
}

TEST_F(VevIvadorWindowTest, IdenticalFramesLeaveTheButtonsAlone)
{
    w.open_vev_ivador_window();
    turns(4);
    // sensitivity_applied counts how often the button states are written. Identical status frames
    // do not rewrite them, so the outside change to PROGRAM_REMOTE survives twelve more turns. A
    // changed byte 1 writes them again.
    ASSERT_EQ(w.sensitivity_applied, 1u);
    // Someone else changes a button; the same status again does not touch it.
    gtk_widget_set_sensitive(w.buttons[VEV_IVADOR_PROGRAM_REMOTE], TRUE);
    turns(12);
    EXPECT_GE(module.status_requests, 4u);
    EXPECT_EQ(w.sensitivity_applied, 1u);
    EXPECT_TRUE(gtk_widget_get_sensitive(w.buttons[VEV_IVADOR_PROGRAM_REMOTE]));
    module.status[1] = 1;
    turns(4);
    EXPECT_EQ(w.sensitivity_applied, 2u);
    EXPECT_FALSE(gtk_widget_get_sensitive(w.buttons[0]));
}

TEST_F(VevIvadorWindowTest, InvalidAndForeignFramesAreIgnored)
{
    // A frame with programming state 3 is refused, so nothing is applied and the status line stays
    // empty. A silent module then sends no frames at all, and the count stays 0.
    module.status[1] = 3;
    w.open_vev_ivador_window();
    turns(8);
    EXPECT_EQ(w.sensitivity_applied, 0u);
    EXPECT_EQ(text(w.status_label), "");
    module.silent = true;
    module.status[1] = 0;
    turns(8);
    EXPECT_EQ(w.sensitivity_applied, 0u);
}

}  // namespace
}  // namespace qv
