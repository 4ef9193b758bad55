// The standard dialogs as the user sees them.
#include <gtest/gtest.h>

#include <string>

#include "i18n/ui_text.h"
#include "platform/clock.h"
#include "support/gtk_helpers.h"
#include "ui/dialogs_gtk.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

// Shared between the test body and the timeout callback, which runs while ask_question waits on
// its dialog and stores what it measured here.
struct QuestionLook {
    Dialogs* dialogs = nullptr;
    int ticks = 0;
    bool seen = false;
    GtkAllocation label{}, window{};
};

TEST(QuestionDialog, TextKeepsAMarginFromTheEdges)
{
    set_language(0);
    VirtualClock clock;
    GtkEventPump events;
    Dialogs dialogs{events, clock};
    QuestionLook look;
    look.dialogs = &dialogs;
    // The timeout is registered before ask_question blocks, so its callback runs with the dialog
    // open; returning TRUE keeps it polling every 5 ms until the dialog is mapped.
    g_timeout_add(
        5,
        +[](gpointer d) -> gboolean {
            auto* l = static_cast<QuestionLook*>(d);
            GtkWidget* q = l->dialogs->question_dialog;
            if (++l->ticks > 2000)  // ten seconds: give up, the test fails
                return FALSE;
            if (!q || !gtk_widget_get_mapped(q))
                return TRUE;
            for (GtkWidget* w : test::all_widgets(q))
                if (GTK_IS_LABEL(w) && gtk_label_get_text(GTK_LABEL(w)) == std::string("Really?")) {
                    l->label = w->allocation;
                    l->seen = true;
                }
            // Both allocations are read before the response below closes the dialog.
            l->window = q->allocation;
            // A reject response ends the dialog, so ask_question returns false, as checked below.
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_REJECT);
            return FALSE;
        },
        &look);
    EXPECT_FALSE(dialogs.ask_question(nullptr, "Really?"));
    ASSERT_TRUE(look.seen);
    EXPECT_GE(look.label.x, 10);
    EXPECT_GE(look.label.y, 10);
    // Only the left, top and right margins are compared; the label's bottom edge is not checked.
    EXPECT_LE(look.label.x + look.label.width, look.window.width - 10);
}

}  // namespace
}  // namespace qv
