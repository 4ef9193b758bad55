// The "Additional modules" window as a person sees it: real GTK widgets
// against the simulated unit and its one-wire bus, on virtual time.
#include <gtest/gtest.h>

#include <string>

#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "sim/sim_onewire.h"
#include "support/gtk_helpers.h"
#include "support/link_rig.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

// First byte 0xA7 with second byte 0x01 or 0x02 selects the KQ001 or KQ002 rows. The last byte
// keeps two modules of one kind apart.
const OnewireId KQ001_A{0xA7, 0x01, 1, 2, 3, 4, 5, 0x10};
const OnewireId KQ001_B{0xA7, 0x01, 1, 2, 3, 4, 5, 0x20};
const OnewireId KQ002_A{0xA7, 0x02, 1, 2, 3, 4, 5, 0x30};
// Their first bytes match no row, so they can only appear in the unlisted label.
const OnewireId STRANGER{0x33, 0x00, 0, 0, 0, 0, 0, 0x01};
const OnewireId STRANGER_2{0x34, 0x00, 0, 0, 0, 0, 0, 0x02};

// Members are built in declaration order: the language is saved first, the one-wire bus needs the
// rig's unit, and dialogs and the busy cursor need the event pump before the window takes them.
// Reordering them would hand over objects not yet built.
class ModulesWindowTest : public ::testing::Test {
protected:
    int saved_language = lang_index();
    test::SimLinkRig rig;
    SimOnewireBus onewire{rig.unit()};
    GtkEventPump events;
    Dialogs dialogs{events, rig.clock};
    BusyCursor busy{rig.clock, events};
    // The lambda reads the simulated unit's firmware version at each call, so a version changed
    // during a test is seen.
    AdditionalModulesWindow w{rig.link, rig.clock, dialogs, busy,
                              [this] { return rig.unit().firmware_version(); }};
    int test_windows_closed = 0;
    std::vector<int> opened, closed;

    // Language 0 makes the English expectations match. Zeroing the eight option bytes clears bit 7
    // everywhere, so no module starts out registered.
    void SetUp() override
    {
        set_language(0);
        for (int i = 0; i < 8; ++i)
            rig.unit().memory[MODULE_OPTIONS_ADDRESS + i] = 0;
        // The window's hooks are replaced with recorders, so the tests can count test-window
        // closes and module-window opens and closes without real windows.
        w.close_test_windows = [this] { ++test_windows_closed; };
        w.open_module_window = [this](int slot) { opened.push_back(slot); };
        w.close_module_window = [this](int slot) { closed.push_back(slot); };
    }
    // Pumping events after closing lets GTK finish destroying the widgets before the language is
    // put back.
    void TearDown() override
    {
        w.close();
        dialogs.destroy_message_window();
        test::pump_events();
        set_language(saved_language);
    }
    std::string text(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }
    std::string message()
    {
        // The message's own text: its first non-empty label (the "OK"
        // button's label follows it).
        if (!dialogs.message_window)
            return "";
        for (const std::string& t : test::label_texts(dialogs.message_window))
            if (!t.empty())
                return t;
        return "";
    }
    bool sensitive(GtkWidget* widget) { return gtk_widget_get_sensitive(widget); }
    uint8_t at(uint16_t address) { return rig.unit().memory[address]; }
    // Returns false at the first missing step: no window, no realized GdkWindow, or no cursor set.
    // Otherwise it checks for the watch cursor.
    bool shows_watch()
    {
        GdkWindow* window = w.modules_window ? gtk_widget_get_window(w.modules_window) : nullptr;
        GdkCursor* c = window ? gdk_window_get_cursor(window) : nullptr;
        return c && gdk_cursor_get_cursor_type(c) == GDK_WATCH;
    }
};

