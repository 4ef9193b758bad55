/*
 * Runs the refusal of a second instance in a death test. A helper clicks OK on the dialog, first
 * printing a marker to stderr if one of its labels shows the run-only-once text. The child must
 * then exit with status 1 with that marker in its output.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/startup_gtk.h"
#include "i18n/ui_text.h"
#include "support/gtk_helpers.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

TEST(SingleInstance, SecondInstanceExitsWithStatusOneOnlyAfterOk)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RealClock clock;
            GtkEventPump events;
            test::click_later("OK", [](GtkWidget* window) {
                for (const std::string& t : test::label_texts(window))
                    if (t == ui_text(TXT_RUN_ONLY_ONCE))
                        std::fprintf(stderr, "message shown\n");
            });
            refuse_second_instance(events, clock);
        },
        testing::ExitedWithCode(1), "message shown");
}

}  // namespace
}  // namespace qv
