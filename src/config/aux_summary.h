// Row 14 of the settings pages, the AUX summary: what the accessory modules
// registered on the unit come to. The configuration feature owns the row;
// the accessory modules feature reads the summary from the unit.
#pragma once
#include <string_view>

#include "i18n/text_ids.h"

namespace qv {

// The AUX mode in effect (the AUX module's, or the VEV-IVADOR module's):
// 0 for none, else 1 to AUX_SUMMARY_MODES.
struct AuxSummary {
    int mode = 0;
};
constexpr int AUX_SUMMARY_MODES = 17;

// The row's text: "not connected" for 0 and for a mode out of range.
TextId aux_summary_text(AuxSummary summary);

// What the pages ask after each load of the unit's configuration, and when
// told to show the summary again (the accessory modules feature provides
// it).
class AuxSummarySource {
public:
    static constexpr std::string_view interface_name = "AUX summary source";
    virtual ~AuxSummarySource() = default;
    // The summary as the unit holds it now; none when it cannot be read.
    virtual AuxSummary read_aux_summary() = 0;
};

// What the pages offer: read the summary again and show it, after a
// registration or mode of the AUX or VEV-IVADOR module changed (the
// configuration feature provides it). Nothing happens while the pages are
// not built.
class AuxSummaryRow {
public:
    static constexpr std::string_view interface_name = "AUX summary row";
    virtual ~AuxSummaryRow() = default;
    virtual void refresh_aux_summary() = 0;
};

}  // namespace qv
