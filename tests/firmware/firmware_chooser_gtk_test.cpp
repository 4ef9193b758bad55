// "Select firmware file": where it opens and how Escape closes it.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "firmware/firmware_chooser_gtk.h"
#include "settings/settings.h"
#include "settings/temp_dir.h"
#include "support/link_rig.h"

namespace qv {
namespace {

// Runs GTK's pending events, then acts once on the open chooser.
class ChooserPump final : public EventPump {
public:
    std::function<void(GtkWidget*)> act;
    std::optional<std::string> start_folder;
    int turns = 0;

    void pump() override
    {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (++turns > 2000) {
            ADD_FAILURE() << "the chooser never closed";
            if (GtkWidget* c = open_file_chooser())
                gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL);
            return;
        }
        GtkWidget* chooser = open_file_chooser();
        if (!chooser || !act)
            return;
        if (gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
            start_folder = f;
            g_free(f);
        }
        auto once = std::move(act);
        act = nullptr;
        once(chooser);
    }
};

struct ChooserTest : ::testing::Test {
    test::TempDir dir;
    Settings settings{dir.file("settings")};
    test::SimLinkRig rig;
    ChooserPump pump;

    std::optional<std::string> run()
    {
        return choose_file({"*.bin"}, "Select firmware file", settings, rig.link, rig.clock, pump);
    }
};

// Escape is the dialog's "close": it must end the choice with nothing chosen
// and leave one destruction of the dialog (a second one is a GTK critical,
// fatal in these tests).
TEST_F(ChooserTest, EscapeCancelsAndTheDialogIsDestroyedOnce)
{
    GtkWidget* seen = nullptr;
    pump.act = [&](GtkWidget* chooser) {
        seen = chooser;
        g_object_add_weak_pointer(G_OBJECT(chooser), reinterpret_cast<gpointer*>(&seen));
        g_signal_emit_by_name(chooser, "close");
    };
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(open_file_chooser(), nullptr);
    EXPECT_EQ(seen, nullptr) << "the dialog outlived the choice";
}

TEST_F(ChooserTest, OpensInTheLastFirmwareFolder)
{
    test::TempDir firmware;
    settings.last_folder = firmware.path();
    pump.act = [](GtkWidget* c) { gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL); };
    run();
    EXPECT_EQ(pump.start_folder, firmware.path());
}

// Without a folder of its own the chooser would show "Recently Used", where
// a typed name cannot be opened: it starts in a real folder instead.
TEST_F(ChooserTest, WithoutAFolderOfItsOwnStartsInAFolder)
{
    settings.last_folder = dir.file("gone");
    pump.act = [](GtkWidget* c) { gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL); };
    run();
    ASSERT_TRUE(pump.start_folder.has_value()) << "the chooser opened on no folder";
    EXPECT_NE(*pump.start_folder, dir.file("gone"));
}

}  // namespace
}  // namespace qv
