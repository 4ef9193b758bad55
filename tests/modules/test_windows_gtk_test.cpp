// The module test windows against the simulated unit: titles, the toggles
// carried by the poll, the bistable buttons, the KQ002 test and its
// validation, the indicators and the voltage lines.
#include <gtest/gtest.h>

#include <string>

#include "i18n/ui_text.h"
#include "modules/test_windows_gtk.h"
#include "sim/sim_module_tests.h"
#include "support/gtk_helpers.h"
#include "support/link_rig.h"
#include "ui/gtk_event_pump_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {
namespace {

// Fixture for the test windows. Members are built in declaration order, so the rig comes before
// the simulated unit, the dialogs and the windows that take its link and clock; the dialogs share
// the rig's clock and a GTK event pump.
class TestWindowsTest : public ::testing::Test {
protected:
    // Captured at construction, before SetUp forces language 0, so that TearDown can restore it
    // and the English texts expected here do not leak into other tests.
    int saved_language = lang_index();
    test::SimLinkRig rig;
    SimModuleTests unit{rig.unit()};
    GtkEventPump events;
    Dialogs dialogs{events, rig.clock};
    TestWindows w{rig.link, rig.clock, dialogs};

    void SetUp() override { set_language(0); }
    void TearDown() override
    {
        // Windows and the message dialog are torn down before the pump so that GTK handles their
        // pending destruction before the language changes back.
        w.close_all();
        dialogs.destroy_message_window();
        test::pump_events();
        set_language(saved_language);
    }
    void turns(int n)
    {
        // One simulated main-loop turn per pass. When wait_turn yields no frame, the received
        // command is set to 0 so the poll sees no command on that turn.
        for (int i = 0; i < n; ++i) {
            if (rig.link.wait_turn() != FrameResult::Frame)
                rig.link.rx_frame.set_command(0);
            w.test_windows_poll();
        }
    }
    std::string text(GtkWidget* l) { return gtk_label_get_text(GTK_LABEL(l)); }
    // Returns the first non-empty label of the message dialog, or an empty string when no dialog
    // exists. An empty expectation below therefore means no message was shown.
    std::string message()
    {
        if (!dialogs.message_window)
            return "";
        for (const std::string& t : test::label_texts(dialogs.message_window))
            if (!t.empty())
                return t;
        return "";
    }
};

TEST_F(TestWindowsTest, TitlesOfTheSixSlots)
{
    // Slot mapping seen in these titles: AUX loom index 0 and 1 use slots 0 and 1, KQ001 index n
    // uses slot 2+n, and KQ002 index n uses slot 4+n. The number in brackets is n+1, so KQ001
    // index 1 shows "(2)".
    w.open_test_window(TestAuxLoom, 0, "A74F5256494B10C9");
    w.open_test_window(TestAuxLoom, 1, "A74F5256494B0054");
    w.open_test_window(TestKQ001, 1, "A701000000000002");
    w.open_test_window(TestKQ002, 0, "A702000000000003");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.slots[0].window)),
                 "AUX module onewire ID A74F5256494B10C9");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.slots[1].window)),
                 "Cable loom module onewire ID A74F5256494B0054");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.slots[3].window)),
                 "KQ001 (2) 1wire address: A701000000000002.");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.slots[4].window)),
                 "KQ002 (1) 1wire address: A702000000000003.");
    EXPECT_FALSE(w.is_open(2));
    GtkWidget* before = w.slots[0].window;
    // Opening a slot that is already open keeps the existing window, which the pointer check
    // proves, and ignores the new ID.
    w.open_test_window(TestAuxLoom, 0, "other");
    EXPECT_EQ(w.slots[0].window, before);
    w.close_all();
    EXPECT_FALSE(w.any_open());
}

TEST_F(TestWindowsTest, CableLoomToggleAndIndicators)
{
    unit.replies[0xA9] = {1, 0x07};
    w.open_test_window(TestAuxLoom, 1, "id");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.slots[1].toggle), TRUE);
    // Setting the toggle sends nothing at once. The flag goes out with a later poll, so exactly
    // one 0xA9 request appears within five turns, carrying the slot and the flag, {1, 1}.
    EXPECT_TRUE(unit.requests.empty());  // the poll carries it
    turns(5);
    ASSERT_EQ(unit.count(0xA9), 1u);
    EXPECT_EQ(unit.requests.back().second, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(w.slots[1].lit, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(text(w.slots[1].result), "Module ready.");
    // Remembered when the window opens again.
    w.close_test_window(1);
    w.open_test_window(TestAuxLoom, 1, "id");
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.slots[1].toggle)));
}

