/*
 * Names the event codes and handles the unit's memory exchange for the three stored alarm causes.
 * event_memory_reply takes the codes out of a read reply. EventMemory::event_memory_poll checks
 * the frame received this turn and then decides whether to send the next read request. erase
 * writes three zeros and expects no reply.
 */
#include "tools/event_memory.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

namespace {

// event_names: the text of each named code, by code.
constexpr TextId EVENT_NAMES[EVENT_NAMED_CODES] = {
    TXT_EVENT_NONE,              // 0, an empty slot
    TXT_EVENT_FL_DOOR,           // 1
    TXT_EVENT_FR_DOOR,           // 2
    TXT_EVENT_RL_DOOR,           // 3
    TXT_EVENT_RR_DOOR,           // 4
    TXT_EVENT_TRUNK,             // 5
    TXT_EVENT_BONNET,            // 6
    TXT_EVENT_BONNET_ADD,        // 7
    TXT_EVENT_SENSOR,            // 8
    TXT_EVENT_ACC,               // 9
    TXT_EVENT_IGNITION,          // 10
    TXT_EVENT_IGNITION_ADD,      // 11
    TXT_EVENT_OEM_ALARM,         // 12
    TXT_EVENT_DOOR_ADD,          // 13
    TXT_EVENT_SENSOR2_PREALARM,  // 14
    TXT_EVENT_SENSOR2,           // 15
    TXT_EVENT_PAGER,             // 16
    TXT_EVENT_PANIC,             // 17
    TXT_EVENT_ANTI_HIJACK,       // 18
    TXT_EVENT_GEOFENCE,          // 19
    TXT_EVENT_PROGRAMMER,        // 20
};

// The reply repeats the request's address byte and length before the codes.
constexpr int REPLY_HEADER = 2;

}  // namespace

int event_text_number(unsigned code)
{
    // Example: code 5 gives the text number of the trunk event, and codes 21 and up give -1.
    return code < EVENT_NAMED_CODES ? text_number(EVENT_NAMES[code]) : -1;
}

std::string event_text(unsigned code)
{
    if (code < EVENT_NAMED_CODES)
        return ui_text(EVENT_NAMES[code]);
    // The numbered alarms carry their own code.
    return format_text(TXT_ALARM_NO, {static_cast<int>(code)});
}

std::optional<EventCodes> event_memory_reply(const RxFrame& frame)
{
    // The check needs the two header bytes plus three codes, five bytes in all; the reply's own
    // length byte is not checked.
    if (frame.command() != cmd::MEMORY_DATA || frame.payload_len() < REPLY_HEADER + EVENT_COUNT)
        return std::nullopt;
    const uint8_t* p = frame.payload();
    // Replies to reads at other offsets are ignored.
    if (p[0] != EVENT_MEMORY_OFFSET)
        return std::nullopt;
    return EventCodes{p[REPLY_HEADER], p[REPLY_HEADER + 1], p[REPLY_HEADER + 2]};
}

std::optional<EventCodes> EventMemory::event_memory_poll()
{
    std::optional<EventCodes> codes = event_memory_reply(link_.rx_frame);
    // The counter is tested before it increments, so calls 0, 8, 16 and so on send a request, and
    // the very first call sends one at once.
    if (poll_counter++ % EVENT_POLL_INTERVAL == 0) {
        const uint8_t request[] = {EVENT_MEMORY_OFFSET, EVENT_COUNT};
        link_.send_frame(cmd::MEMORY_READ, request, sizeof request);
    }
    return codes;
}

void EventMemory::erase()
{
    const uint8_t erase_frame[] = {EVENT_MEMORY_OFFSET, EVENT_COUNT, 0x00, 0x00, 0x00};
    link_.send_command(cmd::MEMORY_WRITE, erase_frame, sizeof erase_frame);
}

}  // namespace qv
