// GUI tests run real GTK widgets; they need a display (Xvfb in CI) to run,
// but not to be listed: the build lists them to register each with ctest.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "support/gtk_helpers.h"
#include "support/test_environment.h"

namespace {

// A helper still waiting for a window when its test ends must not act in
// the next test.
class DropPendingHelpers final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { qv::test::cancel_pending_helpers(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qv::test::list_tests_requested(argc, argv))
        return qv::test::list_tests();
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // lists and runs nothing

    qv::test::install_test_environment();
    // GLib reads the data folder once and GTK's list of recently used files
    // is written there long after the test that chose a file: fix it now,
    // in the HOME that lives as long as the program, not in a test's own.
    g_get_user_data_dir();
    // The X server resets when its last client leaves, and a test program
    // started in that moment finds no display for a few milliseconds (one
    // ctest entry per test makes that common): look again for up to 2 s.
    bool display = false;
    for (int attempt = 0; attempt < 40 && !display; ++attempt) {
        display = gtk_init_check(&argc, &argv);
        if (!display)
            usleep(50 * 1000);
    }
    if (!display) {
        std::fprintf(stderr, "GUI tests need a display (run them under xvfb-run)\n");
        return 1;
    }
    // A GTK or GLib warning is a fault of the code under test.
    g_log_set_always_fatal(
        static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropPendingHelpers);
    return RUN_ALL_TESTS();
}
