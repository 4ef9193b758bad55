/*
 * Answers the unit's radio tunnel commands by installing handlers on the unit in the constructor
 * and removing them in the destructor. A write on the text-in channel goes to take_text, which
 * checks the request, applies the fault settings and asks answer for the reply fields. set_answer
 * then builds the answer text into pending_, and reads on the text-out channel drain it piece by
 * piece. The hooks see each write that passes the layout, busy and ignore checks, and each
 * well-formed read outside remote-command mode, before the normal handling runs. Each N-style
 * fault counter drops by one each time it is used.
 */
#include "sim/sim_radio.h"

#include <algorithm>
#include <optional>

#include "link/commands.h"
#include "sim/sim_radio_text.h"

namespace qv {

namespace {

// Tunnel channels (byte 1 of a radio_write / radio_read).
constexpr uint8_t CHANNEL_TEXT_IN = 0xBB;
constexpr uint8_t CHANNEL_TEXT_OUT = 0xBC;
constexpr uint8_t CHANNEL_VERSION = 0xF0;
constexpr uint8_t CHANNEL_RESET = 0xC0;
constexpr uint8_t STATUS_OK = 0x01;
constexpr uint8_t STATUS_REFUSED = 0xFF;

// Text commands.
constexpr uint8_t TEXT_VERSION = 0x01;
constexpr uint8_t TEXT_DEVICE_LIST = 0x02;
constexpr uint8_t TEXT_MAC = 0x03;
constexpr uint8_t TEXT_ID_WORDS = 0x04;
constexpr uint8_t TEXT_NAME_LENGTH = 0x05;
constexpr uint8_t TEXT_NAME = 0x06;
constexpr uint8_t TEXT_DEVICE_RECORD = 0x07;
constexpr uint8_t TEXT_PAIRING_STATE = 0x08;
constexpr uint8_t TEXT_SET_NAME = 0x09;
constexpr uint8_t TEXT_PAIRING_ON = 0x10;
constexpr uint8_t TEXT_PAIRING_OFF = 0x11;
constexpr uint8_t TEXT_REMOVE_ONE = 0x12;
constexpr uint8_t TEXT_REMOVE_ALL = 0x13;
constexpr uint8_t TEXT_EVENT_RECORD = 0x15;
constexpr uint8_t TEXT_CONFIG_SLOT = 0x18;
constexpr uint8_t TEXT_SET_PASSWORD = 0x1E;
constexpr uint8_t TEXT_CONFIG_REQUEST = 0x1F;

// Pairing states of command 0x08.
constexpr unsigned PAIRING_RUNS = 0xE7;
constexpr unsigned PAIRING_STOPPED = 0xE8;
constexpr unsigned PAIRING_ADDED = 0xE9;
constexpr unsigned PAIRING_FULL = 0xEA;

// Payload of the busy reply, sent instead of an acknowledgement while remote_commands is set or
// busy_writes remain.
const std::vector<uint8_t> BUSY{0xFE, 0xFF};

// Masks to the low byte so any value yields exactly two digits; e.g. 0x1E7 gives the digits of
// 0xE7. hex4 does the same with 16 bits.
std::string hex2(unsigned v)
{
    return sim_hex(v & 0xFF, 2);
}

std::string hex4(unsigned v)
{
    return sim_hex(v & 0xFFFF, 4);
}

}  // namespace

SimRadio::SimRadio(SimUnit& unit) : unit_(unit)
{
    unit_.set_handler(cmd::RADIO_CONTROL,
                      [this](SimUnit& u, const SimFrame& f) { return on_control(u, f); });
    // Claims the companion command without queuing any reply.
    unit_.set_handler(cmd::RADIO_AFTER_CONTROL, [](SimUnit&, const SimFrame&) { return true; });
    unit_.set_handler(cmd::RADIO_SEND,
                      [this](SimUnit& u, const SimFrame& f) { return on_write(u, f); });
    unit_.set_handler(cmd::RADIO_RECEIVE,
                      [this](SimUnit& u, const SimFrame& f) { return on_read(u, f); });
}

SimRadio::~SimRadio()
{
    // Clears all four handlers so the unit never calls into a destroyed module.
    for (uint8_t c :
         {cmd::RADIO_CONTROL, cmd::RADIO_AFTER_CONTROL, cmd::RADIO_SEND, cmd::RADIO_RECEIVE})
        unit_.set_handler(c, nullptr);
}

bool SimRadio::on_control(SimUnit& unit, const SimFrame& frame)
{
    // Remote-command mode comes first: the frame gets the busy reply and suspended is left as it
    // was.
    if (remote_commands) {
        unit.reply(cmd::REPLY, BUSY);
        return true;
    }
    // Only a first payload byte of 0x00 or 0x01 changes state; an empty payload or any other value
    // is still acknowledged with the command byte.
    if (!frame.payload.empty() && frame.payload[0] == 0x00) {
        ++suspends;
        suspended = true;
    } else if (!frame.payload.empty() && frame.payload[0] == 0x01) {
        ++resumes;
        suspended = false;
    }
    unit.reply(cmd::REPLY, {cmd::RADIO_CONTROL});
    return true;
}

bool SimRadio::on_write(SimUnit& unit, const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;
    // The text starts after four bytes and its length is byte 2, so the payload must be exactly 4
    // + n long; e.g. n = 5 needs 9 bytes. A bad layout is counted and gets no reply, before any
    // fault is applied.
    if (p.size() < 4 || p.size() != 4u + p[2]) {
        ++bad_requests;
        return true;
    }
    if (remote_commands) {
        unit.reply(cmd::REPLY, BUSY);
        return true;
    }
    // With both set, busy_writes is used up before ignore_writes. The reply delay is swapped in
    // only around this one reply and then restored, so other replies keep the unit's delay.
    if (busy_writes > 0) {
        --busy_writes;
        const unsigned saved = unit.reply_delay_polls;
        unit.reply_delay_polls = busy_write_delay_polls;
        unit.reply(cmd::REPLY, BUSY);
        unit.reply_delay_polls = saved;
        return true;
    }
    if (ignore_writes > 0) {
        --ignore_writes;
        return true;
    }
    // A hook that answers skips the channel handling and the acknowledgement below.
    if (write_hook && write_hook(unit, frame))
        return true;
    // A restart throws away any answer not yet read. Channels other than these two are
    // acknowledged without any effect.
    if (p[1] == CHANNEL_RESET) {
        ++resets;
        pending_.clear();
    } else if (p[1] == CHANNEL_TEXT_IN) {
        take_text(std::string(p.begin() + 4, p.end()));
    }
    unit.reply(cmd::REPLY, {p[0], p[1], p[2], STATUS_OK});
    return true;
}

bool SimRadio::on_read(SimUnit& unit, const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;
    // This is counted on the unit's malformed counter, not bad_requests, and gets no reply.
    if (p.size() != 3) {
        ++unit.malformed_requests;
        return true;
    }
    std::vector<uint8_t> reply{p[0], p[1], p[2]};
    // In remote-command mode the reply carries status 0xFF and count 0, and the read hook is not
    // asked.
    if (remote_commands) {
        reply.push_back(STATUS_REFUSED);
        reply.push_back(0);
        unit.reply(cmd::REPLY, reply);
        return true;
    }
    if (read_hook && read_hook(unit, frame))
        return true;
    reply.push_back(STATUS_OK);
    std::string data;
    if (p[1] == CHANNEL_VERSION) {
        // At most 15 characters of onewire_version, padded with NUL to 16 bytes, with the hardware
        // digit always last; e.g. "OW-2.1" gives six characters, nine NULs and '3'.
        data = onewire_version.substr(0, 15);
        data.resize(16, '\0');
        data[15] = hardware_digit;
    } else if (p[1] == CHANNEL_TEXT_OUT) {
        // Each delayed read returns count 0 and leaves pending_ untouched.
        if (delay_left_ > 0) {
            --delay_left_;
        } else {
            // Caps each piece at the requested maximum and at SIM_MAX_PAYLOAD - 5, matching the
            // five bytes ahead of the data in this reply. The piece handed out is erased, so later
            // reads continue the answer and return count 0 once it is used up. An unknown channel
            // also gets count 0.
            data = pending_.substr(0, std::min<size_t>(p[2], SIM_MAX_PAYLOAD - 5));
            pending_.erase(0, data.size());
        }
    }
    reply.push_back(static_cast<uint8_t>(data.size()));
    reply.insert(reply.end(), data.begin(), data.end());
    unit.reply(cmd::REPLY, reply);
    return true;
}

void SimRadio::take_text(const std::string& text)
{
    // A rejected text is counted and leaves any earlier pending answer in place.
    const std::optional<std::string> checked = sim_radio_request_body(text);
    if (!checked) {
        ++bad_requests;
        return;
    }
    const std::string& body = *checked;
    const std::optional<unsigned> code = sim_read_hex(body, 0, 2);
    texts.push_back(body);
    // Counts down once per accepted text. The text that finds it at 0 turns remote_commands on and
    // is still answered. After that the counter rests at -1, which never triggers; e.g. 2 lets the
    // third text switch the mode.
    if (busy_after_requests == 0)
        remote_commands = true;
    if (busy_after_requests >= 0)
        --busy_after_requests;

    // A refused command is not carried out.
    if (refuse_answers > 0 || refuse_code == static_cast<int>(*code)) {
        if (refuse_answers > 0)
            --refuse_answers;
        set_answer(static_cast<uint8_t>(*code), '6', "");
        return;
    }
    char status = '0';
    const std::string fields = answer(static_cast<uint8_t>(*code), body.substr(2), status);
    // Commands that answer with status 0 leave pending_ and the read delay as they were.
    if (status != 0)
        set_answer(static_cast<uint8_t>(*code), status, fields);
}

void SimRadio::set_answer(uint8_t code, char status, const std::string& fields)
{
    // Faults apply in order: the wrong echo changes the code inside the text, then one character
    // is flipped, then a stale line is put in front, built without any fault.
    uint8_t echo = code;
    if (wrong_echo_answers > 0) {
        --wrong_echo_answers;
        echo = static_cast<uint8_t>(code + 1);
    }
    std::string text = radio_answer_text(echo, status, fields);
    if (corrupt_answers > 0) {
        --corrupt_answers;
        // The character two from the end becomes '1' if it was '0' and '0' otherwise, so it always
        // differs.
        text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
    }
    if (two_line_answers > 0) {
        --two_line_answers;
        text = radio_answer_text(0x7F, '0', "STALE") + text;
    }
    // A new answer replaces any unread rest of the previous one and restarts the read delay.
    pending_ = text;
    delay_left_ = answer_delay_reads;
}

std::string SimRadio::event_text(const SimRadioEvent& e) const
{
    // Buttons, alternate, index, a fixed "00", two four-digit levels and the RSSI make 18
    // characters; the long form adds three firmware fields, for 24.
    std::string t = hex2(e.buttons) + hex2(e.alternate) + hex2(e.index) + "00" + hex4(e.level_a) +
                    hex4(e.level_b) + hex2(e.rssi);
    if (e.long_form)
        t += hex2(e.fw_major) + hex2(e.fw_minor) + hex2(e.fw_patch);
    return t;
}

// The answer fields of a text command; status 0 means the command has no
// answer to fetch.
std::string SimRadio::answer(uint8_t code, const std::string& argument, char& status)
{
    // Status starts as '0'; every case that breaks ends with status '6' and no fields. The first
    // two hex digits of the argument are read once as the index used by the record and removal
    // commands.
    status = '0';
    const std::optional<unsigned> index = sim_read_hex(argument, 0, 2);
    switch (code) {
    case TEXT_VERSION: return version;
    case TEXT_DEVICE_LIST: {
        std::string t;
        // At most the first eight heard devices, four digits each.
        for (size_t i = 0; i < active.size() && i < 8; ++i)
            t += hex4(active[i]);
        return t;
    }
    case TEXT_MAC: return mac;
    case TEXT_ID_WORDS:
        return id_one_word ? sim_hex(id_low, 8) : sim_hex(id_low, 8) + sim_hex(id_high, 8);
    case TEXT_NAME_LENGTH: return hex2(max_name_length);
    case TEXT_NAME: {
        std::string t = name;
        // A shorter name is padded with spaces to max_name_length; a longer one is returned as it
        // is.
        if (t.size() < max_name_length)
            t.resize(max_name_length, ' ');
        return t;
    }
    case TEXT_DEVICE_RECORD:
        if (!index || *index >= devices.size())
            break;
        return "00" + hex2(static_cast<unsigned>(devices[*index].subtype)) +
               hex2(static_cast<unsigned>(devices[*index].type)) + "00000000" +
               devices[*index].name;
    case TEXT_PAIRING_STATE:
        // State requests count only while pairing runs. The pairing_after_requests-th one (3 by
        // default) adds the candidate, or ends with PAIRING_FULL when MAX_DEVICES are already
        // paired. Either way the run state ends, so later requests only report it.
        if (pairing_state == PAIRING_RUNS && ++pairing_requests_ >= pairing_after_requests) {
            if (devices.size() >= MAX_DEVICES) {
                pairing_state = PAIRING_FULL;
            } else {
                devices.push_back(pairing_candidate);
                pairing_state = PAIRING_ADDED;
            }
        }
        return hex2(pairing_state) + hex2(static_cast<unsigned>(devices.size())) + "00";
    case TEXT_SET_NAME: {
        // A two-digit length followed by exactly that many characters, no more than
        // max_name_length; e.g. "04DOOR" sets "DOOR". Length 0 restores default_name.
        const std::optional<unsigned> length = sim_read_hex(argument, 0, 2);
        if (!length || argument.size() != 2 + *length || *length > max_name_length)
            break;
        name = *length == 0 ? default_name : argument.substr(2);
        return "";
    }
    case TEXT_PAIRING_ON:
        pairing_state = PAIRING_RUNS;
        pairing_requests_ = 0;
        return "";
    case TEXT_PAIRING_OFF: pairing_state = PAIRING_STOPPED; return "";
    case TEXT_REMOVE_ONE:
        // Removals set status 0, so no answer is queued; a bad index is ignored and does not give
        // '6'.
        status = 0;
        if (index && *index < devices.size())
            devices.erase(devices.begin() + *index);
        return "";
    case TEXT_REMOVE_ALL:
        status = 0;
        devices.clear();
        return "";
    case TEXT_EVENT_RECORD:
        // With no event queued, a default event is reported; otherwise the oldest one is taken off
        // the queue.
        if (events.empty())
            return event_text(SimRadioEvent{});
        {
            const std::string t = event_text(events.front());
            events.pop_front();
            return t;
        }
    // The raw argument is recorded without any check.
    case TEXT_CONFIG_SLOT: config_slots.push_back(argument); return "";
    case TEXT_SET_PASSWORD:
        // The password must be exactly six hex digits.
        if (argument.size() != 6 || !sim_read_hex(argument, 0, 6))
            break;
        password = argument;
        return "";
    case TEXT_CONFIG_REQUEST: return hex2(config_slot) + hex4(config_kind);
    default: break;
    }
    status = '6';
    return "";
}

void sim_seed_radio(SimRadio& radio)
{
    // Device entries are type, subtype and name; the one event is a long-form reception carrying
    // firmware fields 1, 2, 0.
    radio.devices = {{1, 2, "REMOTE 1"}, {2, 1, "ZELTO 1"}, {4, 0, "DOOR"}};
    radio.active = {0};
    radio.events.push_back({0x01, 0, 0, 0x8000 | 400, 0, 48, true, 1, 2, 0});
}

}  // namespace qv
