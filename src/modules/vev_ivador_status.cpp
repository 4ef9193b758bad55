/*
 * Decodes the VEV-IVADOR status payload into a VevIvadorView: lamp colours, value texts, the LED,
 * the programming state and an overall state with its text. vev_ivador_buttons then enables the
 * command buttons that suit that state. VevIvadorLink::poll sends a status request on every
 * VEV_IVADOR_POLL_INTERVAL-th call. On each call it parses the link's last received frame if that
 * frame is a status reply. send sends one code from VEV_IVADOR_COMMAND_CODES as a one-byte command
 * payload.
 */
#include "modules/vev_ivador_status.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

// Lamp captions in lamp-index order. The lamps read from payload bytes starting at FIRST_LAMP take
// the leading indices.
const std::array<const char*, VEV_IVADOR_LAMPS> VEV_IVADOR_STATUS_NAMES{"SERVICE ENGINE",
                                                                        "FUEL LOW",
                                                                        "VEHICLE ARMED",
                                                                        "DOORS OPEN",
                                                                        "TRUNK OPEN",
                                                                        "HOOD OPEN",
                                                                        "IGNITION ON",
                                                                        "ENGINE STARTED",
                                                                        "REMOTE STARTED",
                                                                        "VALET ACTIVATED",
                                                                        "PANIC ACTIVATED",
                                                                        "UNABLE TO START",
                                                                        "SIREN ACTIVE",
                                                                        "SHOCK SENSOR ACTIVE",
                                                                        "AUTO DOOR ENABLED",
                                                                        "TIMER 24H ON",
                                                                        "COLD WEATHER START ON",
                                                                        "TURBO ON",
                                                                        "PASSIVE ON",
                                                                        "IGNITION LOCK ACTIVE",
                                                                        "BRAKE ACTIVE",
                                                                        "HAND BRAKE ACTIVE",
                                                                        "DOOR FRONT LEFT",
                                                                        "DOOR FRONT RIGHT",
                                                                        "DOOR REAR LEFT",
                                                                        "DOOR REAR RIGHT",
                                                                        "COLD WEATHER MODE",
                                                                        "PROGRAMMING_MODE",
                                                                        "AUX_INPUT"};

// Each entry pairs a button's text number with the code byte that send puts on the link.
const std::array<VevIvadorCommand, VEV_IVADOR_COMMANDS> VEV_IVADOR_COMMAND_CODES{{
    {text_number(TXT_VEV_IVADOR_LOCK_ARM), 0x0A},
    {text_number(TXT_VEV_IVADOR_UNLOCK_DISARM), 0x16},
    {text_number(TXT_VEV_IVADOR_TRUNK), 0x19},
    {text_number(TXT_VEV_IVADOR_ENGINE_START), 0x12},
    {text_number(TXT_VEV_IVADOR_ENGINE_STOP), 0x13},
    {text_number(TXT_VEV_IVADOR_QUERY), 0xFF},
    {text_number(TXT_VEV_IVADOR_PROGRAM_REMOTE), 0xFE},
}};

namespace {

// Payload byte offsets: the values flag, the programming state, 32-bit little-endian program and
// engine runtimes at 2..5 and 6..9, a temperature byte, a 4-byte float trip counter at 11..14,
// lamp bytes from 16, then the LED, interface and AUX input bytes.
constexpr size_t VALUES_FLAG = 0;
constexpr size_t PROGRAMMING = 1;
constexpr size_t PROGRAM_RUNTIME = 2;
constexpr size_t ENGINE_RUNTIME = 6;
constexpr size_t TEMPERATURE = 10;
constexpr size_t TRIP = 11;
constexpr size_t FIRST_LAMP = 16;
constexpr size_t LED = 43;
constexpr size_t INTERFACE = 44;
constexpr size_t AUX_INPUT = 45;

// Builds a 32-bit number from four little-endian bytes. For example, bytes 01 02 00 00 give 0x0201
// = 513.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// "%.1f" of the C locale, whatever the program's locale says about the
// decimal point.
std::string one_decimal(float value)
{
    // NaN and infinity are handled first, because the rounding and digit split below only work for
    // finite values.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Rounds to whole tenths in the current rounding mode. For example, 12.34 becomes 123, so
    // whole is 12, digit is 3, and the result is "12.3". For -0.04, tenths is -0, so no minus sign
    // is written and the result is "0.0".
    const double tenths = std::nearbyint(static_cast<double>(value) * 10.0);
    const bool negative = std::signbit(tenths) && tenths != 0.0;
    const double magnitude = std::fabs(tenths);
    const double whole = std::floor(magnitude / 10.0);
    const int digit = static_cast<int>(magnitude - whole * 10.0);
    // Big enough for the whole part of any finite float.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", whole);
    return std::string(negative ? "-" : "") + digits + "." + std::to_string(digit);
}

}  // namespace

