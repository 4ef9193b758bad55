// The radio module firmware updates from the Tools menu of the running
// program: the chooser answered, the image sent to the simulated module,
// the progress window and the message.
#include <gtest/gtest.h>

#include "app/application_gtk.h"
#include "firmware/firmware_chooser_gtk.h"
#include "i18n/ui_text.h"
#include "radio_firmware/radio_firmware_gtk.h"
#include "radio_firmware/zip_builder.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim/sim_radio_flash.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

// The fixture starts the whole program with a simulated radio module and its flash target on the
// bus. It then drives the radio firmware feature through its real menu action and GTK windows, so
// chooser, transfer, progress window and message are all exercised together.
class RadioFirmwareGtkTest : public ::testing::Test, protected test::ProgramRig {
protected:
    // The files chosen; HOME is the test's own already.
    test::TempDir home;
    // The radio attaches to the unit of the ProgramRig base's bus, which is built before any
    // member. The target in turn wraps the radio, so these two declarations must keep their order.
    SimRadio radio{bus.unit()};
    SimRadioFlash target{radio};
    // Stays null until SetUp finds the feature; SetUp stops there if the program registered none.
    RadioFirmwareFeature* feature = nullptr;

    void SetUp() override
    {
        // Stops before the program starts if the temporary home could not be made, since the
        // chosen files are written into it.
        ASSERT_FALSE(home.path().empty());
        // The module kind is plugged before the program starts, and SetUp then waits for
        // SessionRunning, so each test's menu action meets a running session.
        bus.plug_kind(SimKind::Wide);
        start_program();
        feature = app->features.find<RadioFirmwareFeature>();
        ASSERT_NE(feature, nullptr);
        ASSERT_TRUE(run_until(SessionRunning));
    }
    void TearDown() override { stop_program(); }

    // Answers the chooser with `path` from a timer.
    void choose_later(const std::string& path)
    {
        // The chooser is modal, so the answer has to come from this repeated callback while the
        // menu action waits inside the dialog. Each pass looks for the open chooser, sets the file
        // while the chooser does not yet report path, and accepts only once the name reads back
        // equal to path; returning false asks for another pass.
        test::repeat_until("the firmware chooser", [path] {
            GtkWidget* chooser = open_file_chooser();
            if (!chooser)
                return false;
            gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            // get_filename gives null when nothing is selected, so the comparison runs only on a
            // real name.
            const bool ready = chosen && path == chosen;
            // The name is a newly allocated GLib string, freed on every pass, matched or not.
            g_free(chosen);
            if (!ready) {
                gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path.c_str());
                return false;
            }
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
            return true;
        });
    }
    // Returns the label texts of the program's message window, or an empty list when no message is
    // open.
    std::vector<std::string> message()
    {
        GtkWidget* w = app->dialogs.message_window;
        return w ? test::label_texts(w) : std::vector<std::string>{};
    }
    static bool has(const std::vector<std::string>& texts, const std::string& t)
    {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
};

TEST_F(RadioFirmwareGtkTest, BleImageFromTheMenu)
{
    // The ".ble" image is accepted with hardware digit '0'; in WrongChipsetBothWays, digit '3'
    // refuses it.
    radio.hardware_digit = '0';
    const std::string data = test::pattern_bytes(200, 3);
    const std::string path = home.file("radio.ble");
    // The file is an 8-byte header followed by 200 data bytes, and only the data reaches the
    // module's image.
    test::write_bytes(path, "BLERADIo" + data);
    choose_later(path);
    // The checks below run right after this returns, so the chooser, the transfer and the final
    // message all happen inside this call.
    ASSERT_TRUE(app->features.run_menu_action(TXT_RADIO_FIRMWARE_UPDATE));
    // The target pads its last block, as the 64-byte case in radio_firmware_test ends at 96 bytes,
    // so only the first 200 bytes are compared.
    ASSERT_GE(target.ble_image.size(), 200u);
    EXPECT_EQ(std::string(target.ble_image.begin(), target.ble_image.begin() + 200), data);
    EXPECT_TRUE(target.stored);
    // The progress window is already closed again by the time the result message is shown.
    EXPECT_EQ(feature->view.progress_window, nullptr);
    EXPECT_TRUE(has(message(), ui_text(TXT_PROGRAMMED_OK)));
}

TEST_F(RadioFirmwareGtkTest, PackageFromTheMenu)
{
    const std::string dat = test::pattern_bytes(160, 1);
    const std::string bin = test::pattern_bytes(3000, 2);
    const std::string path = home.file("radio.zip");
    test::write_bytes(path, test::build_package(dat, bin));
    choose_later(path);
    ASSERT_TRUE(app->features.run_menu_action(TXT_RADIO_FIRMWARE_UPDATE));
    EXPECT_EQ(std::string(target.image.begin(), target.image.end()), bin);
    EXPECT_TRUE(has(message(), ui_text(TXT_PROGRAMMED_OK)));
}

TEST_F(RadioFirmwareGtkTest, CorruptedFileFromTheMenu)
{
    const std::string path = home.file("radio.ble");
    // A wrong 8-byte header must stop the update before anything reaches the module, so no block
    // is written and no flash-mode request is sent.
    test::write_bytes(path, "NOTMAGIC" + test::pattern_bytes(64, 1));
    choose_later(path);
    ASSERT_TRUE(app->features.run_menu_action(TXT_RADIO_FIRMWARE_UPDATE));
    EXPECT_TRUE(target.block_offsets.empty());
    EXPECT_EQ(target.flash_requests, 0u);
    EXPECT_TRUE(has(message(), ui_text(TXT_FILE_CORRUPTED)));
}

TEST_F(RadioFirmwareGtkTest, ProgressWindowIsModalFixedAndCannotBeClosed)
{
    // Drives the view directly, without an update, to check how the progress window is built and
    // how it behaves.
    GtkRadioFirmwareView& v = feature->view;
    v.open_progress();
    ASSERT_NE(v.progress_window, nullptr);
    GtkWindow* w = GTK_WINDOW(v.progress_window);
    EXPECT_TRUE(gtk_window_get_modal(w));
    EXPECT_FALSE(gtk_window_get_deletable(w));
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(w)), 4u);
    EXPECT_EQ(gtk_window_get_type_hint(w), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_STREQ(gtk_window_get_title(w), ui_text(TXT_LOADING_FIRMWARE));
    GtkProgressBar* bar = GTK_PROGRESS_BAR(v.progress_bar);
    EXPECT_STREQ(gtk_progress_bar_get_text(bar), ui_text(TXT_SWITCHING_TO_FLASH_MODE));
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(bar), 0.0);
    int width = 0, height = 0;
    gtk_widget_get_size_request(v.progress_bar, &width, &height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 40);
    // A delete event leaves it open.
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the event's window, hence the extra reference taken
    // here.
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(v.progress_window)));
    gtk_main_do_event(e);
    gdk_event_free(e);
    // Pumps pending events so that any destroy a handler queued would already have run before the
    // check.
    test::pump_events();
    EXPECT_NE(v.progress_window, nullptr);
    v.set_progress("45%", 0.45);
    EXPECT_STREQ(gtk_progress_bar_get_text(bar), "45%");
    // close_progress destroys the window and resets the pointer, so a later open_progress starts
    // fresh.
    v.close_progress();
    EXPECT_EQ(v.progress_window, nullptr);
}

}  // namespace
}  // namespace qv
