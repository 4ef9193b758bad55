/*
 * Tests that the dialog-bound file helpers report failures through the Dialogs message window,
 * while quiet reads stay silent. The fixture builds a Dialogs on a virtual clock and a GTK event
 * pump, and message_shows looks for an exact label text in whatever message window a helper
 * opened. Each test checks both the return value and the message_window pointer, which stays null
 * until some message has been shown.
 */
#include "ui/file_helpers_gtk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/ui_text.h"
#include "settings/temp_dir.h"
#include "support/gtk_helpers.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

class FileMessages : public ::testing::Test {
protected:
    // Language 0 gives the English texts that the expected messages are written in.
    void SetUp() override { set_language(0); }
    bool message_shows(const std::string& text)
    {
        // A null window means no message was shown, so the search reports false instead of reading
        // labels.
        if (!dialogs.message_window)
            return false;
        auto labels = test::label_texts(dialogs.message_window);
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    VirtualClock clock;
    GtkEventPump events;
    // Members are built in declaration order, so clock and events exist before dialogs takes them,
    // and they are destroyed after it.
    Dialogs dialogs{events, clock};
    test::TempDir dir;
};

TEST_F(FileMessages, ReadFailureShowsTheMessageWindow)
{
    EXPECT_FALSE(read_file(dialogs, dir.file("missing.cfg"), 100).has_value());
    ASSERT_NE(dialogs.message_window, nullptr);
    EXPECT_TRUE(message_shows("Error opening file\n" + dir.file("missing.cfg") +
                              "\nThe file or its folder does not exist."));
}

TEST_F(FileMessages, QuietReadShowsNothing)
{
    // A missing file makes the quiet read return an empty optional and leaves the window pointer
    // null.
    EXPECT_FALSE(read_file_quiet(dir.file(".quorvelix"), 4995).has_value());
    EXPECT_EQ(dialogs.message_window, nullptr);
    test::write_bytes(dir.file(".quorvelix"), "abc");
    EXPECT_EQ(read_file_quiet(dir.file(".quorvelix"), 4995), std::optional<std::string>("abc"));
}

TEST_F(FileMessages, WriteFailureShowsTheMessageWindowAndSuccessNothing)
{
    EXPECT_EQ(write_file(dialogs, dir.file("ok.cfg"), "data"), FileResult::Ok);
    EXPECT_EQ(dialogs.message_window, nullptr);
    EXPECT_EQ(read_file(dialogs, dir.file("ok.cfg"), 100), std::optional<std::string>("data"));
    EXPECT_EQ(dialogs.message_window, nullptr);

    // Open fails when the parent folders do not exist, so the result is CannotOpen and the reason
    // is the not-found text.
    EXPECT_EQ(write_file(dialogs, dir.file("no/such/folder.cfg"), "data"), FileResult::CannotOpen);
    ASSERT_NE(dialogs.message_window, nullptr);
    EXPECT_TRUE(message_shows("Error writing file\n" + dir.file("no/such/folder.cfg") +
                              "\nThe file or its folder does not exist."));
}

}  // namespace
}  // namespace qv
