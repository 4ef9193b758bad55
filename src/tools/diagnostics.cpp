#include "tools/diagnostics.h"

#include <bit>
#include <cstdio>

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

float le_float(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return std::bit_cast<float>(bits);
}

template <typename... Args>
std::string format(const char* fmt, Args... args)
{
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt, args...);
    text.resize(static_cast<size_t>(n));
    return text;
}

}  // namespace

const std::array<const char*, DIAGNOSTIC_ROWS> DIAGNOSTIC_CAPTIONS = {
    "GSM Registered 0/1", "GSM CSQ [20-31 ok]", "GNSS HDOP [<35 ok]", "GNSS longitude",
    "GNSS latitude",      "Supply voltage",     "Connection status",
};

Light registered_light(uint8_t registered)
{
    return registered == 0 ? Light::red : Light::green;
}

Light csq_light(uint8_t csq)
{
    return csq < CSQ_GOOD_FROM || csq == CSQ_UNKNOWN ? Light::red : Light::green;
}

Light hdop_light(uint8_t hdop)
{
    return hdop == 0 || hdop > HDOP_GOOD_TO ? Light::red : Light::green;
}

Light status_light(uint8_t status)
{
    if (status == STATUS_OK)
        return Light::green;
    if (status >= STATUS_WAITING_FIRST && status <= STATUS_WAITING_LAST)
        return Light::yellow;
    return Light::red;
}

const char* status_text(uint8_t status)
{
    if (status == STATUS_OK)
        return "Ok";
    if (status >= STATUS_WAITING_FIRST && status <= STATUS_WAITING_LAST)
        return "Waiting";
    static_assert(STATUS_FAIL == 0);
    return "Fail";
}

LightColour light_colour(Light light)
{
    switch (light) {
    case Light::red:
        return {0xFFFF, 0, 0};
    case Light::yellow:
        return {0xFFFF, 0xFFFF, 0};
    case Light::green:
        return {0, 0xFFFF, 0};
    case Light::none:
        break;
    }
    return {0, 0, 0};
}

std::optional<DiagnosticValues> diagnostic_frame(const RxFrame& frame)
{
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

DiagnosticRows diagnostic_rows(const DiagnosticValues& v)
{
    // Floats go to printf as doubles, as C's varargs would pass them.
    return {{
        {format("%d", v.registered), registered_light(v.registered)},
        {format("%d", v.csq), csq_light(v.csq)},
        {format("%d", v.hdop), hdop_light(v.hdop)},
        {format("%f", static_cast<double>(v.longitude)), Light::none},
        {format("%f", static_cast<double>(v.latitude)), Light::none},
        {format("%3.2f", static_cast<double>(v.voltage)), Light::none},
        {status_text(v.status), status_light(v.status)},
    }};
}

}  // namespace qv
