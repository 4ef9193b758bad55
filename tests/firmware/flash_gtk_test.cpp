// The firmware windows for real: the progress window, and "Change firmware"
// clicked through from the version dialog to a flashed unit.
#include <gtest/gtest.h>

#include <string>

#include "app/application_gtk.h"
#include "firmware/firmware_chooser_gtk.h"
#include "firmware/firmware_install_gtk.h"
#include "firmware/flash_progress_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_firmware_image.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

// Fixture that runs the real GTK application against the simulated bus. Each test arranges the bus
// first and then calls start(), because the application is built only inside start().
class FlashWindowsTest : public ::testing::Test, protected test::ProgramRig {
protected:
    // The simulated bootloader is installed when the fixture is built. Its counters and flash can
    // then be checked after any run, and the shared pointer keeps that state alive for the whole
    // test.
    std::shared_ptr<SimBootloaderState> bootloader = install_sim_bootloader(bus);
    // Temporary folder that serves both as the firmware folder and as the place test files are
    // written to.
    test::TempDir dir;

    void start()
    {
        app = std::make_unique<Application>(bus, clock, options);
        FirmwareFeature* firmware = app->features.find<FirmwareFeature>();
        ASSERT_NE(firmware, nullptr);
        // The CAN level is pinned to 136, which the change-firmware test needs so that the GRP_B
        // variant is the one chosen among the 0210 files.
        firmware->can_level = [] { return int64_t{136}; };
        // Pointing the firmware folder at the temporary directory means the version list comes
        // only from files the tests write.
        firmware->folder = dir.path();
        app->build_window();
    }
    // Cleanup sits in TearDown so it still runs when an ASSERT inside start() or a test body ends
    // the test early.
    void TearDown() override { stop_program(); }
};

TEST_F(FlashWindowsTest, ProgressWindowIsModalFixedAndCannotBeClosed)
{
    start();
    GtkFlashView view(app->services);
    view.open_progress();
    test::pump_events();
    GtkWidget* w = view.progress_window;
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), ui_text(TXT_LOADING_FIRMWARE));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w)));
    EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(w)));
    // The expected border (4) and part sizes (600 by 40) are fixed layout values that the test
    // pins exactly.
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(w)), 4u);
    for (GtkWidget* part : {view.progress_label, view.progress_bar}) {
        gint width = 0, height = 0;
        gtk_widget_get_size_request(part, &width, &height);
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 40);
    }
    EXPECT_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(view.progress_bar)), 0.0);

    // The window manager's close request is swallowed.
    GdkEvent* del = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the window held by the event, so the event gets its own reference
    // here.
    del->any.window = GDK_WINDOW(g_object_ref(w->window));
    // gtk_widget_event returns TRUE only when a handler stops the delete event; without that, the
    // default handler would destroy the window.
    EXPECT_TRUE(gtk_widget_event(w, del));
    gdk_event_free(del);
    test::pump_events();
    // The view's pointer is unchanged, so nothing treated the swallowed close as the window going
    // away.
    EXPECT_EQ(view.progress_window, w);
    EXPECT_TRUE(gtk_widget_get_visible(w));

    view.set_progress_label("Firmware RU612 bootloader ver 1.2");
    view.set_progress_text("42%");
    view.set_progress_fraction(0.421);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view.progress_label)),
                 "Firmware RU612 bootloader ver 1.2");
    EXPECT_STREQ(gtk_progress_bar_get_text(GTK_PROGRESS_BAR(view.progress_bar)), "42%");
    // The fraction reads back as 0.421 unrounded, so the setter passes its value straight to the
    // bar.
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(view.progress_bar)), 0.421);
    view.close_progress();
    // close_progress clears the pointer as well as the window, so a later open starts fresh.
    EXPECT_EQ(view.progress_window, nullptr);
}

