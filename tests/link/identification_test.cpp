// Identification against the simulated unit: which units are accepted, what
// the labels say, and which follow-up requests go out.
#include <gtest/gtest.h>

#include <string>

#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/identification.h"
#include "sim/sim_bus.h"
#include "support/link_rig.h"

namespace qv {
namespace {

// Records what the identification writes. The labels start as "unchanged" so a case can tell a
// label that was never set from an empty one, and accepted counts the unit_accepted calls.
struct RecordingView final : IdentificationView {
    std::string status, serial = "unchanged", hardware = "unchanged", dialog;
    int accepted = 0;
    void set_status(const std::string& t) override { status = t; }
    void set_serial(const std::string& t) override { serial = t; }
    void set_hardware(const std::string& t) override { hardware = t; }
    void firmware_error_dialog(const std::string& t) override { dialog = t; }
    void unit_accepted() override { ++accepted; }
};

// Outcome of one identify() run: the verdict, the view, the facts it filled in, and how many
// VARIANT requests reached the unit.
struct Identified {
    IdentifyResult result = IdentifyResult::NotFinished;
    RecordingView view;
    UnitFacts facts;
    int variant_requests = 0;
};

// The defaults describe a unit that is accepted: type 612, firmware 0x0430 (shown as 0448), family
// 6, hardware 20. Each case changes only the fields it names.
struct UnitSetup {
    uint16_t device_type = 612;
    uint16_t firmware = 0x0430;
    uint8_t family = 6;
    uint8_t hardware = 20;
    uint32_t serial = 1234;
    uint8_t variant = 2;
    bool silent_after_identity = false;
};

// Builds a simulated unit from the setup and does the IDENTIFY request and its IDENTITY answer
// here, before identify_unit runs. tavisk reaches UnitIdentification as skip.
Identified identify(const UnitSetup& u, bool tavisk)
{
    test::SimLinkRig rig;
    SimUnit& unit = rig.unit();
    unit.device_type = u.device_type;
    unit.set_firmware_version(u.firmware);
    unit.hardware_family = u.family;
    unit.hardware_version = u.hardware;
    unit.serial = u.serial;
    unit.variant = u.variant;
    Link& link = rig.link;
    NoEventPump events;
    Identified out;
    bool skip = tavisk;
    UnitIdentification id(link, out.facts, out.view, events, skip);
    link.send_command(cmd::IDENTIFY, nullptr, 0);
    EXPECT_TRUE(link.wait_for(cmd::IDENTITY, 20));
    // Silence starts only after the identity answer, so the unit has identified itself but answers
    // nothing that identify_unit sends.
    unit.silent = u.silent_after_identity;
    out.result = id.identify_unit();
    // Counts each VARIANT request the unit received during the run.
    for (const auto& f : unit.received)
        out.variant_requests += f.command == cmd::VARIANT;
    return out;
}

std::string named(TextId text)
{
    // A hardware label reads as a parenthesised name followed by two spaces. Unnamed hardware
    // shows its number instead, as in "(14)  ".
    return std::string("(") + ui_text(text) + ")  ";
}

TEST(Identification, VerdictsAndLabels)
{
    struct Case {
        const char* what;
        UnitSetup unit;
        bool tavisk;
        IdentifyResult result;
        std::string hardware;     // label after the call
        std::string dialog_part;  // a part of the refusal text, "" for none
    };
    // Hardware 14, 15 and 20 are accepted. Hardware 5 and 25 are refused unless tavisk is set;
    // then 5 gets the named label and 25 its number. Family 7 is refused. Types 511 and 611 are
    // refused even with tavisk, yet their hardware label is set, while a hardware refusal leaves
    // the label unchanged.
    const Case cases[] = {
        {"hardware 20 is supported",
         {},
         false,
         IdentifyResult::Accepted,
         named(TXT_HW_ORVIK_GPS_ALARM),
         ""},
        {"hardware 14 has no name",
         {.hardware = 14},
         false,
         IdentifyResult::Accepted,
         "(14)  ",
         ""},
        {"hardware 15 has no name",
         {.hardware = 15},
         false,
         IdentifyResult::Accepted,
         "(15)  ",
         ""},
        {"hardware 5 is refused",
         {.hardware = 5},
         false,
         IdentifyResult::Refused,
         "unchanged",
         "0612-0448/6-5)"},
        {"hardware 5 with tavisk",
         {.hardware = 5},
         true,
         IdentifyResult::Accepted,
         named(TXT_HW_ORVIK_GPS_ALARM),
         ""},
        {"hardware 25 is unknown",
         {.hardware = 25},
         false,
         IdentifyResult::Refused,
         "unchanged",
         "/6-25)"},
        {"hardware 25 with tavisk", {.hardware = 25}, true, IdentifyResult::Accepted, "(25)  ", ""},
        {"family 7 is refused",
         {.family = 7, .hardware = 20},
         false,
         IdentifyResult::Refused,
         "unchanged",
         "/7-20)"},
        {"type 511 is refused",
         {.device_type = 511},
         false,
         IdentifyResult::Refused,
         named(TXT_HW_ORVIK_GPS_ALARM),
         "(0511-"},
        {"type 611 is refused",
         {.device_type = 611},
         false,
         IdentifyResult::Refused,
         named(TXT_HW_ORVIK_GPS_ALARM),
         "(0611-0448/6-20)"},
        {"type 511 refused with tavisk",
         {.device_type = 511},
         true,
         IdentifyResult::Refused,
         named(TXT_HW_ORVIK_GPS_ALARM),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Identified r = identify(c.unit, c.tavisk);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.view.hardware, c.hardware);
        if (c.result == IdentifyResult::Refused) {
            // An empty dialog_part is found in any text, so those cases check only that nothing
            // was accepted.
            EXPECT_NE(r.view.dialog.find(c.dialog_part), std::string::npos) << r.view.dialog;
            EXPECT_EQ(r.view.accepted, 0);
        } else {
            EXPECT_TRUE(r.view.dialog.empty());
            // Firmware 0x0430 appears as 0448: the high byte 4 and the low byte 0x30 = 48, each in
            // two decimal digits.
            EXPECT_EQ(r.view.status, "RU612 firmware 0448");
            EXPECT_EQ(r.view.accepted, 1);
        }
    }
}

TEST(Identification, RefusalTextCarriesTheUnitsNumbers)
{
    // The refused unit is named, and its facts kept, with the type it
    // reported, whether its hardware passes the check or not. A unit of
    // another type is refused for its type, not for its firmware.
    struct Case {
        UnitSetup unit;
        int major, minor;
        TextId reason;
    };
    // Firmware 0x030F gives major 3 and minor 15, and the default 0x0430 gives 4 and 48. A unit
    // with the wrong type is refused for its type even when its hardware is also refused.
    const Case cases[] = {
        {{.device_type = 511, .firmware = 0x030F}, 3, 15, TXT_DEVICE_TYPE_NOT_SUPPORTED},
        {{.device_type = 611, .firmware = 0x0430}, 4, 48, TXT_DEVICE_TYPE_NOT_SUPPORTED},
        {{.device_type = 999}, 4, 48, TXT_DEVICE_TYPE_NOT_SUPPORTED},
        {{.device_type = 511, .hardware = 5}, 4, 48, TXT_DEVICE_TYPE_NOT_SUPPORTED},
        {{.device_type = 612, .hardware = 5}, 4, 48, TXT_FIRMWARE_NOT_SUPPORTED},
        {{.device_type = 612, .family = 7}, 4, 48, TXT_FIRMWARE_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.device_type);
        const Identified r = identify(c.unit, false);
        EXPECT_EQ(r.result, IdentifyResult::Refused);
        // The expected text uses the reason's format with type, major, minor, family and hardware
        // in that order, which pins where each number goes.
        char expected[256];
        std::snprintf(expected, sizeof expected, ui_text(c.reason), c.unit.device_type, c.major,
                      c.minor, c.unit.family, c.unit.hardware);
        EXPECT_EQ(r.view.dialog, expected);
        // The reported type is kept in the facts even when the unit is refused.
        EXPECT_EQ(r.facts.device_type, c.unit.device_type);
    }
}

TEST(Identification, SerialNumberLabel)
{
    struct Case {
        uint32_t serial;
        std::string label;
    };
    // Both labels fit 22 followed by the serial padded to ten digits: 1234 gives 220000001234.
    // 0xFFFFFFFF leaves the label empty.
    for (const Case& c :
         {Case{1234, "Device serial number 220000001234"},
          Case{4000000000u, "Device serial number 224000000000"}, Case{0xFFFFFFFFu, ""}}) {
        Identified r = identify({.serial = c.serial}, false);
        EXPECT_EQ(r.view.serial, c.label);
    }
}

TEST(Identification, VariantIsAskedAbove0x41D)
{
    struct Case {
        uint16_t firmware;
        uint8_t unit_variant;
        int requests;
        char variant;
    };
    // 0x041D is the last firmware without a variant request. From 0x041E on, variant 1 reads as
    // 'A' and 2 as 'B'; variant 7 is asked for but left as 0.
    const Case cases[] = {
        {0x041D, 1, 0, 0}, {0x041E, 1, 1, 'A'}, {0x041E, 2, 1, 'B'},
        {0x041E, 7, 1, 0}, {0x0500, 2, 1, 'B'},
    };
    for (const Case& c : cases) {
        Identified r = identify({.firmware = c.firmware, .variant = c.unit_variant}, false);
        EXPECT_EQ(r.variant_requests, c.requests) << std::hex << c.firmware;
        EXPECT_EQ(r.facts.firmware_variant, c.variant) << std::hex << c.firmware;
        EXPECT_EQ(r.facts.firmware_version, c.firmware);
    }
}

TEST(Identification, NoCompatibilityAnswerMeansNotFinished)
{
    // The unit answers IDENTIFY but nothing after it, so identify_unit ends NotFinished without
    // touching the label, the dialog or acceptance.
    Identified r = identify({.silent_after_identity = true}, false);
    EXPECT_EQ(r.result, IdentifyResult::NotFinished);
    EXPECT_EQ(r.view.hardware, "unchanged");
    EXPECT_EQ(r.view.accepted, 0);
    EXPECT_TRUE(r.view.dialog.empty());
}

TEST(Identification, FramesTheUnitSendsMeanwhileReachTheirSubscribers)
{
    // The unit sends a diagnostics frame before each of its answers; the
    // waits for the answers pass them on instead of dropping them.
    test::SimLinkRig rig;
    for (uint8_t command : {cmd::COMPATIBILITY, cmd::VARIANT, cmd::SERIAL_NUMBER})
        rig.unit().set_handler(command, [](SimUnit& u, const SimFrame& f) {
            // Each DIAGNOSTIC frame carries the command it precedes. The verdict, variant and
            // serial checked below still arrive, so returning false leaves the unit's normal
            // answer in place.
            u.emit(cmd::DIAGNOSTIC, {f.command});
            return false;
        });
    std::vector<uint8_t> diagnostics;
    Subscription token = rig.link.subscribe(
        cmd::DIAGNOSTIC, [&](const RxFrame& f) { diagnostics.push_back(f.payload()[0]); });
    rig.link.send_command(cmd::IDENTIFY, nullptr, 0);
    ASSERT_TRUE(rig.link.wait_for(cmd::IDENTITY, 20));

    RecordingView view;
    UnitFacts facts;
    NoEventPump events;
    const bool skip = false;
    UnitIdentification id(rig.link, facts, view, events, skip);
    EXPECT_EQ(id.identify_unit(), IdentifyResult::Accepted);
    EXPECT_EQ(facts.firmware_variant, 'A');
    EXPECT_EQ(view.serial, "Device serial number 220000001234");
    // The diagnostics arrive in the order identify_unit sends its requests: compatibility,
    // variant, serial number.
    EXPECT_EQ(diagnostics,
              (std::vector<uint8_t>{cmd::COMPATIBILITY, cmd::VARIANT, cmd::SERIAL_NUMBER}));
}

}  // namespace
}  // namespace qv
