// The unit's event memory: the three last alarm causes, one code byte each
// at 0x280, 0x281 and 0x282. The window asks for them from its poll routine
// in the one-byte memory form, whatever the firmware, since every unit
// answers that form inside its 0x200 window.
//
//   request  cmd 5: 0x80 (0x280 - 0x200), 0x03
//   reply    cmd 6: 0x80, length, code 1, code 2, code 3
//   erase    cmd 6: 0x80, 0x03, 0x00, 0x00, 0x00  (no reply is awaited)
//
// Code 0 is an empty slot ("---"); an erase writes it to all three.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"

namespace qv {

constexpr uint16_t EVENT_MEMORY_ADDRESS = 0x280;
// The address as the one-byte memory form carries it.
constexpr uint8_t EVENT_MEMORY_OFFSET = 0x80;
constexpr int EVENT_COUNT = 3;
// The window asks once every this many turns, so one request is outstanding
// at a time.
constexpr unsigned EVENT_POLL_INTERVAL = 8;
// Codes 0..20 have a name of their own; higher ones are numbered alarms.
constexpr unsigned EVENT_NAMED_CODES = 21;

using EventCodes = std::array<uint8_t, EVENT_COUNT>;

// The text number of a named code (event_names), -1 for codes from 21 up.
int event_text_number(unsigned code);

// What the window shows for a code: its name, or "Alarm no %d" filled with
// the code itself.
std::string event_text(unsigned code);

// The three codes when `frame` is the reply to the event memory request:
// command 6 whose payload starts with 0x80 and carries the three codes.
// Replies to other reads and frames too short to hold the codes give
// nothing.
std::optional<EventCodes> event_memory_reply(const RxFrame& frame);

// The poll routine's part that talks to the unit.
class EventMemory {
public:
    explicit EventMemory(Link& link) : link_(link) {}

    // One turn while the window is open: the codes when this turn's frame
    // is the reply, and the request every EVENT_POLL_INTERVAL-th call,
    // counted from the first call after the program started.
    std::optional<EventCodes> event_memory_poll();

    // Three zero codes at 0x280. The shown texts change with the next reply.
    void erase();

    // Counts the polls since the program started; never reset, so reopening
    // the window continues the count.
    unsigned poll_counter = 0;

private:
    Link& link_;
};

}  // namespace qv
