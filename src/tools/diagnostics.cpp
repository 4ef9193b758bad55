/*
 * Decodes a diagnostic frame's payload into values and turns them into the seven rows the window
 * shows, each with a text and a traffic-light colour. diagnostic_frame reads bytes at fixed
 * offsets and the three floats as little-endian. diagnostic_rows formats them and picks each light
 * through the threshold functions, and light_colour maps a light to 16-bit RGB.
 */
#include "tools/diagnostics.h"

#include <bit>
#include <charconv>
#include <string>

#include "i18n/text_format.h"
#include "link/commands.h"

namespace qv {

namespace {

// Payload offsets.
constexpr int AT_REGISTERED = 0;
constexpr int AT_CSQ = 1;
constexpr int AT_HDOP = 2;
constexpr int AT_LONGITUDE = 4;
constexpr int AT_LATITUDE = 8;
constexpr int AT_VOLTAGE = 12;
constexpr int AT_STATUS = 16;

constexpr uint8_t CSQ_GOOD_FROM = 19;
constexpr uint8_t CSQ_UNKNOWN = 99;
constexpr uint8_t HDOP_GOOD_TO = 34;

constexpr uint8_t STATUS_FAIL = 0;
constexpr uint8_t STATUS_WAITING_FIRST = 1;
constexpr uint8_t STATUS_WAITING_LAST = 2;
constexpr uint8_t STATUS_OK = 3;

// Builds the word least significant byte first and reinterprets the bits, so the result does not
// depend on the host's byte order.
float le_float(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return std::bit_cast<float>(bits);
}

// printf's "%.<precision>f" with at least `width` characters, spaces in
// front, as the fixed formats of the window ("%f", "%3.2f") ask.
std::string fixed(double value, int precision, size_t width = 0)
{
    char text[400];  // the widest double in fixed notation has 309 digits before the point
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    // If the conversion fails the result is empty rather than partial. Example: fixed(12.5, 2, 6)
    // gives "12.50", padded to " 12.50".
    std::string out(text, r.ec == std::errc() ? r.ptr : text);
    if (out.size() < width)
        out.insert(0, width - out.size(), ' ');
    return out;
}

}  // namespace

const std::array<const char*, DIAGNOSTIC_ROWS> DIAGNOSTIC_CAPTIONS = {
    "GSM Registered 0/1", "GSM CSQ [20-31 ok]", "GNSS HDOP [<35 ok]", "GNSS longitude",
    "GNSS latitude",      "Supply voltage",     "Connection status",
};

Light registered_light(uint8_t registered)
{
    return registered == 0 ? Light::Red : Light::Green;
}

Light csq_light(uint8_t csq)
{
    // Example: 18 is red, 19 to 98 green, 99 red, and 100 and up green again.
    return csq < CSQ_GOOD_FROM || csq == CSQ_UNKNOWN ? Light::Red : Light::Green;
}

Light hdop_light(uint8_t hdop)
{
    // Example: 0 is red, 1 to 34 green, and 35 and up red.
    return hdop == 0 || hdop > HDOP_GOOD_TO ? Light::Red : Light::Green;
}

Light status_light(uint8_t status)
{
    if (status == STATUS_OK)
        return Light::Green;
    if (status >= STATUS_WAITING_FIRST && status <= STATUS_WAITING_LAST)
        return Light::Yellow;
    return Light::Red;
}

const char* status_text(uint8_t status)
{
    if (status == STATUS_OK)
        return "Ok";
    if (status >= STATUS_WAITING_FIRST && status <= STATUS_WAITING_LAST)
        return "Waiting";
    // Every value other than 1, 2 and 3 ends here, 0 included, so the text matches status_light's
    // red.
    static_assert(STATUS_FAIL == 0);
    return "Fail";
}

LightColour light_colour(Light light)
{
    switch (light) {
    case Light::Red: return {0xFFFF, 0, 0};
    case Light::Yellow: return {0xFFFF, 0xFFFF, 0};
    case Light::Green: return {0, 0xFFFF, 0};
    // None gives black; show_rows skips None rows before asking for a colour.
    case Light::None: break;
    }
    return {0, 0, 0};
}

std::optional<DiagnosticValues> diagnostic_frame(const RxFrame& frame)
{
    // A longer payload is accepted and its extra bytes are ignored. Payload byte 3 is never read.
    if (frame.command() != cmd::DIAGNOSTIC || frame.payload_len() < DIAGNOSTIC_FRAME_LENGTH)
        return std::nullopt;
    const uint8_t* p = frame.payload();
    DiagnosticValues v;
    v.registered = p[AT_REGISTERED];
    v.csq = p[AT_CSQ];
    v.hdop = p[AT_HDOP];
    v.longitude = le_float(p + AT_LONGITUDE);
    v.latitude = le_float(p + AT_LATITUDE);
    v.voltage = le_float(p + AT_VOLTAGE);
    v.status = p[AT_STATUS];
    return v;
}

// The row order matches DIAGNOSTIC_CAPTIONS. The voltage gets two decimals and at least three
// characters; for example, 12.3456 shows as "12.35".
DiagnosticRows diagnostic_rows(const DiagnosticValues& v)
{
    // The floats are shown as "%f" and "%3.2f" would show them (as doubles).
    return {{
        {format_text("%d", {int{v.registered}}), registered_light(v.registered)},
        {format_text("%d", {int{v.csq}}), csq_light(v.csq)},
        {format_text("%d", {int{v.hdop}}), hdop_light(v.hdop)},
        {fixed(v.longitude, 6), Light::None},
        {fixed(v.latitude, 6), Light::None},
        {fixed(v.voltage, 2, 3), Light::None},
        {status_text(v.status), status_light(v.status)},
    }};
}

}  // namespace qv
