/*
 * Describes the configuration record's fields in one constant table, FIELDS, whose entries sit in
 * ConfigField order so that field_info can index it by the enum's value; adding or moving a field
 * means keeping the table, the enum and CONFIG_FIELD_COUNT in step. field_by_key searches the same
 * table by .cfg key. option_list builds the texts a control shows, with helper functions
 * lengthening or replacing lists from given firmware versions, and shown_position checks a loaded
 * value against that list.
 */
#include "config/config_fields.h"

#include "config/firmware_versions.h"

#include <array>

namespace qv {

namespace {

using F = ConfigField;
using K = FieldKind;

// Addresses and widths are the unit's memory format.
constexpr std::array<FieldInfo, CONFIG_FIELD_COUNT> FIELDS = {{
    {F::OperatingMode, "operatingmode", 0x200, 1, K::Option},
    {F::CarNumber, "carnumber", 0x2C8, 2, K::Vehicle},
    {F::CanLevel, "canlevel", 0x201, 1, K::Level},  // extension at 0x210 and 0x217
    {F::GreyWireActiveSignal, "greywireactivesignal", 0x202, 1, K::Option},
    {F::GreyWireSignalMinLength, "greywiresignalminlength", 0x20F, 1, K::Option},
    {F::HazardLightsMode, "hazardlightsmode", 0x203, 1, K::Option},
    {F::CanBusControl, "canbuscontrol", 0x204, 1, K::Option},
    {F::AudibleConfirmation, "audibleconfirmation", 0x205, 1, K::Option},
    {F::PowerWindows, "powerwindows", 0x206, 1, K::Option},
    {F::Rearming, "rearming", 0x20C, 1, K::Option},
    {F::DisarmingOrvikRemotesOnly, "disarmingorvikremotesonly", 0x20D, 1, K::Option},
    {F::AntiHijackFunction, "antihijackfunction", 0x207, 1, K::Option},
    {F::CanBusIgnoreCode, "canbusignorecode", 0x20E, 1, K::Number},
    {F::Immobiliser, "immobiliser", 0x211, 1, K::Option},
    {F::Siren, "siren", 0x212, 1, K::Option},
    {F::SmsPowerSupplyStatus, "smspowersupplystatus", 0x21C, 1, K::Option},
    {F::BatteryVoltDropThreshold, "batteryvoltdropthreshold", 0x21F, 1, K::Threshold},
    {F::InhibitArm, "inhibitarm", 0x213, 1, K::Option},
    {F::HazardBlink, "hazardblink", 0x214, 1, K::Option},
    {F::DTrunkCheck, "dtrunkcheck", 0x215, 1, K::Option},
    {F::Prealarm3x, "3xprealarm", 0x216, 1, K::Radio},
    {F::WejDod, "wej_dod", 0x3DF, 1, K::Option},
    {F::AutorizePa, "autorizepa", 0x3E0, 1, K::Radio},
    {F::DoorsUnlockWithTrunk, "doorsunlockwithtrunk", 0x3DE, 1, K::Radio},
    {F::SupplyVoltage, "batteryvoltdropthreshold", 0x2C6, 1, K::Option},
}};

using List = std::vector<std::string_view>;

// Firmware from FW_4_10 gets its own six texts; below it the three older texts, plus a fourth from
// FW_3_80, so a version between the two shows four.
List hazard_lights(uint32_t fw)
{
    if (fw >= FW_4_10)
        return {"perimeter type A (hazard lights button control)",
                "analogue (blinking relay control)",
                "Fiat control",
                "perimeter type B (hazard lights button control w feedback)",
                "perimeter type C (hazard lights button control w feedback / pulse output)",
                "perimeter type D (hazard lights on-off switch control)"};
    List list = {"perimeter (hazard lights switch control)", "analogue (blinking relay control)",
                 "Fiat control"};
    if (fw >= FW_3_80)
        list.push_back("perimeter (hazard lights switch control) with feedback");
    return list;
}

// The nine texts hold for any firmware; FW_3_80 and later add a tenth at position 9.
List canbus_control(uint32_t fw)
{
    List list = {"disabled",
                 "hazard lights (direction indicators)",
                 "hazard lights, power windows",
                 "hazard lights, power windows, central door lock",
                 "hazard lights, central door lock",
                 "power windows",
                 "power windows, central door lock",
                 "central door lock",
                 "reserved"};
    if (fw >= FW_3_80)
        list.push_back("BMW (level 174 or 211): central door lock, horn");
    return list;
}

// Below FW_3_80 the byte is a plain off/on; from FW_3_80 positions 0 and 1 read as the first two
// of eight timing texts.
List power_windows(uint32_t fw)
{
    if (fw < FW_3_80)
        return {"disabled", "enabled"};
    return {"lock 1s. / unlock 1s.",
            "lock + power windows 10s. / unlock 1s.",
            "lock + power windows 20s. / unlock 1s.",
            "lock + power windows 30s. / unlock 1s.",
            "lock 3s. / unlock 3s.",
            "lock + power windows 10s. / unlock 3s.",
            "lock + power windows 20s. / unlock 3s.",
            "lock + power windows 30s. / unlock 3s."};
}

// Four texts for any firmware, a fifth from FW_4_24.
List anti_hijack(uint32_t fw)
{
    List list = {"disabled", "enabled - engine immobilized after 30s.",
                 "enabled - engine immobilized after 30s. if vehicle not moving or ignition is off",
                 "enabled - engine immobilized after 30s. if ignition is off"};
    if (fw >= FW_4_24)
        list.push_back(
            "enabled without signalling - engine immobilized after 30s. if ignition is off");
    return list;
}

// Six texts for any firmware, a seventh from FW_4_16.
List immobiliser(uint32_t fw)
{
    List list = {"OFF",
                 "ON",
                 "ON with alarming 30s. after ignition",
                 "ON with alarming 30s. after disarm and door open",
                 "ON with alarming 30s. after disarm and left front door open",
                 "ON with alarming 30s. after disarm and right front door open"};
    if (fw >= FW_4_16)
        list.push_back("alarming from external immobiliser");
    return list;
}

}  // namespace

// The field must be a declared ConfigField; the table's order supplies the match.
const FieldInfo& field_info(ConfigField field)
{
    return FIELDS[static_cast<size_t>(field)];
}

// A linear search over all 25 entries; the first entry with the key wins.
const FieldInfo* field_by_key(std::string_view key)
{
    for (const FieldInfo& info : FIELDS)
        if (key == info.key)
            return &info;  // the threshold precedes the selector
    return nullptr;
}

std::vector<std::string_view> option_list(ConfigField field, uint32_t fw)
{
    // Each case returns a fresh vector of views onto string literals, so the views stay valid
    // after the call.
    switch (field) {
    case F::OperatingMode:
        return {"ANALOGUE PAGER - Pager for any other analogue alarm",
                "OEM CAN VSS PAGER - Pager for factory fitted CAN alarm",
                "SILENT ALARM - stand alone CAN alarm w/o audible and visible signals",
                "FULL ALARM - complete CAN alarm with audible and visible signals",
                "PLIP(-) ALARM - PLIP and analogue alarm with audible and visible signals",
                "PLIP(+) ALARM - PLIP and analogue alarm with audible and visible signals",
                "PULSE(-) ALARM - analogue alarm with audible and visible signals"};
    case F::GreyWireActiveSignal:
        return {"connected to ground NO-", "connected to positive NO+",
                "disconnected from ground NC-", "disconnected from positive NC+"};
    case F::GreyWireSignalMinLength: return {"0", "200 ms", "500ms", "1.5s", "5s"};
    case F::HazardLightsMode: return hazard_lights(fw);
    case F::CanBusControl: return canbus_control(fw);
    case F::AudibleConfirmation: return {"disabled", "enabled"};
    case F::PowerWindows: return power_windows(fw);
    // No stays at 0 for every firmware; from FW_3_80 position 1 reads as 30s instead of Yes.
    case F::Rearming:
        if (fw < FW_3_80)
            return {"No", "Yes"};
        return {"No", "30s", "60s", "90s", "120s"};
    case F::DisarmingOrvikRemotesOnly:
        return {"arming/disarming by OEM or Orvik remotes or Quorvelix app",
                "disarming by Orvik remotes or Quorvelix app only",
                "arming/disarming by Orvik remotes or Quorvelix app only",
                "Orvik remotes authorise immobiliser"};
    case F::AntiHijackFunction: return anti_hijack(fw);
    case F::Immobiliser: return immobiliser(fw);
    case F::Siren:
        // Option 2 is stored as byte 3.
        if (fw >= FW_4_11)
            return {"analogue", "analogue with pulsed output", "digital siren VX-9 (type C)"};
        return {"analogue", "analogue with pulsed output"};
    case F::SmsPowerSupplyStatus:
        return {"No", "Detection of power supply",
                "Detection of power supply and low battery level"};
    case F::InhibitArm:
        return {"No", "5s after disarming", "if any door is open",
                "if any door is open and 5s after disarming"};
    case F::HazardBlink:
    // Position 0 leaves the unit's default.
    case F::DTrunkCheck: return {"default setting", "Yes", "No"};
    case F::WejDod:
        return {"negative input (NO)", "ground disconnect input (NC)",
                "negative input turned off with sensors (NO)",
                "ground disconnect input turned off with sensors (NC)"};
    case F::Prealarm3x:
    case F::DoorsUnlockWithTrunk: return {"No", "Yes"};
    // This radio pair lists Yes first, unlike the other two, so its position 0 is Yes.
    case F::AutorizePa: return {"Yes", "No"};
    case F::SupplyVoltage: return {"12V", "24V", "other"};
    // Fields edited as a vehicle number, a level, a plain number or a threshold have no texts and
    // fall through to the empty list.
    case F::CarNumber:
    case F::CanLevel:
    case F::CanBusIgnoreCode:
    case F::BatteryVoltDropThreshold: break;
    }
    return {};
}

int shown_position(ConfigField field, int loaded, uint32_t fw)
{
    const FieldInfo& info = field_info(field);
    // A radio pair shows 1 only for a loaded 1; 0, 2, 255 or a negative value all show position 0.
    if (info.kind == FieldKind::Radio)
        return loaded == 1 ? 1 : 0;
    // Level, Number, Threshold and Vehicle values pass through unchanged.
    if (info.kind != FieldKind::Option)
        return loaded;
    // Unlike other option fields, an inhibitarm above 3 shows option 0 rather than no selection.
    if (field == F::InhibitArm && loaded > 3)
        return 0;
    // The count depends on firmware: hazardlightsmode loaded as 4 shows -1 below FW_3_80 (three
    // texts) and 4 from FW_4_10 (six texts); a negative value always shows -1.
    const int count = static_cast<int>(option_list(field, fw).size());
    return loaded >= 0 && loaded < count ? loaded : -1;
}

}  // namespace qv
