/*
 * fatal_error prints "ERROR: ", its text and a newline, then exits with status 1.
 */
#include <gtest/gtest.h>

#include "platform/fatal_error.h"

namespace qv {
namespace {

TEST(FatalError, PrintsTheTextAndExitsWithStatusOne)
{
    EXPECT_EXIT(fatal_error("hid_init"), testing::ExitedWithCode(1), "^ERROR: hid_init\n$");
}

}  // namespace
}  // namespace qv
