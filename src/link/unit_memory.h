// Reading and writing blocks of the unit's memory.
//
// The unit answers in two protocol forms. Firmware up to 0x344 only knows the
// one-byte form, which addresses the window 0x200-0x2FF by the low byte of the
// address; later firmware takes the full 16-bit address. The unit applies a
// one-byte write at 0x264 only in the one-byte form, whatever its firmware.
//
// One-byte form (payload of the link frame):
//   read request   cmd 5:    address low, length
//   write request  cmd 6:    address low, length, data...
//   read reply     cmd 6:    address - 0x200, length, data...
// Full-address form:
//   read request   cmd 0x13: address high, address low, length
//   write request  cmd 0x14: address high, address low, length, data...
//   read reply     cmd 6:    address high, address low, length, data...
//
// Every exchange is bounded by counts of wait_turn calls, never by a clock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/frame_codec.h"
#include "link/link.h"

namespace qv {

// The full-address form is used above this firmware version.
constexpr uint32_t MEMORY_EXTENDED_FIRMWARE = 0x344;
// Writes here always go out in the one-byte form.
constexpr uint16_t MEMORY_SHORT_WRITE_ADDRESS = 0x264;
// The only window that the one-byte form can reach.
constexpr uint16_t MEMORY_SHORT_FIRST = 0x200;
constexpr uint16_t MEMORY_SHORT_LAST = 0x2FF;

constexpr int MEMORY_READ_ATTEMPTS = 10;
constexpr int MEMORY_READ_TURNS = 10;   // wait_turn calls per read attempt
constexpr int MEMORY_WRITE_TURNS = 50;  // wait_turn calls for the read-back

// Largest blocks one frame can carry: a sent frame holds 125 payload bytes, a
// received one 254.
constexpr unsigned MEMORY_WRITE_MAX_SHORT = MAX_SEND_PAYLOAD - 2;     // 123
constexpr unsigned MEMORY_WRITE_MAX_EXTENDED = MAX_SEND_PAYLOAD - 3;  // 122
constexpr unsigned MEMORY_READ_MAX_SHORT = MAX_RECV_PAYLOAD - 2;      // 252
constexpr unsigned MEMORY_READ_MAX_EXTENDED = MAX_RECV_PAYLOAD - 3;   // 251

// Offset of the data in link.rx_frame's payload after a successful read, in
// both forms.
constexpr int MEMORY_DATA_OFFSET = 2;

// True when the one-byte form is used for this access.
bool memory_short_form(uint32_t firmware_version, uint16_t address, bool write);

// Result of a memory access.
enum class MemoryResult {
    Ok,           // read: the data stand in rx_frame; write: the read-back equals the data
    NoReply,      // no matching reply within the turns allowed
    Mismatch,     // write: the block read back differs (no retry inside the write)
    Unreachable,  // an access the chosen form cannot make; nothing was sent
};

// Read `length` bytes at `address`.
// Ok: the data stand in link.rx_frame.payload() from MEMORY_DATA_OFFSET on.
// NoReply: no matching reply after MEMORY_READ_ATTEMPTS requests.
// Unreachable: the one-byte form outside 0x200-0x2FF, or longer than a reply
// can carry; nothing is sent.
MemoryResult read_unit_memory(Link& link, uint32_t firmware_version, uint16_t address,
                              unsigned length);

// Write `length` bytes at `address` and verify them by reading them back.
// `buffer` holds length + 2 bytes: two bytes of room, which the one-byte form
// overwrites with its header (address low, length), then the data.
// Ok when the block read back equals what was written; NoReply when nothing
// came within MEMORY_WRITE_TURNS turns; Mismatch when it differs;
// Unreachable for an access the chosen form cannot make (one-byte form
// outside 0x200-0x2FF, or too long for one frame), in which case nothing is
// sent.
MemoryResult write_unit_memory(Link& link, uint32_t firmware_version, uint8_t* buffer,
                               uint16_t address, unsigned length);

}  // namespace qv
