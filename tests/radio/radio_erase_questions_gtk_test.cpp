// The radio module window's destructive buttons and questions as a person
// at the keyboard meets them: the window opens with the focus on no button
// that removes devices, and Enter on "Are you sure to remove all
// devices?" (or on the one-device question) answers No.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "i18n/ui_text.h"
#include "link/commands.h"
#include "radio/radio_loop.h"
#include "radio/radio_windows_gtk.h"
#include "support/gtk_helpers.h"
#include "support/keyboard_gtk.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv::test {
namespace {

// The real GTK radio windows over the simulated unit, with a GTK event pump, so dialogs are mapped
// and key events reach them as they would from a keyboard.
class RadioEraseQuestionsTest : public ::testing::Test, protected RadioLoop<GtkEventPump> {
protected:
    Dialogs dialogs{events, clock};
    BusyCursor busy{clock, events};
    RadioWindows radio_windows{link, clock, events, dialogs, busy};
    // The module window as a reference into radio_windows. It stays valid because radio_windows is
    // declared, and so built, before it.
    RadioModuleWindow& w = radio_windows.module_window;

    void SetUp() override
    {
        set_language(0);
        // A fixed 1280 x 944 screen keeps the window's size rule independent of the monitors of
        // the machine running the test.
        w.screen = [] { return ScreenMinima{1280, 944}; };
        // When the loop tears the session down, the module window closes too.
        host.on_tear_down = [this] { w.close(); };
        ASSERT_TRUE(plug_and_identify());
        // Three paired devices, so the window has rows with erase buttons, and row 1 exists for
        // the one-row case.
        radio.devices = {{1, 2, "REMOTE A"}, {2, 1, "TAG"}, {5, 0, "SENSOR"}};
    }
    void TearDown() override
    {
        w.close();
        dialogs.destroy_message_window();
        pump_events();
        set_language(saved_language);
    }
    // Text requests the module took with this command code.
    size_t texts_with_code(const char* code)
    {
        size_t n = 0;
        for (const std::string& t : radio.texts)
            n += t.rfind(code, 0) == 0;
        return n;
    }
};

TEST_F(RadioEraseQuestionsTest, NoButtonThatRemovesDevicesHasTheFirstFocus)
{
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    pump_events();
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w.radio_window));
    // Neither erase-all nor the erase button of any row may hold the first focus, so a stray Enter
    // cannot start a removal.
    EXPECT_NE(focus, w.erase_all_button);
    for (int i = 0; i < RADIO_ROWS; ++i)
        EXPECT_NE(focus, w.rows[static_cast<size_t>(i)].erase) << i;
}

TEST_F(RadioEraseQuestionsTest, EnterOnARemovalQuestionAnswersNo)
{
    struct Case {
        const char* what;
        TextId question;
        std::function<GtkWidget*(RadioModuleWindow&)> button;
    };
    const Case cases[] = {
        {"Erase all", TXT_REMOVE_ALL_DEVICES,
         [](RadioModuleWindow& win) { return win.erase_all_button; }},
        {"Erase of one row", TXT_REMOVE_DEVICE,
         [](RadioModuleWindow& win) { return win.rows[1].erase; }},
    };
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t devices = radio.devices.size();
        const size_t texts = radio.texts.size();
        bool asked = false;
        // The callback returns false until the question dialog is mapped. Then it records whether
        // one of the dialog's labels is the expected question and presses Enter on the dialog.
        repeat_until("Enter on the removal question", [&] {
            GtkWidget* d = dialogs.question_dialog;
            if (!d || !gtk_widget_get_mapped(d))
                return false;
            for (const std::string& t : label_texts(d))
                asked = asked || t == ui_text(c.question);
            press_and_release(d, GDK_Return);
            return true;
        });
        // The click raises the question that the callback above answers with Enter.
        gtk_button_clicked(GTK_BUTTON(c.button(w)));
        EXPECT_TRUE(asked);
        EXPECT_EQ(radio.devices.size(), devices);
        // Texts starting with 12 or 13 count as removal requests here. None may reach the module,
        // and the unchanged total shows that no other request went out either.
        EXPECT_EQ(texts_with_code("12") + texts_with_code("13"), 0u) << "no removal was sent";
        EXPECT_EQ(radio.texts.size(), texts);
    }
}

}  // namespace
}  // namespace qv::test
