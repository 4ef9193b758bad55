/*
 * Checks that screen_minima takes the smallest width and the smallest height, less 80, over all
 * work areas, and that screen_too_small flags anything under 1010 wide or 680 high. With no work
 * area known, both minima come out as 10000, which is never too small.
 */
#include <gtest/gtest.h>

#include "platform/screen.h"

namespace qv {
namespace {

TEST(ScreenSize, SmallestWorkAreaDecides)
{
    struct Case {
        std::vector<WorkArea> areas;
        bool maximised;
    };
    const Case cases[] = {
        {{{1010, 760}}, false},
        {{{1009, 760}}, true},                 // one pixel too narrow
        {{{1010, 759}}, true},                 // 759 - 80 = 679
        {{{1920, 1080}, {1009, 1200}}, true},  // the smallest monitor counts
        {{{1920, 1080}, {1280, 1024}}, false},
        {{}, false},  // no monitor known: 10000 both
    };
    for (const Case& c : cases) {
        ScreenMinima m = screen_minima(c.areas);
        EXPECT_EQ(screen_too_small(m), c.maximised) << m.width << " x " << m.height;
    }
    // Width is the smaller of 1920 and 1280; height is the smaller of 1080 and 1024 less 80, so
    // 1024 - 80 = 944.
    ScreenMinima m = screen_minima({{1920, 1080}, {1280, 1024}});
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 944);
}

}  // namespace
}  // namespace qv
