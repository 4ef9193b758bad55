#include "link/identification.h"

#include <cstdio>

#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

namespace {

constexpr int TEXT_ALARM = 183;  // "ORVIK GPS ALARM"
constexpr int TEXT_PAGER = 184;  // "ORVIK GPS PAGER"
constexpr int TEXT_KQ512 = 185;
constexpr int TEXT_KQ511 = 186;

// Entry for hardware version v at position v - 1.
constexpr HardwareEntry HARDWARE_TABLE[24] = {
    {TEXT_ALARM, false}, {TEXT_ALARM, false}, {TEXT_ALARM, false},
    {TEXT_ALARM, false}, {TEXT_ALARM, false},  // 1-5
    {TEXT_PAGER, false}, {TEXT_PAGER, false}, {TEXT_PAGER, false},
    {TEXT_PAGER, false}, {TEXT_PAGER, false},  // 6-10
    {TEXT_KQ512, false},                       // 11
    {TEXT_KQ511, false},                       // 12
    {0, false},                                // 13
    {0, true},                                 // 14
    {0, true},                                 // 15
    {TEXT_ALARM, false}, {TEXT_ALARM, false},  // 16, 17
    {TEXT_PAGER, false},                       // 18
    {TEXT_ALARM, false},                       // 19
    {TEXT_ALARM, true},                        // 20
    {TEXT_ALARM, false}, {TEXT_ALARM, false},  // 21, 22
    {TEXT_PAGER, false},                       // 23
    {TEXT_ALARM, false},                       // 24
};

// Payload bytes each answer must carry; a shorter answer is passed over
// like any other frame (its missing bytes would be read from the checksum
// and beyond), so the wait goes on or the identification is asked again.
constexpr int IDENTITY_BYTES = 4;             // device type LE16, major, minor
constexpr int COMPATIBILITY_REPLY_BYTES = 2;  // hardware family, version
constexpr int VARIANT_REPLY_BYTES = 1;
constexpr int SERIAL_REPLY_BYTES = 4;

Link::FrameTest long_enough(int bytes)
{
    return [bytes](const RxFrame& frame) { return frame.payload_len() >= bytes; };
}

std::string format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

HardwareEntry hardware_entry(int version)
{
    if (version < 1 || version > 24)
        return {0, false};
    return HARDWARE_TABLE[version - 1];
}

CompatibilityResult UnitIdentification::check_compatibility()
{
    link_.send_command(cmd::COMPATIBILITY, nullptr, 0);
    if (!link_.wait_for(cmd::REPLY, IDENTIFY_REPLY_TURNS, long_enough(COMPATIBILITY_REPLY_BYTES)))
        return CompatibilityResult::NoReply;
    const uint8_t* p = link_.rx_frame.payload();
    facts_.hardware_family = p[0];
    facts_.hardware_version = p[1];
    if (facts_.hardware_family != SUPPORTED_HARDWARE_FAMILY)
        return CompatibilityResult::NotSupported;
    HardwareEntry e = hardware_entry(facts_.hardware_version);
    std::string label = e.name_text ? format("(%s)  ", ui_text(TextId{e.name_text}))
                                    : format("(%d)  ", facts_.hardware_version);
    if (!e.supported && !skip_version_check_)
        return CompatibilityResult::NotSupported;
    facts_.device_type = DEVICE_TYPE_612;
    view_.set_hardware(label);
    return CompatibilityResult::Supported;
}

IdentifyResult UnitIdentification::identify_unit()
{
    // A short identity frame is no identity: the next turn asks again.
    if (link_.rx_frame.payload_len() < IDENTITY_BYTES)
        return IdentifyResult::NotFinished;
    const uint8_t* p = link_.rx_frame.payload();
    facts_.device_type = p[0] | (p[1] << 8);
    int major = p[2];
    int minor = p[3];
    facts_.firmware_version = (major << 8) | minor;
    const int reported_type = facts_.device_type;
    bool refused = reported_type != DEVICE_TYPE_612;

    CompatibilityResult verdict = check_compatibility();
    // The check marks a supported unit as type 612; a unit refused for its
    // type is named, and kept, with the type it reported.
    facts_.device_type = reported_type;
    if (skip_version_check_)
        verdict = CompatibilityResult::Supported;
    if (verdict == CompatibilityResult::NotSupported)
        refused = true;

    if (!refused)
        // The product's name, as the window title and the logo show it.
        view_.set_status(format("RU612 firmware %02d%02d", major, minor));
    if (refused) {
        // A unit of another type is refused for its type, whatever its firmware.
        const TextId reason = reported_type != DEVICE_TYPE_612 ? TXT_DEVICE_TYPE_NOT_SUPPORTED
                                                               : TXT_FIRMWARE_NOT_SUPPORTED;
        view_.firmware_error_dialog(format(ui_text(reason), facts_.device_type, major, minor,
                                           facts_.hardware_family, facts_.hardware_version));
        return IdentifyResult::Refused;
    }
    if (verdict == CompatibilityResult::NoReply)
        return IdentifyResult::NotFinished;

    facts_.firmware_variant = 0;
    if (facts_.firmware_version > 0x41D) {
        link_.send_frame(cmd::VARIANT, nullptr, 0);
        if (link_.wait_for(cmd::REPLY, IDENTIFY_REPLY_TURNS, long_enough(VARIANT_REPLY_BYTES))) {
            uint8_t v = link_.rx_frame.payload()[0];
            facts_.firmware_variant = v == 1 ? 'A' : v == 2 ? 'B' : 0;
        }
    }

    facts_.serial_number.reset();
    link_.send_frame(cmd::SERIAL_NUMBER, nullptr, 0);
    if (link_.wait_for(cmd::REPLY, IDENTIFY_REPLY_TURNS, long_enough(SERIAL_REPLY_BYTES))) {
        const uint8_t* s = link_.rx_frame.payload();
        uint32_t serial = s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<uint32_t>(s[3]) << 24);
        if (serial != 0xFFFFFFFFu)
            facts_.serial_number = serial;
        view_.set_serial(serial == 0xFFFFFFFFu ? std::string()
                                               : format(ui_text(TXT_SERIAL_NUMBER), serial));
    }

    view_.unit_accepted();
    events_.pump();
    return IdentifyResult::Accepted;
}

}  // namespace qv
