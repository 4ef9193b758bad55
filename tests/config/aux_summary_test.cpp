// Row 14's text for each AUX summary the accessory modules give: by name,
// so a mode never lands on a neighbouring text.
#include "config/aux_summary.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AuxSummary, EachModeHasItsOwnTextAndAnythingElseReadsNotConnected)
{
    const struct {
        int mode;
        TextId text;
    } cases[] = {
        {0, TXT_AUX_NOT_CONNECTED},  {1, TXT_AUX_MODE_1},         {2, TXT_AUX_MODE_2},
        {3, TXT_AUX_MODE_3},         {4, TXT_AUX_MODE_4},         {5, TXT_AUX_MODE_5},
        {6, TXT_AUX_MODE_6},         {7, TXT_AUX_MODE_7},         {8, TXT_AUX_MODE_8},
        {9, TXT_AUX_MODE_9},         {10, TXT_AUX_MODE_10},       {11, TXT_AUX_MODE_11},
        {12, TXT_AUX_MODE_12},       {13, TXT_AUX_MODE_13},       {14, TXT_AUX_MODE_14},
        {15, TXT_AUX_MODE_15},       {16, TXT_AUX_MODE_16},       {17, TXT_AUX_MODE_17},
        {18, TXT_AUX_NOT_CONNECTED}, {-1, TXT_AUX_NOT_CONNECTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aux_summary_text(AuxSummary{c.mode}), c.text) << c.mode;
}

}  // namespace
}  // namespace qv
