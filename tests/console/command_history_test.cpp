// The console's command history: 100 slots with wrap-around.
#include <gtest/gtest.h>

#include "console/command_history.h"

namespace qv {
namespace {

TEST(CommandHistory, UpFromSlotZeroGoesToSlotNinetyNine)
{
    CommandHistory h;
    EXPECT_EQ(h.cursor(), 0);
    const HistorySlot& s = h.browse(-1, "05", "typed");
    EXPECT_EQ(h.cursor(), 99);
    EXPECT_EQ(s.command, "");
    // What stood in the entries went into slot 0.
    EXPECT_EQ(h.slot(0).command, "05");
    EXPECT_EQ(h.slot(0).data, "typed");
    h.browse(+1, "", "");
    EXPECT_EQ(h.cursor(), 0);
    EXPECT_EQ(h.slot(0).command, "05");  // Down brought slot 0 back
}

TEST(CommandHistory, RememberedRequestsAreBrowsedBack)
{
    CommandHistory h;
    h.remember("05", "\\x02\\x00\\x09");
    h.remember("07", "");
    h.remember("07", "");  // the same as the last: not stored again
    EXPECT_EQ(h.last_written(), 2);
    EXPECT_EQ(h.cursor(), 2);
    EXPECT_EQ(h.browse(-1, "07", "").command, "05");
    EXPECT_EQ(h.slot(h.cursor()).data, "\\x02\\x00\\x09");
    h.remember("07", "1");  // differs in its data
    EXPECT_EQ(h.last_written(), 3);
}

TEST(CommandHistory, LastWrittenWrapsAndSlotsAreCut)
{
    CommandHistory h;
    for (int i = 0; i < 100; ++i)
        h.remember(std::to_string(i % 10) + "B", std::to_string(i));
    EXPECT_EQ(h.last_written(), 0);  // 100 requests: 1..99, then 0
    h.remember("FFBx", std::string(150, 'd'));
    EXPECT_EQ(h.last_written(), 1);
    EXPECT_EQ(h.slot(1).command, "FFB");
    EXPECT_EQ(h.slot(1).data.size(), 99u);
}

}  // namespace
}  // namespace qv
