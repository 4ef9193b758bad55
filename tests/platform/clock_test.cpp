/*
 * Checks the virtual clock: sleeping moves the tick, the wall time given at construction gains a
 * second only after a whole 1000 ms (999 ms still reads 1000), and sleeping until an earlier tick
 * changes nothing.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace qv {

TEST(VirtualClock, SleepAdvancesTimeAndWallClock)
{
    VirtualClock clock(1000);
    EXPECT_EQ(clock.now_ms(), 0u);
    clock.sleep_ms(999);
    EXPECT_EQ(clock.wall_time(), 1000);
    clock.sleep_ms(1);
    EXPECT_EQ(clock.now_ms(), 1000u);
    EXPECT_EQ(clock.wall_time(), 1001);
}

}  // namespace qv

namespace qv {

TEST(VirtualClock, SleepUntilReachesTheTickAndNeverGoesBack)
{
    VirtualClock clock;
    clock.sleep_until_ms(250);
    EXPECT_EQ(clock.now_ms(), 250u);
    clock.sleep_until_ms(100);
    EXPECT_EQ(clock.now_ms(), 250u);
}

}  // namespace qv
