// The rows of the settings pages by firmware: numbers, pages, captions and
// the rows a firmware does not have.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/config_rows.h"
#include "i18n/ui_text.h"

namespace qv {
namespace {

using F = ConfigField;

// One row's expected values; exists false marks a row the firmware lacks, which still gets a page
// and may keep a number (WejDod on 0x0350 keeps 22).
struct Expected {
    ConfigField field;
    RowKind kind;
    int number;  // 0: no number
    int page;
    bool exists;
};

// The rows that carry a field of the record (the AUX row has none).
std::vector<Expected> field_rows(uint32_t firmware)
{
    // Copies every row except the AuxSummary one, in the order config_rows gives them, so the
    // comparison checks the order too.
    std::vector<Expected> out;
    for (const ConfigRow& r : config_rows(firmware))
        if (r.kind != RowKind::AuxSummary)
            out.push_back({r.field, r.kind, r.number, r.page, r.exists});
    return out;
}

// EXPECT_EQ on two vectors of Expected compares them element by element with this, so all five
// members must match.
bool operator==(const Expected& a, const Expected& b)
{
    return a.field == b.field && a.kind == b.kind && a.number == b.number && a.page == b.page &&
           a.exists == b.exists;
}

// gtest calls PrintTo to show a failing element; for an absent row with no number it prints the
// key followed by " #0 p2 absent".
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << field_info(e.field).key << " #" << e.number << " p" << e.page
        << (e.exists ? "" : " absent");
}

TEST(ConfigRowsList, NumbersPagesAndMissingRowsFollowTheFirmware)
{
    using K = RowKind;
    // The first eleven rows, numbered 1 to 11 on page 1, are the same for every firmware below;
    // each case only lists the rows that follow them.
    const std::vector<Expected> page1_head = {
        {F::OperatingMode, K::Option, 1, 1, true},
        {F::CarNumber, K::Vehicle, 2, 1, true},
        {F::CanLevel, K::CanLevel, 3, 1, true},
        {F::GreyWireActiveSignal, K::Option, 4, 1, true},
        {F::GreyWireSignalMinLength, K::Option, 5, 1, true},
        {F::HazardLightsMode, K::Option, 6, 1, true},
        {F::CanBusControl, K::Option, 7, 1, true},
        {F::AudibleConfirmation, K::Option, 8, 1, true},
        {F::PowerWindows, K::Option, 9, 1, true},
        {F::Rearming, K::Option, 10, 1, true},
        {F::DisarmingOrvikRemotesOnly, K::Option, 11, 1, true},
    };
    struct Case {
        uint32_t firmware;
        std::vector<Expected> tail;  // after row 11
    };
    // In 0x0300 the ignore-code row is 12 on page 1 and AUX is 14, and the rows that appear from
    // 0x0350 onward are absent, with number 0 on page 2. From 0x0350 the ignore-code row moves to
    // page 2 as 17, so AUX becomes 13 and the immobiliser 14.
    const Case cases[] = {
        {0x0300,
         {{F::CanBusIgnoreCode, K::IgnoreCode, 12, 1, true},
          {F::AntiHijackFunction, K::Option, 13, 1, true},
          // row 14: AUX
          {F::Immobiliser, K::Option, 15, 1, true},
          {F::Siren, K::Option, 16, 1, true},
          {F::SmsPowerSupplyStatus, K::PowerStatus, 17, 1, true},
          {F::InhibitArm, K::Option, 0, 2, false},
          {F::HazardBlink, K::Option, 0, 2, false},
          {F::DTrunkCheck, K::Option, 0, 2, false},
          {F::DoorsUnlockWithTrunk, K::Pair, 0, 2, false},
          {F::Prealarm3x, K::Pair, 0, 2, false},
          {F::WejDod, K::Option, 0, 2, false},
          {F::AutorizePa, K::Pair, 0, 2, false}}},
        {0x0350,
         {{F::AntiHijackFunction, K::Option, 12, 1, true},
          {F::Immobiliser, K::Option, 14, 1, true},
          {F::Siren, K::Option, 15, 1, true},
          {F::SmsPowerSupplyStatus, K::PowerStatus, 16, 1, true},
          {F::CanBusIgnoreCode, K::IgnoreCode, 17, 2, true},
          {F::InhibitArm, K::Option, 18, 2, true},
          {F::HazardBlink, K::Option, 19, 2, true},
          {F::DTrunkCheck, K::Option, 20, 2, true},
          {F::DoorsUnlockWithTrunk, K::Pair, 0, 2, false},
          {F::Prealarm3x, K::Pair, 21, 2, true},
          {F::WejDod, K::Option, 22, 2, false},  // keeps its number
          {F::AutorizePa, K::Pair, 0, 2, false}}},
        {0x041E,
         {{F::AntiHijackFunction, K::Option, 12, 1, true},
          {F::Immobiliser, K::Option, 14, 1, true},
          {F::Siren, K::Option, 15, 1, true},
          {F::SmsPowerSupplyStatus, K::PowerStatus, 16, 1, true},
          {F::CanBusIgnoreCode, K::IgnoreCode, 17, 2, true},
          {F::InhibitArm, K::Option, 18, 2, true},
          {F::HazardBlink, K::Option, 19, 2, true},
          {F::DTrunkCheck, K::Option, 20, 2, true},
          {F::DoorsUnlockWithTrunk, K::Pair, 21, 2, true},
          {F::Prealarm3x, K::Pair, 22, 2, true},
          {F::WejDod, K::Option, 23, 2, true},
          {F::AutorizePa, K::Pair, 24, 2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        std::vector<Expected> expected = page1_head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(field_rows(c.firmware), expected);
        // The AUX row sits between the anti-hijack and the immobiliser rows.
        int aux = 0;
        // aux stays 0 when no AuxSummary row exists, and that fails the check below.
        for (const ConfigRow& r : config_rows(c.firmware))
            if (r.kind == RowKind::AuxSummary)
                aux = r.number;
        // 0x0300 is below 0x0350, so it expects 14; 0x0350 and 0x041E expect 13.
        EXPECT_EQ(aux, c.firmware < 0x0350 ? 14 : 13);
    }
}

TEST(ConfigRowsList, CaptionsComeWithoutTheirNumbers)
{
    // Language 0 is the one whose captions the English strings below match; the test sets it back
    // to 0 at the end so later tests start from the same language.
    set_language(0);
    std::vector<std::string> captions;
    // Keeps rows 1 to 3 and the power-windows row in list order, so captions holds four texts in
    // that order, each without its row number.
    for (const ConfigRow& r : config_rows(0x0300))
        if ((r.number >= 1 && r.number <= 3) || r.field == F::PowerWindows)
            captions.push_back(row_caption_text(r));
    EXPECT_EQ(captions, (std::vector<std::string>{"Operating mode:", "Vehicle type:",
                                                  "CAN-bus level selection:", "Power windows:"}));
    // The same PowerWindows field gets a different caption on 0x041E than on 0x0300.
    for (const ConfigRow& r : config_rows(0x041E)) {
        if (r.field == F::PowerWindows) {
            EXPECT_EQ(row_caption_text(r), "Lock/Unlock/Power windows pulse length setup:");
        }
    }
    set_language(3);
    for (const ConfigRow& r : config_rows(0x041E)) {
        // Only the Vehicle row's caption is checked under language 3.
        if (r.kind == RowKind::Vehicle) {
            EXPECT_EQ(row_caption_text(r), "Тип автомобиля:");
        }
    }
    set_language(0);
}

}  // namespace
}  // namespace qv
