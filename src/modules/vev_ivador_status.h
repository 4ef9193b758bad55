// The VEV-IVADOR module's status, as the unit reports it in frame 0x8E
// (asked with 0x8E without payload), and the rules that turn it into what
// the window shows. Commands go out as 0x8D with one code byte; no reply is
// awaited.
//
// Status payload (little-endian numbers):
//   0        values flag: 0 shows the four values, anything else hides them
//   1        programming state: 0 none, 1 and 2 programming; 3 or more: invalid
//   2..5     program runtime, signed 32-bit, minutes
//   6..9     engine runtime, signed 32-bit, seconds
//   10       temperature, unsigned, degrees Celsius
//   11..14   trip counter, IEEE 754 single, km
//   15       not used
//   16..     one lamp byte per status name (count = length - 17, at most 29)
//   43       VEV_IVADOR LED
//   44       interface present (0 absent)
//   45       AUX_INPUT lamp
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

constexpr int VEV_IVADOR_LAMPS = 29;
constexpr int VEV_IVADOR_FIRST_COLUMN = 17;
constexpr int VEV_IVADOR_LAMP_PROGRAMMING = 27;
constexpr int VEV_IVADOR_LAMP_AUX_INPUT = 28;
// The status frame must reach byte 45 (the AUX input); a shorter one cannot
// say whether the interface is there and is ignored.
constexpr size_t VEV_IVADOR_STATUS_MIN_PAYLOAD = 46;
constexpr unsigned VEV_IVADOR_POLL_INTERVAL = 4;

// The status names, lamp 0 to 28 (fixed English texts).
extern const std::array<const char*, VEV_IVADOR_LAMPS> VEV_IVADOR_STATUS_NAMES;

// The command buttons in window order, with their codes.
struct VevIvadorCommand {
    int text;  // text number of the label
    uint8_t code;
};
constexpr int VEV_IVADOR_COMMANDS = 7;
constexpr int VEV_IVADOR_QUERY = 5;           // index of "QUERY"
constexpr int VEV_IVADOR_PROGRAM_REMOTE = 6;  // index of "PROGRAM REMOTE"
extern const std::array<VevIvadorCommand, VEV_IVADOR_COMMANDS> VEV_IVADOR_COMMAND_CODES;

enum class VevIvadorState {
    Ready,
    Programming,
    NotResponding,
    InterfaceAbsent,
};

// Lamp colour: off (the theme's), red, yellow.
enum class LampColour { Off, Red, Yellow };

struct VevIvadorView {
    std::array<LampColour, VEV_IVADOR_LAMPS> lamps{};
    // Lamps the frame does not reach keep what they showed.
    std::array<bool, VEV_IVADOR_LAMPS> lamp_set{};
    std::array<std::string, 4> values;  // program, engine, temperature, trip
    bool led = false;
    int programming = 0;  // 0 off, 1 on, 2 the third image
    VevIvadorState state = VevIvadorState::Ready;
    std::string status_text;
};

// Nothing for a frame the window ignores (programming state 3 or more, too
// short).
std::optional<VevIvadorView> parse_vev_ivador_status(const uint8_t* payload, size_t length);

// Button sensitivity for a (state, not responding) pair: the seven command
// buttons in order.
std::array<bool, VEV_IVADOR_COMMANDS> vev_ivador_buttons(VevIvadorState state);

}  // namespace qv

#include "link/link.h"

namespace qv {

// The window's part that talks to the unit.
class VevIvadorLink {
public:
    explicit VevIvadorLink(Link& link) : link_(link) {}
    // One main-loop turn: asks for the status every VEV_IVADOR_POLL_INTERVAL-th
    // call (send_frame: pending input stays, it is this turn's frame), and
    // gives the view of this turn's frame when it is a valid status.
    std::optional<VevIvadorView> poll();
    // A command code (send_command; nothing is awaited).
    void send(uint8_t code);

    unsigned poll_counter = 0;

private:
    Link& link_;
};

}  // namespace qv
