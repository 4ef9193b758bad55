// The tests without a display.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest leaves this flag in argv, and listing returns before any HOME or watchdog is
    // installed.
    if (qv::test::list_tests_requested(argc, argv))
        return qv::test::list_tests();
    qv::test::install_test_environment();
    return RUN_ALL_TESTS();
}
