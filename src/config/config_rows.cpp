#include "config/config_rows.h"

#include <cctype>

#include "config/config_io.h"
#include "config/firmware_versions.h"
#include "i18n/text_format.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

using F = ConfigField;

// Cut a leading "<digits>. " (after any blanks) from a caption.
std::string without_number(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
    size_t i = start;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == start || i >= text.size() || text[i] != '.')
        return text;
    ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return text.substr(i);
}

}  // namespace

std::vector<ConfigRow> config_rows(uint32_t fw)
{
    const bool page2 = fw >= FW_3_80;
    std::vector<ConfigRow> rows;
    int next = 1;
    // `numbered`: the row takes a number even when it is not shown.
    auto add = [&](int page, RowKind kind, F field, TextId caption, bool exists,
                   bool numbered = false) {
        ConfigRow row;
        row.page = page;
        row.kind = kind;
        row.field = field;
        row.caption = caption;
        row.exists = exists;
        if (exists || numbered)
            row.number = next++;
        rows.push_back(row);
    };
    auto option = [&](int page, F field, TextId caption) {
        add(page, RowKind::Option, field, caption, page == 1 || page2);
    };

    option(1, F::OperatingMode, TXT_ROW_OPERATING_MODE);
    add(1, RowKind::Vehicle, F::CarNumber, TXT_ROW_VEHICLE_TYPE, true);
    add(1, RowKind::CanLevel, F::CanLevel, TXT_ROW_CAN_LEVEL, true);
    option(1, F::GreyWireActiveSignal, TXT_ROW_GREY_WIRE);
    option(1, F::GreyWireSignalMinLength, TXT_ROW_IN1_TIME);
    option(1, F::HazardLightsMode, TXT_ROW_HAZARD_MODE);
    option(1, F::CanBusControl, TXT_ROW_CAN_CONTROL);
    option(1, F::AudibleConfirmation, TXT_ROW_AUDIBLE);
    // The same byte: on/off before 3.80, pulse lengths from it.
    option(1, F::PowerWindows, page2 ? TXT_ROW_PULSE_LENGTH : TXT_ROW_POWER_WINDOWS);
    option(1, F::Rearming, TXT_ROW_REARMING);
    option(1, F::DisarmingOrvikRemotesOnly, TXT_ROW_REMOTE_AUTH);
    // The ignore code moved to the head of page 2 when that page came.
    if (!page2)
        add(1, RowKind::IgnoreCode, F::CanBusIgnoreCode, TXT_ROW_IGNORE_CODE, true);
    option(1, F::AntiHijackFunction, TXT_ROW_ANTI_HIJACK);
    add(1, RowKind::AuxSummary, F::OperatingMode, TXT_ROW_AUX_CONFIG, true);
    option(1, F::Immobiliser, TXT_ROW_IMMOBILIZER);
    option(1, F::Siren, TXT_ROW_SIREN);
    add(1, RowKind::PowerStatus, F::SmsPowerSupplyStatus, TXT_ROW_POWER_STATUS, true);

    if (page2)
        add(2, RowKind::IgnoreCode, F::CanBusIgnoreCode, TXT_ROW_IGNORE_CODE, true);
    option(2, F::InhibitArm, TXT_ROW_INHIBIT_ARM);
    option(2, F::HazardBlink, TXT_ROW_HAZARD_BLINK);
    option(2, F::DTrunkCheck, TXT_ROW_TRUNK_CHECK);
    add(2, RowKind::Pair, F::DoorsUnlockWithTrunk, TXT_ROW_TRUNK_DISARM,
        config_row_exists(F::DoorsUnlockWithTrunk, fw));
    add(2, RowKind::Pair, F::Prealarm3x, TXT_ROW_PREALARM, config_row_exists(F::Prealarm3x, fw));
    // Page 2 keeps a place for the white-red row before the firmware has it.
    add(2, RowKind::Option, F::WejDod, TXT_ROW_ADDITIONAL_INPUT, config_row_exists(F::WejDod, fw),
        page2);
    add(2, RowKind::Pair, F::AutorizePa, TXT_ROW_AUTHORIZE_PA,
        config_row_exists(F::AutorizePa, fw));
    return rows;
}

std::string row_caption_text(const ConfigRow& row)
{
    switch (row.kind) {
    case RowKind::Vehicle:
        // The text carries its own number ("2. Vehicle type:").
        return without_number(ui_text(row.caption));
    case RowKind::CanLevel: return without_number(format_text(row.caption, {row.number, ""}));
    default: return ui_text(row.caption);
    }
}

const char* option_text(std::string_view english)
{
    for (int n = 0; n < UI_TEXT_COUNT; ++n)
        if (english == ui_text_in(0, TextId{n}))
            return ui_text(TextId{n});
    // Not in the tables: shown as it is (the strings of config_fields.cpp
    // live for the whole program).
    return english.data();
}

}  // namespace qv