TEST_F(ModulesWindowTest, RowsHeaderAndUnlistedDevices)
{
    // Two strangers, two KQ001 modules and the cable loom, with the strangers at both ends of the
    // bus order.
    onewire.devices = {STRANGER, KQ001_A, KQ001_B, CABLE_LOOM_ID, STRANGER_2};
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.modules_window)), "Additional modules");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w.modules_window)));
    const std::vector<std::string> names = {"dizerOD module",
                                            "divivOR module",
                                            "VEV-IVADOR module",
                                            "Cable loom module",
                                            "KQ001 OBD cut-off module (1)",
                                            "KQ001 OBD cut-off module (2)",
                                            "KQ002 Start-Stop cut-off module (1)",
                                            "KQ002 Start-Stop cut-off module (2)",
                                            "AUX module"};
    for (int slot = 0; slot < MODULE_ROWS; ++slot)
        EXPECT_EQ(text(w.rows[slot].name), names[slot]);
    // The two KQ001 modules fill slots 1 and 2 in bus order. The connected text is the ID's eight
    // bytes as uppercase hex, so A7 01 01 02 03 04 05 10 shows as "A701010203040510".
    EXPECT_EQ(text(w.rows[SlotKQ001_1].connected), "A701010203040510");
    EXPECT_EQ(text(w.rows[SlotKQ001_2].connected), "A701010203040520");
    // Nothing is stored, so no ID is shown as registered and Activate is the only enabled action.
    EXPECT_EQ(text(w.rows[SlotKQ001_1].registered), "");
    EXPECT_TRUE(sensitive(w.rows[SlotKQ001_1].activate));
    EXPECT_FALSE(sensitive(w.rows[SlotKQ001_1].remove));
    EXPECT_FALSE(sensitive(w.rows[SlotKQ001_1].mode));
    EXPECT_FALSE(sensitive(w.rows[SlotKQ001_1].tool));
    // No KQ002 module is on the bus, so its row cannot be activated.
    EXPECT_FALSE(sensitive(w.rows[SlotKQ002_1].activate));
    // The cable loom is always registered and has neither Activate nor Delete.
    EXPECT_EQ(w.rows[SlotCableLoom].status, ModuleStatus::Active);
    EXPECT_EQ(text(w.rows[SlotCableLoom].registered), "A74F5256494B0054");
    EXPECT_FALSE(gtk_widget_get_visible(w.rows[SlotCableLoom].activate));
    EXPECT_TRUE(sensitive(w.rows[SlotCableLoom].tool));
    // The cable loom row is built with no mode selector at all, so the pointer is null.
    EXPECT_EQ(w.rows[SlotCableLoom].mode, nullptr);
    EXPECT_EQ(test::label_texts(w.rows[SlotDizerod].tool), std::vector<std::string>{"Configure"});
    ASSERT_NE(w.unlisted_label, nullptr);
    // Strangers are listed in bus order, joined by ", " and ended with a full stop.
    EXPECT_EQ(text(w.unlisted_label), "Unlisted devices: 3300000000000001, 3400000000000002.");
    EXPECT_EQ(message(), "");
}

TEST_F(ModulesWindowTest, ActivateWithTheThirdModeThenDelete)
{
    onewire.devices = {KQ002_A};
    // 0x3AE is the option byte of the first KQ002 row. Its low bits, 3, select the third mode.
    rig.unit().memory[0x3AE] = 0x03;  // the third mode, not registered
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    EXPECT_EQ(w.unlisted_label, nullptr);
    AdditionalModulesWindow::Row& row = w.rows[SlotKQ002_1];
    // Mode byte 3 gives list index 2. The selector stays insensitive while the module is not
    // registered.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(row.mode)), 2);
    EXPECT_FALSE(sensitive(row.mode));
    EXPECT_EQ(onewire.modules_changed, 0u);
    // Activate writes the option byte with bit 7 set over the shown mode (0x80 | 3 = 0x83) and
    // stores the eight ID bytes from 0x39B on.
    gtk_button_clicked(GTK_BUTTON(row.activate));
    EXPECT_EQ(at(0x3AE), 0x83);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(at(0x39B + i), KQ002_A[i]);
    EXPECT_EQ(onewire.modules_changed, 1u);
    EXPECT_EQ(row.status, ModuleStatus::Active);
    EXPECT_EQ(text(row.registered), "A702010203040530");
    EXPECT_FALSE(sensitive(row.activate));
    EXPECT_TRUE(sensitive(row.remove));
    EXPECT_TRUE(sensitive(row.mode));
    EXPECT_TRUE(sensitive(row.tool));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(row.mode)), 2);
    // The tool button hands its slot to the open_module_window hook.
    gtk_button_clicked(GTK_BUTTON(row.tool));
    EXPECT_EQ(opened, std::vector<int>{SlotKQ002_1});

    // The mode selector writes its byte with bit 7 and tells the unit.
    gtk_combo_box_set_active(GTK_COMBO_BOX(row.mode), 5);
    EXPECT_EQ(at(0x3AE), 0x86);
    EXPECT_EQ(onewire.modules_changed, 2u);

    // Delete closes the row's module window, keeps the mode but clears bit 7 (0x86 becomes 0x06),
    // and erases the stored ID, starting with 0xFF at 0x39B.
    gtk_button_clicked(GTK_BUTTON(row.remove));
    EXPECT_EQ(closed, std::vector<int>{SlotKQ002_1});
    EXPECT_EQ(at(0x3AE), 0x06);
    EXPECT_EQ(at(0x39B), 0xFF);
    EXPECT_EQ(row.status, ModuleStatus::Absent);
    EXPECT_EQ(text(row.registered), "");
    EXPECT_TRUE(sensitive(row.activate));
    EXPECT_FALSE(sensitive(row.remove));
    EXPECT_FALSE(sensitive(row.tool));
    EXPECT_EQ(message(), "");
}

TEST_F(ModulesWindowTest, BusReplyNeverComes)
{
    // When the bus list never arrives, the window is not opened at all and only the error message
    // is shown.
    onewire.list_silent = true;
    w.open_modules_window();
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(message(), "Error reading onewire device list.");
}