// The user's side of a refused file chosen from the bootloader dialog:
// "Program", the file in the chooser, then what shows next.
struct BadFileSteps {
    Application* app = nullptr;
    std::string file;
    // Steps are 0 to press Program, 1 to fill the chooser, 2 to read and answer the message, and 3
    // for done.
    int step = 0;
    // The timer fires every 5 ms, so 2000 ticks is about ten seconds.
    int ticks = 0;
    // The filename is set only once, so later ticks wait for it rather than setting it again.
    bool filename_set = false;
    std::string filter_name;
    bool message_alone = false;  // the message showed with no chooser and no bootloader dialog
    std::vector<std::string> message;
};

TEST_F(FlashWindowsTest, RefusedFileFromTheBootloaderDialogStaysUntilOk)
{
    std::vector<uint8_t> bad = make_firmware_file(std::vector<uint8_t>(20000, 0x11));
    bad[14] ^= 0xFF;  // CRC
    test::write_bytes(dir.file("bad.bin"), std::string(bad.begin(), bad.end()));
    bus.plug_kind(SimKind::Bootloader);
    start();

    BadFileSteps steps;
    steps.app = app.get();
    steps.file = dir.file("bad.bin");
    // The timer plays the user while app->turn() blocks in the dialogs. Each window appears only
    // after the previous step, so every tick polls for the one the current step expects.
    const guint timer = g_timeout_add(
        5,
        +[](gpointer d) -> gboolean {
            auto* st = static_cast<BadFileSteps*>(d);
            if (++st->ticks > 2000)  // ten seconds: give up, the test fails
                return FALSE;
            if (st->step == 0) {
                for (GtkWidget* top : test::visible_toplevels())
                    if (GtkWidget* b = test::find_button(top, ui_text(TXT_PROGRAM))) {
                        gtk_button_clicked(GTK_BUTTON(b));
                        st->step = 1;
                    }
            } else if (st->step == 1) {
                // Returning TRUE keeps the timer alive until the chooser has opened.
                GtkWidget* chooser = open_file_chooser();
                if (!chooser)
                    return TRUE;
                if (!st->filename_set) {
                    if (GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)))
                        if (const gchar* name = gtk_file_filter_get_name(f))
                            st->filter_name = name;
                    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), st->file.c_str());
                    st->filename_set = true;
                }
                gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
                // The chooser is answered only once it reports the chosen path back, so a tick
                // before the selection takes effect just waits.
                const bool ready = chosen && st->file == chosen;
                g_free(chosen);
                if (ready) {
                    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
                    st->step = 2;
                }
            } else if (st->step == 2) {
                GtkWidget* w = st->app->dialogs.message_window;
                if (!w)
                    return TRUE;
                st->message = test::label_texts(w);
                bool program_shown = false;
                for (GtkWidget* top : test::visible_toplevels())
                    if (test::find_button(top, ui_text(TXT_PROGRAM)))
                        program_shown = true;
                // Only the message is expected on screen; a visible Program button or an open
                // chooser would both make this false.
                st->message_alone = !program_shown && open_file_chooser() == nullptr;
                if (GtkWidget* ok = test::find_button(w, "OK"))
                    gtk_button_clicked(GTK_BUTTON(ok));
                st->step = 3;
                // Returning FALSE removes the timer once the OK button is clicked.
                return FALSE;
            }
            return TRUE;
        },
        &steps);

    app->turn();  // the bootloader dialog, "Program", the chooser, the refusal
    // A timer that returned FALSE (after the step-3 answer or after the ten-second limit) is
    // already gone. Only a timer still live is removed here.
    if (steps.step != 3 && steps.ticks <= 2000)
        g_source_remove(timer);

    ASSERT_EQ(steps.step, 3) << "the run ended before the message was answered";
    EXPECT_EQ(steps.filter_name, "*.bin") << "the chooser names its filter";
    EXPECT_TRUE(steps.message_alone);
    EXPECT_NE(std::find(steps.message.begin(), steps.message.end(), ui_text(TXT_FILE_CORRUPTED)),
              steps.message.end());
    EXPECT_EQ(app->dialogs.message_window, nullptr);
    // No erase shows the refused file never reached the flash.
    EXPECT_EQ(bootloader->erases, 0u);
}

