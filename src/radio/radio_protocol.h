// The radio module's text protocol, as it runs inside the unit's radio
// tunnel: request texts with their CRC-8, the answer line check, and the
// answers of the commands the program reads. Nothing here does I/O.
//
// Request text:  CC argument... KK LF
//   CC  two upper-case hex digits of the text command
//   KK  two upper-case hex digits of the one-wire CRC-8 over CC and argument
// Answer line:   CC 'e' S fields... KK LF
//   CC  the command echoed, 'e', S the status character ('6' = refused),
//   KK  CRC-8 over everything before it. Only the last complete line counts.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"

namespace qv {

// Channels of the tunnel (byte 1 of radio_write / radio_read).
constexpr uint8_t RADIO_CHANNEL_TEXT_IN = 0xBB;   // request text to the module
constexpr uint8_t RADIO_CHANNEL_TEXT_OUT = 0xBC;  // answer text from the module
constexpr uint8_t RADIO_CHANNEL_VERSION = 0xF0;   // one-wire version block
constexpr uint8_t RADIO_CHANNEL_RESET = 0xC0;     // restart the module
constexpr uint8_t RADIO_TAG_FIRST = 0x00;         // tag of a first attempt
constexpr uint8_t RADIO_TAG_REPEAT = 0x30;        // tag of repeats and fixed requests
constexpr uint8_t RADIO_READ_MAX = 0x2A;          // 42 answer bytes per read
constexpr uint8_t RADIO_VERSION_BLOCK = 0x10;     // 16 bytes
constexpr uint8_t RADIO_STATUS_OK = 0x01;
constexpr uint8_t RADIO_STATUS_REFUSED = 0xFF;
// The answer a radio exchange gets while the module serves remote commands.
constexpr uint8_t RADIO_BUSY_0 = 0xFE, RADIO_BUSY_1 = 0xFF;

// Text commands of the radio module.
namespace radio_cmd {
constexpr uint8_t VERSION = 0x01;
constexpr uint8_t DEVICE_LIST = 0x02;
constexpr uint8_t MAC = 0x03;
constexpr uint8_t ID_WORDS = 0x04;
constexpr uint8_t NAME_LENGTH = 0x05;
constexpr uint8_t NAME = 0x06;
constexpr uint8_t DEVICE_RECORD = 0x07;
constexpr uint8_t PAIRING_STATE = 0x08;
constexpr uint8_t SET_NAME = 0x09;
constexpr uint8_t PAIRING_ON = 0x10;
constexpr uint8_t PAIRING_OFF = 0x11;
constexpr uint8_t REMOVE_ONE = 0x12;
constexpr uint8_t REMOVE_ALL = 0x13;
constexpr uint8_t EVENT_RECORD = 0x15;
constexpr uint8_t CONFIG_SLOT = 0x18;
constexpr uint8_t SET_PASSWORD = 0x1E;
constexpr uint8_t CONFIG_REQUEST = 0x1F;
// Not a module command: radio_request hands back the raw received bytes.
constexpr uint8_t RAW = 0xFF;
}  // namespace radio_cmd

// Answer fields start behind the echo, "e" and the status character.
constexpr size_t RADIO_FIELDS_AT = 4;

// "01CD\n" for command 0x01 without argument.
std::string radio_request_text(uint8_t code, std::string_view argument);
// The radio_write payload carrying a text: tag, 0xBB, n, 0xFF, text.
std::vector<uint8_t> radio_write_payload(uint8_t tag, std::string_view text);
// The answer line of `received` for command `code`, less its CRC and line
// feed; nothing when the last complete line is missing, its CRC or echo is
// wrong, the third character is not "e" or the status is "6".
std::optional<std::string> radio_answer_line(std::string_view received, uint8_t code);

// A frame whose payload starts FE FF.
bool is_radio_busy_reply(const RxFrame& frame);

// Two upper-case hex digits.
std::string hex2(unsigned value);
// The hex number of `width` digits at `at`; nothing when the text is too
// short or holds a non-hex digit there.
std::optional<unsigned> hex_field(std::string_view text, size_t at, size_t width);

// ---- Module information ----

// The version text read as "%d.%d.%d" into major << 16 | minor << 8 |
// patch: "1.5.6" -> 0x010506, "1.6" -> 0x010600 (numbers not reached
// count as 0), "x" -> 0.
int32_t radio_version_value(std::string_view text);
// Versions above this one take a password.
constexpr int32_t RADIO_PASSWORD_AFTER = 0x010505;

struct RadioIdWords {
    uint32_t low = 0;
    uint32_t high = 0;
};
// Answer of command 0x04: low word, then the high word when the fields are
// longer than 10 characters.
std::optional<RadioIdWords> parse_id_words(std::string_view answer);
// "22" and the low word as ten decimal digits.
std::string radio_display_id(const RadioIdWords& id);
// High word, low word, eight upper-case hex digits each.
std::string radio_full_id(const RadioIdWords& id);

// The one-wire version block: bytes 0..14 text, byte 15 the hardware digit
// in ASCII (0 = none).
struct OnewireVersion {
    std::string text;
    int hardware_digit = 0;
};
OnewireVersion parse_onewire_version(const std::array<uint8_t, 16>& block);

// The name the installer typed: leading spaces skipped, at most 49
// characters kept, trailing spaces dropped.
std::string trim_radio_name(std::string_view entry);
constexpr size_t RADIO_NAME_KEPT = 49;
// Trailing spaces dropped (the module pads its name).
std::string drop_trailing_spaces(std::string_view text);

// ---- Paired devices ----

constexpr int RADIO_ROWS = 12;
constexpr int RADIO_MAX_ICONS = 5;

// Pairing states of command 0x08.
constexpr unsigned PAIRING_RUNNING = 0xE7;
constexpr unsigned PAIRING_ENDED = 0xE8;
constexpr unsigned PAIRING_ENDED_OTHER = 0xE9;
constexpr unsigned PAIRING_ENDED_FULL = 0xEA;
// From this many paired devices, zeltos in range crowd the others out.
constexpr int ZELTO_WARNING_COUNT = 6;

struct PairingStatus {
    unsigned state = 0;
    int count = 0;
};
std::optional<PairingStatus> parse_pairing_status(std::string_view answer);
// What the poll reads from 0x08 while pairing runs: nothing while it goes
// on; otherwise whether the module is full.
enum class PairingEnd { None, Ended, Full };
PairingEnd pairing_end(std::string_view answer);

// Command 0x02: the device indices (0..11) among its eight groups.
std::array<bool, RADIO_ROWS> parse_active_devices(std::string_view answer);

struct DeviceRecord {
    int type = 0;
    int subtype = 0;
    std::string name;
};
std::optional<DeviceRecord> parse_device_record(std::string_view answer);

enum class TypeIcon {
    Default,
    Type1Variant2,
    Type1Variant3,
    Type2,
    Type2Variant4,
    Type3,
    Type4,
    Type5,
    Type6,
};
struct DeviceKind {
    int icon_count;
    TypeIcon icon;
};
DeviceKind device_kind(int type, int subtype);
// Types 4, 5 and 6 show states on their first two icons.
bool is_state_device(int type);

struct EventRecord {
    unsigned buttons = 0;
    unsigned alternate = 0;
    unsigned index = 0;
    unsigned level_a = 0;
    unsigned level_b = 0;
    unsigned rssi = 0;
    unsigned fw_major = 0, fw_minor = 0, fw_patch = 0;
    bool long_form = false;
};
// Answer of command 0x15: 22 characters is the short form, any other
// length the long form (whose firmware fields read 0 when missing).
std::optional<EventRecord> parse_event_record(std::string_view answer);
constexpr size_t EVENT_SHORT_LENGTH = 22;
// index 0xFF with buttons 0x3F: the device asks for its configuration.
bool is_configuration_request(const EventRecord& e);

struct ConfigRequest {
    unsigned slot = 0;
    unsigned kind = 0;
};
std::optional<ConfigRequest> parse_config_request(std::string_view answer);
// The kind whose configuration slot the program fills.
constexpr unsigned CONFIG_KIND_FILLED = 0x0408;
// 0x18's argument: the slot and 36 "F".
std::string config_slot_argument(unsigned slot);

// Level icon: 0..5, or one of these.
constexpr int LEVEL_SPECIAL = 6;
constexpr int LEVEL_NONE = -1;
int level_step(unsigned level_a, unsigned level_b);
// Signal icon: 0 strongest .. 4 weakest.
int signal_step(unsigned rssi);

// What one icon position of a row shows.
enum class IconImage { Idle, Active, Alternate, State0, State1, State2, State3, Empty };
// What a redraw does to the status line.
enum class StatusEffect { Keep, CentralLockOpening, CentralLockClosing, Clear };
struct RowIcons {
    std::vector<IconImage> images;  // one per position, icon count long
    StatusEffect status = StatusEffect::Keep;
};
RowIcons row_icons(int type, int icon_count, unsigned buttons, unsigned alternate);

}  // namespace qv
