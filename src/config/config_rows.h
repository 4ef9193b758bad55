// The rows of the settings pages, free of the toolkit: for a firmware
// version, every row in page order with its number, its page, its caption
// text and what it shows. The pages build from this list, and everything
// that talks about "row 12" (the comparison with a file) reads it too, so
// the two cannot drift apart.
//
// Page 1 is always there; page 2 ("Settings 2") from firmware 3.80. A row
// the firmware does not have is still listed (exists == false) where the
// newest firmware shows it: firmware without the page 2 lists its rows
// without a number; the white-red row keeps its number on page 2 while it
// is not shown; any other missing row has no number, the rows after it
// move up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "i18n/text_ids.h"

namespace qv {

enum class RowKind {
    Option,       // a combo box of the field's Option list
    Pair,         // a Pair of radio buttons (the Option list's order)
    Vehicle,      // row 2: make and model (the field is carnumber)
    CanLevel,     // row 3: the CAN level entry (canlevel)
    IgnoreCode,   // the CAN ignore code entry (canbusignorecode)
    AuxSummary,   // the AUX configuration read from the unit: no field of the record
    PowerStatus,  // smspowersupplystatus, with the supply selector and the voltage field
};

struct ConfigRow {
    int number = 0;  // as the caption shows it; 0 for a row without a number
    int page = 1;    // 1 or 2
    RowKind kind = RowKind::Option;
    ConfigField field = ConfigField::OperatingMode;  // meaningless for aux_summary
    TextId caption{0};
    bool exists = true;  // shown on this firmware
};

// Every row for a unit with this firmware_version, in page order (page 1,
// then page 2), missing rows included as described above.
std::vector<ConfigRow> config_rows(uint32_t firmware_version);

// A row's caption in the current language without its number: "Vehicle
// type:", "CAN-bus level selection:", "Wired siren type:" ...
std::string row_caption_text(const ConfigRow& row);

// The current language's text for an English option text of
// config_fields.h (the English table names the text); the English text
// itself when no table entry carries it.
const char* option_text(std::string_view english);

}  // namespace qv