std::optional<VevIvadorView> parse_vev_ivador_status(const uint8_t* p, size_t length)
{
    // Payloads shorter than the minimum, and programming states of 3 or more, give nothing.
    if (length < VEV_IVADOR_STATUS_MIN_PAYLOAD || p[PROGRAMMING] >= 3)
        return std::nullopt;
    VevIvadorView v;
    // Reads as many lamp bytes as the payload holds, capped at the lamp count. For example, a
    // 40-byte payload gives 23 lamps from bytes 16..38. lamp_set marks which lamps were filled;
    // the rest stay unset.
    const size_t count = std::min<size_t>(length - 17, VEV_IVADOR_LAMPS);
    for (size_t i = 0; i < count; ++i) {
        v.lamps[i] = p[FIRST_LAMP + i] ? LampColour::Red : LampColour::Off;
        v.lamp_set[i] = true;
    }
    // The AUX input and programming lamps are written after the loop, so their own bytes win if
    // the loop reached those indices.
    v.lamps[VEV_IVADOR_LAMP_AUX_INPUT] = p[AUX_INPUT] ? LampColour::Red : LampColour::Off;
    v.lamp_set[VEV_IVADOR_LAMP_AUX_INPUT] = true;
    const uint8_t programming = p[PROGRAMMING];
    // A programming state of 0 turns the lamp off, 1 makes it red and 2 yellow.
    v.lamps[VEV_IVADOR_LAMP_PROGRAMMING] = programming == 0   ? LampColour::Off
                                           : programming == 1 ? LampColour::Red
                                                              : LampColour::Yellow;
    v.lamp_set[VEV_IVADOR_LAMP_PROGRAMMING] = true;

    // The value texts are filled only when the flag byte is 0. The trip bytes are copied into a
    // float, and the trip line is added only when that float is non-zero.
    if (p[VALUES_FLAG] == 0) {
        const int32_t program = static_cast<int32_t>(le32(p + PROGRAM_RUNTIME));
        const int32_t engine = static_cast<int32_t>(le32(p + ENGINE_RUNTIME));
        const uint32_t trip_bits = le32(p + TRIP);
        float trip = 0.0f;
        std::memcpy(&trip, &trip_bits, sizeof trip);
        v.values[0] = format_text("Program runtime: %d [min]", {program});
        v.values[1] = format_text("Engine runtime: %d [s]", {engine});
        v.values[2] = format_text(
            "Temperature: %d [\xC2\xB0"
            "C]",
            {int(p[TEMPERATURE])});
        if (trip != 0.0f) {
            v.values[3] = format_text("Trip counter: %s [km]", {one_decimal(trip)});
        }
    }
    v.led = p[LED] != 0;
    v.programming = programming;

    // The state is chosen by priority: an absent interface first, then programming, then flag 0 as
    // not responding, else ready. The Programming state sets no status text.
    if (p[INTERFACE] == 0) {
        v.state = VevIvadorState::InterfaceAbsent;
        v.status_text = ui_text(TXT_INTERFACE_NOT_PRESENT);
    } else if (programming != 0) {
        v.state = VevIvadorState::Programming;
    } else if (p[VALUES_FLAG] == 0) {
        v.state = VevIvadorState::NotResponding;
        v.status_text = ui_text(TXT_MODULE_NOT_RESPONDING);
    } else {
        v.state = VevIvadorState::Ready;
        v.status_text = ui_text(TXT_MODULE_READY);
    }
    return v;
}

// In the Ready state, every command before PROGRAM_REMOTE is enabled. PROGRAM_REMOTE is enabled
// only while programming. NotResponding still enables QUERY alone.
std::array<bool, VEV_IVADOR_COMMANDS> vev_ivador_buttons(VevIvadorState state)
{
    std::array<bool, VEV_IVADOR_COMMANDS> on{};
    for (int i = 0; i < VEV_IVADOR_PROGRAM_REMOTE; ++i)
        on[i] = state == VevIvadorState::Ready;
    on[VEV_IVADOR_PROGRAM_REMOTE] = state == VevIvadorState::Programming;
    if (state == VevIvadorState::NotResponding)
        on[VEV_IVADOR_QUERY] = true;
    return on;
}

}  // namespace qv

#include "link/commands.h"

namespace qv {

std::optional<VevIvadorView> VevIvadorLink::poll()
{
    // The counter is tested before it is incremented, so a request goes out whenever its old value
    // is a multiple of the interval.
    if (poll_counter++ % VEV_IVADOR_POLL_INTERVAL == 0)
        link_.send_frame(cmd::VEV_IVADOR_STATUS, nullptr, 0);
    const RxFrame& f = link_.rx_frame;
    // Looks at whatever frame the link last received, whether or not this call sent a request, and
    // returns nothing unless that frame is a status reply with a non-negative length.
    if (f.command() != cmd::VEV_IVADOR_STATUS || f.payload_len() < 0)
        return std::nullopt;
    return parse_vev_ivador_status(f.payload(), static_cast<size_t>(f.payload_len()));
}

void VevIvadorLink::send(uint8_t code)
{
    link_.send_command(cmd::VEV_IVADOR_COMMAND, &code, 1);
}

}  // namespace qv
