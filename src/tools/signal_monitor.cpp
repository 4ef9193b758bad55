/*
 * Names and colours each of the 96 signal bits and turns a signal reply into the list of bits that
 * changed. apply_signal_reply compares the reply's bits with the remembered bitset, updates it and
 * reports each difference in rising bit order. SignalMonitor::signal_monitor_poll runs this on the
 * link's received frame and then sends the next request. signal_table is indexed by bit number,
 * each commented byte group holding eight entries.
 */
#include "tools/signal_monitor.h"

#include <algorithm>

#include "link/commands.h"

namespace qv {

namespace {

// Bits without a name still light up when the unit sets them; they take a
// neutral grey so an active unnamed bit can be seen at all.
constexpr SignalEntry UNNAMED{nullptr, 0xBEBEBE};

}  // namespace

// Entry n belongs to bit n % 8 of byte n / 8. Each byte group must stay eight entries long, or
// every later name and colour shifts; for example "SEND_LOCK" is entry 24, byte 3, bit 0.
const std::array<SignalEntry, SIGNAL_BITS> signal_table = {{
    // byte 0
    {"LOCK", 0xCD0000},
    {"UNLOCK", 0x00CD00},
    {"UNLOCK TRUNK", 0x008B00},
    {"ALARM", 0xFF0000},
    {"ALARM_OEM", 0xEEEE00},
    {"ALARM_PAGER", 0xEEEE00},
    {"LOCK_STATE", 0xFFA54F},
    {"LOCKwoTRUNK_STATE", 0xEE9A49},
    // byte 1
    {"DOOR_FRONT_LEFT", 0xCAE1FF},
    {"DOOR_FRONT_RIGHT", 0xBCD2EE},
    {"DOOR_REAR_LEFT", 0xBFEFFF},
    {"DOOR_REAR_RIGHT", 0xB2DFEE},
    {"TRUNK", 0x00BFFF},
    {"BONNET_(CAN)", 0x63B8FF},
    {"BONNET_(Switch)", 0x5CACEE},
    {"DOOR/TRUNK/BONNET", 0x7FFFD4},
    // byte 2
    {"GLOBAL_IGNITION", 0xFF0000},
    {"IGNITION_(CAN)", 0xEE0000},
    {"ACC", 0xFFFF00},
    {"HZD_LEFT", 0x00FF7F},
    {"HAZARD_LIGHTS", 0xFF0000},
    {"HZD_RIGHT", 0x00FF7F},
    {"STATUS1-", 0x1E90FF},
    {"STATUS3+", 0xEE9A00},
    // byte 3
    {"SEND_LOCK", 0xFF7256},
    UNNAMED,
    {"SEND_UNLOCK_ALL", 0xEE6A50},
    {"SEND_OPEN_TRUNK", 0xFFA07A},
    UNNAMED,
    {"SEND_CLOSE_WIN", 0xCD8162},
    UNNAMED,
    UNNAMED,
    // byte 4
    {"SEND_HAZARD_LIGHTS", 0xFF7F00},
    {"PA_button/ultrasonic", 0xCDB5CD},
    {"LED", 0x00F5FF},
    {"ALARM_STATE", 0xFF0000},
    {"ENGINE_BLOCKED", 0xFF0000},
    {"EXT_SENSOR_INP", 0x00BFFF},
    {"EXT_SENSOR2_PRE", 0xEEEE00},
    {"EXT_SENSOR2", 0xCDCD00},
    // byte 5
    {"OUT_IMMORELAY_(pin12)", 0xFFFACD},
    {"OUT_HAZARD_(pin11)", 0xEEE9BF},
    {"OUT_SIREN_(pin13)", 0xFFF8DC},
    {"OUT_LED_(pin10)", 0xEEE8CD},
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    // byte 6
    {"AI0_(pin9)", 0xBBFFFF},
    UNNAMED,
    {"DI0_(pin6)", 0x96CDCD},
    {"DI2_(pin4)", 0x668B8B},
    UNNAMED,
    {"DI1_(pin3)", 0x8EE5EE},
    UNNAMED,
    {"DI5_(pin5)", 0x53868B},
    // byte 7
    {"RMT LOCK", 0xCD0000},
    {"RMT UNLOCK", 0x00CD00},
    {"RMT UNLOCKTRUNK", 0x008B00},
    {"RMT_ZELTO_AUTH", 0x00CD00},
    {"RMT_ZELTO_BUTTON", 0x00CD66},
    {"RMT_ZELTO_PASSIVE", 0x008B45},
    {"OUT_LOCK", 0xFF7256},
    {"OUT_UNLOCK", 0xEE6A50},
    // byte 8
    {"AUX_SET", 0xBBFFFF},
    {"AUX_OUTPUT", 0xAEEEEE},
    {"AUX_STATUS", 0x96CDCD},
    {"AUX_INPUT+", 0x668B8B},
    {"AUX_INPUT-", 0x98F5FF},
    UNNAMED,
    UNNAMED,
    {"AUX-AUTOSTART_mode", 0x53868B},
    // byte 9
    UNNAMED,
    {"HIJACK_WARNING", 0xBBFFFF},
    {"IMMOALARM_WARNING", 0x9AFF9A},
    {"DOOR_(switch)", 0x90EE90},
    {"VEHICLE_SPEED_(CAN)", 0x7CCD7C},
    {"IGNORE_LOCK", 0x00CD00},
    {"IGNORE_UNLOCK", 0x00CD00},
    {"STATUS2-", 0x1E90FF},
    // byte 10
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    // byte 11
    {"FORTIN_LED", 0xEE0000},
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
    UNNAMED,
}};

std::vector<SignalChange> apply_signal_reply(const RxFrame& frame, std::bitset<SIGNAL_BITS>& bits)
{
    std::vector<SignalChange> changes;
    // Any other frame leaves the bits untouched and yields an empty list.
    if (frame.command() != cmd::SIGNALS)
        return changes;
    // Only whole bytes the frame carries are read, at most 12: a 5-byte payload gives carried =
    // 40, so bits 40-95 keep their remembered values. A negative length clamps to 0 and bytes past
    // the twelfth are ignored.
    const int carried = std::clamp(frame.payload_len(), 0, SIGNAL_BYTES) * 8;
    const uint8_t* p = frame.payload();
    for (int n = 0; n < carried; ++n) {
        // Least significant bit first: bit 21 is (p[2] >> 5) & 1, the "HZD_RIGHT" entry.
        const bool on = (p[n / 8] >> (n % 8)) & 1;
        // Unchanged bits are skipped, so a reply equal to the last one gives an empty list and no
        // repaint.
        if (on == bits.test(static_cast<size_t>(n)))
            continue;
        bits.set(static_cast<size_t>(n), on);
        // Appending as n rises gives the rising order the caller is promised.
        changes.push_back({n, on});
    }
    return changes;
}

std::vector<SignalChange> SignalMonitor::signal_monitor_poll()
{
    // rx_frame is read before this turn's request goes out; when it holds no signal reply, nothing
    // changes.
    std::vector<SignalChange> changes = apply_signal_reply(link_.rx_frame, bits);
    const uint8_t request[] = {0x00};
    // The request is sent whether or not a reply arrived, so polling never stalls on a missing
    // reply.
    link_.send_frame(cmd::SIGNAL_STATE, request, sizeof request);
    return changes;
}

}  // namespace qv
