#include "link/unit_memory.h"

#include <array>
#include <cstring>

#include "link/commands.h"

namespace qv {

namespace {

// The one-byte form carries only the low byte of the address, and the unit
// adds 0x200 to it: any other address would land somewhere else (0x3DE on
// 0x2DE), so such an access is refused before anything is sent.
bool short_form_reaches(uint16_t address) {
    return address >= MEMORY_SHORT_FIRST && address <= MEMORY_SHORT_LAST;
}

// Wait for the first frame with command 6 and compare the start of its
// payload with what was written. 0 equal, MEMORY_WRITE_NO_REPLY, or
// MEMORY_WRITE_MISMATCH.
int verify_read_back(Link& link, const uint8_t* expected, size_t count) {
    for (int turn = 0; turn < MEMORY_WRITE_TURNS; ++turn) {
        if (link.wait_turn() != 1) continue;
        const RxFrame& frame = link.rx_frame;
        if (frame.command() != cmd::MEMORY_DATA) continue;
        if (frame.payload_len() < static_cast<int>(count)) return MEMORY_WRITE_MISMATCH;
        return std::memcmp(frame.payload(), expected, count) == 0 ? 0 : MEMORY_WRITE_MISMATCH;
    }
    return MEMORY_WRITE_NO_REPLY;
}

}  // namespace

bool memory_short_form(uint32_t firmware_version, uint16_t address, bool write) {
    if (write && address == MEMORY_SHORT_WRITE_ADDRESS) return true;
    return firmware_version <= MEMORY_EXTENDED_FIRMWARE;
}

int read_unit_memory(Link& link, uint32_t firmware_version, uint16_t address, unsigned length) {
    const bool short_form = memory_short_form(firmware_version, address, false);
    if (short_form && !short_form_reaches(address)) return 1;
    if (length > (short_form ? MEMORY_READ_MAX_SHORT : MEMORY_READ_MAX_EXTENDED)) return 1;

    const uint8_t high = static_cast<uint8_t>(address >> 8);
    const uint8_t low = static_cast<uint8_t>(address & 0xFF);
    const uint8_t len = static_cast<uint8_t>(length);
    const int header = short_form ? 2 : 3;

    for (int attempt = 0; attempt < MEMORY_READ_ATTEMPTS; ++attempt) {
        if (short_form) {
            const uint8_t request[2] = {low, len};
            link.send_command(cmd::MEMORY_READ, request, sizeof request);
        } else {
            const uint8_t request[3] = {high, low, len};
            link.send_command(cmd::MEMORY_READ_EXT, request, sizeof request);
        }
        for (int turn = 0; turn < MEMORY_READ_TURNS; ++turn) {
            if (link.wait_turn() != 1) continue;
            RxFrame& frame = link.rx_frame;
            if (frame.command() != cmd::MEMORY_DATA) continue;
            // A reply too short for the data it announces is not taken:
            // its "data" would be whatever an older frame left behind.
            if (frame.payload_len() < header + static_cast<int>(length)) continue;
            uint8_t* p = frame.payload();
            if (short_form) {
                // Inside the window the low byte is the address - 0x200.
                if (p[0] == low && p[1] == len) return 0;
            } else if (p[0] == high && p[1] == low && p[2] == len) {
                std::memmove(p + MEMORY_DATA_OFFSET, p + 3, length);
                return 0;
            }
        }
    }
    return 1;
}

int write_unit_memory(Link& link, uint32_t firmware_version, uint8_t* buffer, uint16_t address,
                      unsigned length) {
    const bool short_form = memory_short_form(firmware_version, address, true);
    if (short_form && !short_form_reaches(address)) return MEMORY_WRITE_UNREACHABLE;
    if (length > (short_form ? MEMORY_WRITE_MAX_SHORT : MEMORY_WRITE_MAX_EXTENDED))
        return MEMORY_WRITE_UNREACHABLE;

    const uint8_t high = static_cast<uint8_t>(address >> 8);
    const uint8_t low = static_cast<uint8_t>(address & 0xFF);
    const uint8_t len = static_cast<uint8_t>(length);

    if (short_form) {
        buffer[0] = low;
        buffer[1] = len;
        link.send_command(cmd::MEMORY_WRITE, buffer, length + 2);
        // The read-back request is the write's own header; its leading drain
        // also discards any acknowledgement of the write.
        link.send_command(cmd::MEMORY_READ, buffer, 2);
        return verify_read_back(link, buffer, length + 2);
    }

    std::array<uint8_t, MAX_SEND_PAYLOAD> frame{};
    frame[0] = high;
    frame[1] = low;
    frame[2] = len;
    std::memcpy(frame.data() + 3, buffer + 2, length);
    link.send_command(cmd::MEMORY_WRITE_EXT, frame.data(), length + 3);
    link.send_command(cmd::MEMORY_READ_EXT, frame.data(), 3);
    return verify_read_back(link, frame.data(), length + 3);
}

}  // namespace qv
