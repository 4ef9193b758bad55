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
    std::vector<Expected> out;
    for (const ConfigRow& r : config_rows(firmware))
        if (r.kind != RowKind::aux_summary)
            out.push_back({r.field, r.kind, r.number, r.page, r.exists});
    return out;
}

bool operator==(const Expected& a, const Expected& b)
{
    return a.field == b.field && a.kind == b.kind && a.number == b.number && a.page == b.page &&
           a.exists == b.exists;
}

void PrintTo(const Expected& e, std::ostream* os)
{
    *os << field_info(e.field).key << " #" << e.number << " p" << e.page
        << (e.exists ? "" : " absent");
}

TEST(ConfigRowsList, NumbersPagesAndMissingRowsFollowTheFirmware)
{
    using K = RowKind;
    const std::vector<Expected> page1_head = {
        {F::operatingmode, K::option, 1, 1, true},
        {F::carnumber, K::vehicle, 2, 1, true},
        {F::canlevel, K::can_level, 3, 1, true},
        {F::greywireactivesignal, K::option, 4, 1, true},
        {F::greywiresignalminlength, K::option, 5, 1, true},
        {F::hazardlightsmode, K::option, 6, 1, true},
        {F::canbuscontrol, K::option, 7, 1, true},
        {F::audibleconfirmation, K::option, 8, 1, true},
        {F::powerwindows, K::option, 9, 1, true},
        {F::rearming, K::option, 10, 1, true},
        {F::disarmingorvikremotesonly, K::option, 11, 1, true},
    };
    struct Case {
        uint32_t firmware;
        std::vector<Expected> tail;  // after row 11
    };
    const Case cases[] = {
        {0x0300,
         {{F::canbusignorecode, K::ignore_code, 12, 1, true},
          {F::antihijackfunction, K::option, 13, 1, true},
          // row 14: AUX
          {F::immobiliser, K::option, 15, 1, true},
          {F::siren, K::option, 16, 1, true},
          {F::smspowersupplystatus, K::power_status, 17, 1, true},
          {F::inhibitarm, K::option, 0, 2, false},
          {F::hazardblink, K::option, 0, 2, false},
          {F::dtrunkcheck, K::option, 0, 2, false},
          {F::doorsunlockwithtrunk, K::pair, 0, 2, false},
          {F::prealarm_3x, K::pair, 0, 2, false},
          {F::wej_dod, K::option, 0, 2, false},
          {F::autorizepa, K::pair, 0, 2, false}}},
        {0x0350,
         {{F::antihijackfunction, K::option, 12, 1, true},
          {F::immobiliser, K::option, 14, 1, true},
          {F::siren, K::option, 15, 1, true},
          {F::smspowersupplystatus, K::power_status, 16, 1, true},
          {F::canbusignorecode, K::ignore_code, 17, 2, true},
          {F::inhibitarm, K::option, 18, 2, true},
          {F::hazardblink, K::option, 19, 2, true},
          {F::dtrunkcheck, K::option, 20, 2, true},
          {F::doorsunlockwithtrunk, K::pair, 0, 2, false},
          {F::prealarm_3x, K::pair, 21, 2, true},
          {F::wej_dod, K::option, 22, 2, false},  // keeps its number
          {F::autorizepa, K::pair, 0, 2, false}}},
        {0x041E,
         {{F::antihijackfunction, K::option, 12, 1, true},
          {F::immobiliser, K::option, 14, 1, true},
          {F::siren, K::option, 15, 1, true},
          {F::smspowersupplystatus, K::power_status, 16, 1, true},
          {F::canbusignorecode, K::ignore_code, 17, 2, true},
          {F::inhibitarm, K::option, 18, 2, true},
          {F::hazardblink, K::option, 19, 2, true},
          {F::dtrunkcheck, K::option, 20, 2, true},
          {F::doorsunlockwithtrunk, K::pair, 21, 2, true},
          {F::prealarm_3x, K::pair, 22, 2, true},
          {F::wej_dod, K::option, 23, 2, true},
          {F::autorizepa, K::pair, 24, 2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        std::vector<Expected> expected = page1_head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(field_rows(c.firmware), expected);
        // The AUX row sits between the anti-hijack and the immobiliser rows.
        int aux = 0;
        for (const ConfigRow& r : config_rows(c.firmware))
            if (r.kind == RowKind::aux_summary)
                aux = r.number;
        EXPECT_EQ(aux, c.firmware < 0x0350 ? 14 : 13);
    }
}

TEST(ConfigRowsList, CaptionsComeWithoutTheirNumbers)
{
    set_language(0);
    std::vector<std::string> captions;
    for (const ConfigRow& r : config_rows(0x0300))
        if ((r.number >= 1 && r.number <= 3) || r.field == F::powerwindows)
            captions.push_back(row_caption_text(r));
    EXPECT_EQ(captions, (std::vector<std::string>{"Operating mode:", "Vehicle type:",
                                                  "CAN-bus level selection:", "Power windows:"}));
    for (const ConfigRow& r : config_rows(0x041E)) {
        if (r.field == F::powerwindows) {
            EXPECT_EQ(row_caption_text(r), "Lock/Unlock/Power windows pulse length setup:");
        }
    }
    set_language(3);
    for (const ConfigRow& r : config_rows(0x041E)) {
        if (r.kind == RowKind::vehicle) {
            EXPECT_EQ(row_caption_text(r), "Тип автомобиля:");
        }
    }
    set_language(0);
}

}  // namespace
}  // namespace qv