TEST_F(TestWindowsTest, AuxToggleLabelAndNotResponding)
{
    unit.replies[0xA9] = {1, 0x06};
    w.open_test_window(TestAuxLoom, 0, "id");
    EXPECT_EQ(text(child_label(w.slots[0].toggle)), "Switch on");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.slots[0].toggle), TRUE);
    EXPECT_EQ(text(child_label(w.slots[0].toggle)), "Switch off");
    turns(5);
    EXPECT_EQ(w.slots[0].lit[0], true);
    EXPECT_EQ(w.slots[0].lit[1], true);
    EXPECT_EQ(unit.requests.back().second, (std::vector<uint8_t>{0, 1}));
    // A reply whose first byte is 0 turns the result line into the not-responding text within five
    // turns.
    unit.replies[0xA9] = {0, 0x00};
    turns(5);
    EXPECT_EQ(text(w.slots[0].result), "Module not responding.");
}

TEST_F(TestWindowsTest, ConnectAndDisconnectSendA6AndShowTheResult)
{
    w.open_test_window(TestKQ001, 0, "id");
    gtk_button_clicked(GTK_BUTTON(w.slots[2].connect));
    EXPECT_EQ(text(w.slots[2].result), "Request succeeded.");
    EXPECT_EQ(unit.requests.back(), (std::pair<uint8_t, std::vector<uint8_t>>{0xA6, {0, 1}}));
    // With the simulated unit's 0xA6 entry removed, the disconnect exchange reports failure, but
    // the request {0, 0} is still sent.
    unit.replies.erase(0xA6);
    gtk_button_clicked(GTK_BUTTON(w.slots[2].disconnect));
    EXPECT_EQ(text(w.slots[2].result), "Request failed.");
    EXPECT_EQ(unit.requests.back(), (std::pair<uint8_t, std::vector<uint8_t>>{0xA6, {0, 0}}));
}

TEST_F(TestWindowsTest, Kq002TestValidationAndVoltages)
{
    w.open_test_window(TestKQ002, 1, "id");
    TestWindows::Slot& s = w.slots[5];
    const struct {
        std::array<const char*, 6> entries;
        bool sent;
    } cases[] = {
        {{"1", "1", "0", "1", "1", "5"}, false},
        {{"255", "1", "5", "1", "1", "5"}, false},
        {{"0", "1", "5", "1", "1", "5"}, true},
    };
    for (const auto& c : cases) {
        // The message window is destroyed before each click so that message() reflects only that
        // click. A switch-off time of 0 or a value of 255 is refused before anything is sent, so
        // no 0xA8 request goes out; the valid row sends exactly one.
        dialogs.destroy_message_window();
        for (int i = 0; i < 6; ++i)
            gtk_entry_set_text(GTK_ENTRY(s.entries[i]), c.entries[i]);
        const unsigned before = unit.count(0xA8);
        gtk_button_clicked(GTK_BUTTON(s.test_button));
        EXPECT_EQ(unit.count(0xA8), before + (c.sent ? 1 : 0)) << c.entries[0];
        EXPECT_EQ(message(), c.sent ? "" : "Invalid values.") << c.entries[0];
    }
    EXPECT_EQ(text(s.result), "Request succeeded.");
    turns(5);
    // Voltages from the simulated unit, 12345 and -50 mV, are shown rounded to hundredths of a
    // volt.
    EXPECT_EQ(text(s.voltages[0]), "12.35 [V]");
    EXPECT_EQ(text(s.voltages[1]), "-0.05 [V]");
}

TEST_F(TestWindowsTest, Kq001RefreshOnlyWithoutKq002)
{
    // With a KQ001 window open alone, ten turns give two 0xAC refreshes. After a KQ002 window
    // opens, ten more turns add none.
    w.open_test_window(TestKQ001, 0, "id");
    turns(10);
    EXPECT_EQ(unit.count(0xAC), 2u);
    w.open_test_window(TestKQ002, 0, "id");
    turns(10);
    EXPECT_EQ(unit.count(0xAC), 2u);
}

}  // namespace
}  // namespace qv