TEST_F(ModulesWindowTest, EmptyBusAndUnreadableMemory)
{
    w.open_modules_window();
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(message(), "No onewire devices detected. Connect cables.");
    // The first message is destroyed so that message() reads the second one.
    dialogs.destroy_message_window();
    onewire.devices = {KQ001_A};
    rig.unit().silent = true;
    w.open_modules_window();
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(message(), "EEPROM read error.");
}

TEST_F(ModulesWindowTest, FailedWriteDuringActivate)
{
    onewire.devices = {KQ001_A};
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    // The write fails at the first byte of the first KQ001 ID. Nothing is stored, the option byte
    // at 0x3AC stays 0, the unit is not told, and the row stays Absent and can be activated again.
    onewire.fail_write_at = 0x38B;
    gtk_button_clicked(GTK_BUTTON(w.rows[SlotKQ001_1].activate));
    EXPECT_EQ(message(), "EEPROM save error.");
    EXPECT_GT(onewire.failed_writes, 0u);
    EXPECT_EQ(at(0x38B), 0xFF);
    EXPECT_EQ(at(0x3AC), 0x00);
    EXPECT_EQ(onewire.modules_changed, 0u);
    EXPECT_EQ(w.rows[SlotKQ001_1].status, ModuleStatus::Absent);
    EXPECT_TRUE(sensitive(w.rows[SlotKQ001_1].activate));
}

TEST_F(ModulesWindowTest, ModuleGoneBeforeActivation)
{
    onewire.devices = {KQ001_A, AUX_MODULE_ID};
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    // The KQ001 module leaves after the window was built. The AUX module stays, so the bus still
    // lists a device, and activation fails only because its module is missing.
    onewire.devices = {AUX_MODULE_ID};
    gtk_button_clicked(GTK_BUTTON(w.rows[SlotKQ001_1].activate));
    // The literal is split so that the hex escape does not take the following 'd' as another hex
    // digit.
    EXPECT_EQ(message(),
              "Brak urz\xC4\x85"
              "dzenia.");
    EXPECT_EQ(at(0x38B), 0xFF);
    EXPECT_EQ(onewire.modules_changed, 0u);
}

TEST_F(ModulesWindowTest, ActivateRefreshesTheWindowFirst)
{
    onewire.devices = {KQ001_A};
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    EXPECT_EQ(w.unlisted_label, nullptr);
    EXPECT_FALSE(shows_watch());
    // A stranger joins the bus while the window is open.
    onewire.devices = {KQ001_A, STRANGER};
    int polls = 0, polls_under_watch = 0;
    // The hook counts every poll, and separately those made while the watch cursor shows, to prove
    // the busy cursor covers the activation's exchange.
    rig.unit().on_poll = [&] {
        ++polls;
        if (shows_watch())
            ++polls_under_watch;
    };
    gtk_button_clicked(GTK_BUTTON(w.rows[SlotKQ001_1].activate));
    // The hook captures locals by reference, so it has to be cleared before they go out of scope
    // and before teardown polls the unit.
    rig.unit().on_poll = nullptr;
    EXPECT_EQ(message(), "");
    EXPECT_EQ(test_windows_closed, 1) << "the test windows go before the rebuild";
    EXPECT_GT(polls_under_watch, 0) << "of " << polls << " polls";
    EXPECT_FALSE(shows_watch());
    // The stranger was read during activation's refresh, so the rebuilt window lists it.
    ASSERT_NE(w.unlisted_label, nullptr) << "the bus list is shown as read for the activation";
    EXPECT_EQ(text(w.unlisted_label), "Unlisted devices: 3300000000000001.");
    EXPECT_EQ(w.rows[SlotKQ001_1].status, ModuleStatus::Active);
    EXPECT_EQ(text(w.rows[SlotKQ001_1].registered), "A701010203040510");
    EXPECT_FALSE(sensitive(w.rows[SlotKQ001_1].activate));
    EXPECT_TRUE(sensitive(w.rows[SlotKQ001_1].tool));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(at(0x38B + i), KQ001_A[i]);
}

TEST_F(ModulesWindowTest, RefreshAndCloseTakeTheTestWindows)
{
    onewire.devices = {KQ001_A};
    w.open_modules_window();
    ASSERT_TRUE(w.is_open());
    EXPECT_EQ(text(w.rows[SlotKQ001_2].connected), "");
    onewire.devices = {KQ001_A, KQ001_B};
    // Refresh closes the test windows and reads the bus again, so the second KQ001 now fills its
    // row.
    gtk_button_clicked(GTK_BUTTON(w.refresh_button));
    EXPECT_EQ(test_windows_closed, 1);
    EXPECT_EQ(text(w.rows[SlotKQ001_2].connected), "A701010203040520");
    GtkWidget* before = w.modules_window;
    w.open_modules_window();  // presents the one there is
    EXPECT_EQ(w.modules_window, before);
    // Closing also closes the test windows, which brings the count to two.
    w.close();
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(test_windows_closed, 2);
}

}  // namespace
}  // namespace qv
