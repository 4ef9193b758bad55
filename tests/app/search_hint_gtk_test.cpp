// The main window while no programmer is found: "Searching for device..."
// at first; after a few seconds of searching the status line adds what to
// check (cable and light, the udev rule, --simulate). A programmer found
// ends it, and a new search starts the wait again.
#include <gtest/gtest.h>

#include <string>

#include "app/application_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/hid_hidapi.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

class SearchHintTest : public ::testing::Test, protected test::ProgramRig {
protected:
    void TearDown() override { stop_program(); }
    std::string status() const { return gtk_label_get_text(GTK_LABEL(app->window.status_label)); }
    // Turns the loop until `ms` of the clock have passed.
    void search_for(uint64_t ms)
    {
        const uint64_t end = clock.now_ms() + ms;
        for (int i = 0; i < PROGRAM_TURN_LIMIT && clock.now_ms() < end; ++i)
            app->turn();
        ASSERT_GE(clock.now_ms(), end);
    }
    static constexpr int PROGRAM_TURN_LIMIT = 1000;
};

TEST_F(SearchHintTest, ALongSearchSaysWhatToCheck)
{
    const std::string searching = ui_text(TXT_SEARCHING);
    const std::string hinted =
        searching + "\n" + format_text(TXT_NO_PROGRAMMER_HINT, {UDEV_RULE_PATH});
    bus.plug_kind(SimKind::Wide);
    bus.unplug();
    start_program();
    app->turn();
    EXPECT_EQ(status(), searching);
    search_for(SEARCH_HINT_AFTER_MS / 2);
    EXPECT_EQ(status(), searching);
    search_for(SEARCH_HINT_AFTER_MS / 2 + 200);
    EXPECT_EQ(status(), hinted);

    bus.replug();
    ASSERT_TRUE(run_until(SessionRunning));
    EXPECT_EQ(status().find(format_text(TXT_NO_PROGRAMMER_HINT, {UDEV_RULE_PATH})),
              std::string::npos);

    // Gone again: the wait starts anew.
    bus.unplug();
    app->turn();
    app->turn();
    EXPECT_EQ(status(), searching);
    search_for(SEARCH_HINT_AFTER_MS + 200);
    EXPECT_EQ(status(), hinted);
}

}  // namespace
}  // namespace qv