TEST_F(FlashWindowsTest, ChangeFirmwareFromTheVersionDialogFlashesTheUnit)
{
    // Two releases; version 210 comes in group variants, and the CAN level
    // (136) needs the B file.
    std::vector<uint8_t> image_a(30000, 0xA5);
    std::vector<uint8_t> image_b(30000);
    // Image B varies from byte to byte, unlike image A's constant 0xA5. The flash comparison at
    // the end can therefore tell which file was written.
    for (size_t i = 0; i < image_b.size(); ++i)
        image_b[i] = static_cast<uint8_t>(i * 13 + 1);
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& image) {
        const std::vector<uint8_t> f = make_firmware_file(image);
        test::write_bytes(dir.file(name), std::string(f.begin(), f.end()));
    };
    write("RU612_v_0105.bin", image_a);
    write("RU612_v_0210_CAN_LEVEL_GRP_A.bin", image_a);
    write("RU612_v_0210_CAN_LEVEL_GRP_B.bin", image_b);

    bus.plug_kind(SimKind::Wide);
    start();
    // The unit must be identified before the menu action, or the version dialog has nothing to
    // flash.
    ASSERT_TRUE(run_until(SessionRunning));

    std::vector<std::string> rows;
    // -2 tells "combo box never seen" apart from GTK's -1, which means no row is active.
    int active = -2;
    test::click_later(ui_text(TXT_PROGRAM), [&](GtkWidget* top) {
        for (GtkWidget* wd : test::all_widgets(top))
            if (GTK_IS_COMBO_BOX(wd)) {
                GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(wd));
                GtkTreeIter it;
                for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
                     ok = gtk_tree_model_iter_next(model, &it)) {
                    gchar* text = nullptr;
                    // Column 0 holds the row text; gtk_tree_model_get hands back a copy, which is
                    // freed after use.
                    gtk_tree_model_get(model, &it, 0, &text, -1);
                    rows.push_back(text ? text : "");
                    g_free(text);
                }
                active = gtk_combo_box_get_active(GTK_COMBO_BOX(wd));
            }
    });
    std::vector<std::string> message;
    // The message's labels are recorded when it appears, before OK closes it.
    test::click_later("OK", [&](GtkWidget* top) { message = test::label_texts(top); });

    app->features.run_menu_action(TXT_MENU_CHANGE_FIRMWARE);

    // Each version is listed once no matter how many group files it has, and index 1 (0210) is
    // preselected.
    EXPECT_EQ(rows, (std::vector<std::string>{"RU612 version 0105", "RU612 version 0210"}));
    EXPECT_EQ(active, 1);
    EXPECT_NE(std::find(message.begin(), message.end(), ui_text(TXT_PROGRAMMED_OK)), message.end());
    EXPECT_EQ(app->dialogs.message_window, nullptr);
    for (GtkWidget* top : test::visible_toplevels())
        EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(top)), ui_text(TXT_LOADING_FIRMWARE));

    // The B file went into the flash, and the unit is found again.
    const std::vector<uint8_t>& flash = bootloader->flash.bytes();
    EXPECT_TRUE(std::equal(image_b.begin(), image_b.end(), flash.begin()));
    EXPECT_TRUE(bootloader->flash.app_valid());
    // The link is closed after flashing, so the next turn has to search for the unit again.
    EXPECT_FALSE(app->link.is_open());
    app->turn();
    EXPECT_EQ(app->loop.session.session_state, SessionIdentifying)
        << "searched and found the programmer";
    EXPECT_TRUE(run_until(SessionRunning));
}

}  // namespace
}  // namespace qv
