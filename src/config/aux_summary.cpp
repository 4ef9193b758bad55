/*
 * Maps an AUX summary mode to the row's text through a table indexed by the mode; index 0, and any
 * mode outside 0 to 17, gives "not connected".
 */
#include "config/aux_summary.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<TextId, AUX_SUMMARY_MODES + 1> AUX_SUMMARY_TEXTS = {
    TXT_AUX_NOT_CONNECTED, TXT_AUX_MODE_1,  TXT_AUX_MODE_2,  TXT_AUX_MODE_3,  TXT_AUX_MODE_4,
    TXT_AUX_MODE_5,        TXT_AUX_MODE_6,  TXT_AUX_MODE_7,  TXT_AUX_MODE_8,  TXT_AUX_MODE_9,
    TXT_AUX_MODE_10,       TXT_AUX_MODE_11, TXT_AUX_MODE_12, TXT_AUX_MODE_13, TXT_AUX_MODE_14,
    TXT_AUX_MODE_15,       TXT_AUX_MODE_16, TXT_AUX_MODE_17,
};

}  // namespace

TextId aux_summary_text(AuxSummary summary)
{
    if (summary.mode < 0 || summary.mode > AUX_SUMMARY_MODES)
        return TXT_AUX_NOT_CONNECTED;
    // Mode 5, for example, reads entry 5, TXT_AUX_MODE_5.
    return AUX_SUMMARY_TEXTS[static_cast<size_t>(summary.mode)];
}

}  // namespace qv
