// The GUI test helpers themselves: a helper whose window never shows fails
// its test at the deadline and lets the blocking call return; waiting for a
// window's layout ends once its children have the room they ask for.
#include <gtk/gtk.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/gtk_helpers.h"

namespace qv {
namespace {

// Shown modal and run until it gets a response; what came back.
gint run_dialog_with_button(const char* label)
{
    GtkWidget* dialog = gtk_dialog_new_with_buttons("Question", nullptr, GTK_DIALOG_MODAL, label,
                                                    GTK_RESPONSE_YES, nullptr);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

TEST(GtkHelpers, ClickLaterPressesTheButtonOnceItShows)
{
    std::vector<std::string> seen;
    test::click_later("Yes, go", [&](GtkWidget* window) {
        seen.push_back(gtk_window_get_title(GTK_WINDOW(window)));
    });
    EXPECT_EQ(run_dialog_with_button("Yes, go"), GTK_RESPONSE_YES);
    EXPECT_EQ(seen, (std::vector<std::string>{"Question"}));
}

gint deadline_response;

TEST(GtkHelpers, AHelperFailsAtItsDeadlineAndTheBlockingCallReturns)
{
    EXPECT_NONFATAL_FAILURE(
        {
            test::repeat_until(
                "wait for a window that never comes", [] { return false; }, 20);
            deadline_response = run_dialog_with_button("Yes");
        },
        "wait for a window that never comes: not done within 20 ticks");
    // Closed from its title bar, as a user would.
    EXPECT_EQ(deadline_response, GTK_RESPONSE_DELETE_EVENT);
    EXPECT_TRUE(test::visible_toplevels().empty());
}

TEST(GtkHelpers, HelpersStillWaitingAreDroppedAtTheEndOfATest)
{
    int calls = 0;
    test::repeat_until("never needed", [&calls] {
        ++calls;
        return false;
    });
    test::cancel_pending_helpers();
    // Ticks would come every few milliseconds; none comes now.
    GtkWidget* dialog = gtk_dialog_new();
    test::repeat_until("close the dialog", [dialog] {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    });
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    EXPECT_EQ(calls, 0);
}

TEST(GtkHelpers, WaitUntilLaidOutReturnsOnceTheGrownWindowHasAllocatedItsLabel)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* label = gtk_label_new("short");
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show_all(window);
    ASSERT_TRUE(test::wait_until_laid_out(window));

    // A longer text makes the window ask the X server for more room; the
    // label gets it only after the server's answer.
    gtk_label_set_text(GTK_LABEL(label), std::string(120, 'W').c_str());
    ASSERT_TRUE(test::wait_until_laid_out(window));
    GtkRequisition wanted{};
    gtk_widget_size_request(label, &wanted);
    GtkAllocation given{};
    gtk_widget_get_allocation(label, &given);
    EXPECT_GE(given.width, wanted.width);
    EXPECT_GE(given.height, wanted.height);
    EXPECT_TRUE(test::laid_out(window));
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace qv
