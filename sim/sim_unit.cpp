/*
 * Carries out the requests a SimUnit receives. receive logs each frame and applies the silent,
 * unreadable and busy faults in that order. It then offers the frame to an installed handler, and
 * otherwise to answer's built-in commands. Answers go through reply, where the drop, length,
 * checksum and delay faults apply. emit sends the unit's own frames unchanged. Both end in send,
 * which hands the text to the attached uplink.
 */
#include "sim/sim_unit.h"

#include <algorithm>

#include "link/commands.h"

namespace qv {

namespace {

// The answer to a request that the unit cannot carry out right now.
const std::vector<uint8_t> BUSY_PAYLOAD{0xFE, 0xFF};

// A memory read reply repeats the request's address bytes and length before
// the data: two bytes in the old form, three in the extended form.
constexpr size_t OLD_HEADER = 2;
constexpr size_t EXT_HEADER = 3;

}  // namespace

void SimUnit::receive(const SimFrame& frame)
{
    ++frames_received;
    // Frames are logged before any fault check, so a silent unit still records what it got.
    received.push_back(frame);
    if (received.size() > RECEIVED_KEPT)
        received.pop_front();

    if (silent)
        return;
    if (memory_unreadable &&
        (frame.command == cmd::MEMORY_READ || frame.command == cmd::MEMORY_READ_EXT))
        return;
    // The busy fault comes before the handlers, so commands added by handlers also get FE FF.
    if (busy_replies > 0) {
        --busy_replies;
        reply(cmd::REPLY, BUSY_PAYLOAD);
        return;
    }
    auto handler = handlers_.find(frame.command);
    // A handler that returns false, or one that was cleared, leaves the frame to the built-in
    // answers.
    if (handler != handlers_.end() && handler->second && handler->second(*this, frame))
        return;
    answer(frame);
}

void SimUnit::answer(const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;
    // The default 4.30 is 0x041E, which is above 0x344, so the extended forms are served.
    const bool extended = firmware_version() > LAST_OLD_MEMORY_FIRMWARE;
    // The device type goes low byte first: 612 (0x0264) gives 0x64, 0x02.
    const std::vector<uint8_t> identity{static_cast<uint8_t>(device_type & 0xFF),
                                        static_cast<uint8_t>(device_type >> 8), firmware_major,
                                        firmware_minor};
    switch (frame.command) {
    case cmd::IDENTIFY:
        if (identify_hint)
            reply(cmd::IDENTIFY_HINT, hint_payload);
        else
            reply(cmd::IDENTITY, identity);
        return;
    case cmd::IDENTIFY_ALT: reply(cmd::IDENTITY, identity); return;
    case cmd::VARIANT: reply(cmd::REPLY, {variant}); return;
    case cmd::COMPATIBILITY: reply(cmd::REPLY, {hardware_family, hardware_version}); return;
    case cmd::SERIAL_NUMBER:
        reply(cmd::REPLY, {static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                           static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24)});
        return;
    case cmd::MEMORY_READ:
        if (p.size() != 2) {
            ++malformed_requests;
            return;
        }
        // Payload {0x10, 4} reads 0x210-0x213 and is answered with 10 04 followed by the four
        // bytes.
        read_reply(static_cast<uint16_t>(OLD_WINDOW + p[0]), p[1], {p[0], p[1]});
        return;
    case cmd::MEMORY_READ_EXT:
        // Breaking out of the switch leaves the plain acknowledgement, as for an unknown command.
        if (!extended)
            break;
        if (p.size() != 3) {
            ++malformed_requests;
            return;
        }
        read_reply(static_cast<uint16_t>(p[0] << 8 | p[1]), p[2], {p[0], p[1], p[2]});
        return;
    case cmd::MEMORY_WRITE:
        // The size is checked before p[1] is read. {0x05, 2, a, b} stores a and b at 0x205.
        if (p.size() < OLD_HEADER || p.size() != OLD_HEADER + p[1]) {
            ++malformed_requests;
            return;
        }
        store(static_cast<uint16_t>(OLD_WINDOW + p[0]), p.data() + OLD_HEADER, p[1]);
        acknowledge(frame.command);
        return;
    case cmd::MEMORY_WRITE_EXT:
        if (!extended)
            break;
        if (p.size() < EXT_HEADER || p.size() != EXT_HEADER + p[2]) {
            ++malformed_requests;
            return;
        }
        store(static_cast<uint16_t>(p[0] << 8 | p[1]), p.data() + EXT_HEADER, p[2]);
        acknowledge(frame.command);
        return;
    case cmd::ENTER_BOOTLOADER:
        ++bootloader_requests;
        acknowledge(frame.command);
        // The acknowledgement is queued before the callback runs.
        if (on_enter_bootloader)
            on_enter_bootloader();
        return;
    case cmd::CONFIG_APPLY:
        ++config_applies;
        acknowledge(frame.command);
        return;
    case cmd::DEVICE_RESET:
        ++resets;
        acknowledge(frame.command);
        return;
    default: break;
    }
    acknowledge(frame.command);
}

void SimUnit::read_reply(uint16_t address, size_t length, std::vector<uint8_t> header)
{
    if (header.size() + length > SIM_MAX_PAYLOAD) {
        ++malformed_requests;
        return;
    }
    std::vector<uint8_t> payload = std::move(header);
    for (size_t i = 0; i < length; ++i)
        payload.push_back(memory[(address + i) % MEMORY_SIZE]);
    reply(cmd::MEMORY_DATA, payload);
}

void SimUnit::store(uint16_t address, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        memory[(address + i) % MEMORY_SIZE] = data[i];
}

void SimUnit::reply(uint8_t command, const std::vector<uint8_t>& payload)
{
    // A dropped reply returns before the other counters are checked, so it uses up none of them.
    if (drop_replies > 0) {
        --drop_replies;
        return;
    }
    int length_delta = 0;
    int checksum_delta = 0;
    if (wrong_lengths > 0) {
        --wrong_lengths;
        length_delta = 1;
    }
    if (corrupt_checksums > 0) {
        --corrupt_checksums;
        checksum_delta = 1;
    }
    // The length and checksum faults can both hit the same reply. An empty text from
    // sim_encode_frame is not sent.
    std::string text = sim_encode_frame(command, payload, length_delta, checksum_delta);
    if (!text.empty())
        send({std::move(text), reply_delay_polls});
}

void SimUnit::emit(uint8_t command, const std::vector<uint8_t>& payload)
{
    std::string text = sim_encode_frame(command, payload);
    if (!text.empty())
        send({std::move(text), 0});
}

void SimUnit::send_text(std::string_view line)
{
    for (size_t at = 0; at < line.size(); at += SIM_MAX_PAYLOAD) {
        const std::string_view part = line.substr(at, SIM_MAX_PAYLOAD);
        emit(cmd::UNIT_TEXT, std::vector<uint8_t>(part.begin(), part.end()));
    }
}

void SimUnit::send(SimReply reply)
{
    if (uplink_)
        uplink_(std::move(reply));
}

}  // namespace qv
