// The unit's GSM/GNSS diagnostics. The unit sends them on its own as
// command 15; the window asks for nothing and shows each frame that comes.
//
// Frame layout (payload, little-endian):
//   0  u8   GSM registered, 0 or 1
//   1  u8   GSM signal quality (CSQ)
//   2  u8   GNSS HDOP
//   3  u8   unused
//   4  f32  GNSS longitude
//   8  f32  GNSS latitude
//   12 f32  supply voltage
//   16 u8   connection status: 0 fail, 1-2 waiting, 3 ok, others fail
//
// A frame shorter than these 17 bytes is not shown at all: showing part of
// it would put bytes on screen that never arrived.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"

namespace qv {

constexpr int DIAGNOSTIC_FRAME_LENGTH = 17;
constexpr int DIAGNOSTIC_ROWS = 7;

struct DiagnosticValues {
    uint8_t registered = 0;
    uint8_t csq = 0;
    uint8_t hdop = 0;
    float longitude = 0;
    float latitude = 0;
    float voltage = 0;
    uint8_t status = 0;
};

// The traffic-light colour of a value; `none` keeps the theme's base.
enum class Light { None, Red, Yellow, Green };

// 0 red, anything else green.
Light registered_light(uint8_t registered);
// Below 19, or 99 (the modem's "not known"), red; otherwise green. 19 is
// green although the caption reads 20-31.
Light csq_light(uint8_t csq);
// 0 (no fix) or above 34 red; 1-34 green.
Light hdop_light(uint8_t hdop);
// 3 "Ok" green, 1 and 2 "Waiting" yellow, 0 and any other value "Fail" red.
Light status_light(uint8_t status);
const char* status_text(uint8_t status);

// A light as 16-bit red, green and blue components.
struct LightColour {
    uint16_t red, green, blue;
};
LightColour light_colour(Light light);

// The fixed captions of the seven rows, top to bottom; never translated.
extern const std::array<const char*, DIAGNOSTIC_ROWS> DIAGNOSTIC_CAPTIONS;

struct DiagnosticRow {
    std::string text;
    Light light = Light::None;
};
using DiagnosticRows = std::array<DiagnosticRow, DIAGNOSTIC_ROWS>;

// The values of a diagnostic frame: command 15 with at least 17 payload
// bytes; anything else gives nothing.
std::optional<DiagnosticValues> diagnostic_frame(const RxFrame& frame);

// The rows as the window shows them: "%d" for the bytes, "%f" for the
// position, "%3.2f" for the voltage, the status as its word.
DiagnosticRows diagnostic_rows(const DiagnosticValues& values);

}  // namespace qv
