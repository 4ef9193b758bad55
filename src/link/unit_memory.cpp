#include "link/unit_memory.h"

#include <array>
#include <cstring>

#include "link/commands.h"

namespace qv {

namespace {

// The one-byte form carries only the low byte of the address, and the unit
// adds 0x200 to it: any other address would land somewhere else (0x3DE on
// 0x2DE), so such an access is refused before anything is sent.
bool short_form_reaches(uint16_t address)
{
    return address >= MEMORY_SHORT_FIRST && address <= MEMORY_SHORT_LAST;
}

// Wait for the first frame with command 6 and compare the start of its
// payload with what was written.
MemoryResult verify_read_back(Link& link, const uint8_t* expected, size_t count)
{
    if (!link.wait_for(cmd::MEMORY_DATA, MEMORY_WRITE_TURNS))
        return MemoryResult::NoReply;
    const RxFrame& frame = link.rx_frame;
    if (frame.payload_len() < static_cast<int>(count))
        return MemoryResult::Mismatch;
    return std::memcmp(frame.payload(), expected, count) == 0 ? MemoryResult::Ok
                                                              : MemoryResult::Mismatch;
}

}  // namespace

bool memory_short_form(uint32_t firmware_version, uint16_t address, bool write)
{
    if (write && address == MEMORY_SHORT_WRITE_ADDRESS)
        return true;
    return firmware_version <= MEMORY_EXTENDED_FIRMWARE;
}

MemoryResult read_unit_memory(Link& link, uint32_t firmware_version, uint16_t address,
                              unsigned length)
{
    const bool short_form = memory_short_form(firmware_version, address, false);
    if (short_form && !short_form_reaches(address))
        return MemoryResult::Unreachable;
    if (length > (short_form ? MEMORY_READ_MAX_SHORT : MEMORY_READ_MAX_EXTENDED))
        return MemoryResult::Unreachable;

    const uint8_t high = static_cast<uint8_t>(address >> 8);
    const uint8_t low = static_cast<uint8_t>(address & 0xFF);
    const uint8_t len = static_cast<uint8_t>(length);
    const int header = short_form ? 2 : 3;

    // The reply repeats the request's address and length; one that does not,
    // or that is too short for the data it announces (its "data" would be
    // whatever an older frame left behind), is passed over.
    const auto matches = [&](const RxFrame& frame) {
        if (frame.payload_len() < header + static_cast<int>(length))
            return false;
        const uint8_t* p = frame.payload();
        // Inside the window the low byte is the address - 0x200.
        if (short_form)
            return p[0] == low && p[1] == len;
        return p[0] == high && p[1] == low && p[2] == len;
    };
    for (int attempt = 0; attempt < MEMORY_READ_ATTEMPTS; ++attempt) {
        if (short_form) {
            const uint8_t request[2] = {low, len};
            link.send_command(cmd::MEMORY_READ, request, sizeof request);
        } else {
            const uint8_t request[3] = {high, low, len};
            link.send_command(cmd::MEMORY_READ_EXT, request, sizeof request);
        }
        if (!link.wait_for(cmd::MEMORY_DATA, MEMORY_READ_TURNS, matches))
            continue;
        if (!short_form) {
            uint8_t* p = link.rx_frame.payload();
            std::memmove(p + MEMORY_DATA_OFFSET, p + 3, length);
        }
        return MemoryResult::Ok;
    }
    return MemoryResult::NoReply;
}

MemoryResult write_unit_memory(Link& link, uint32_t firmware_version, uint8_t* buffer,
                               uint16_t address, unsigned length)
{
    const bool short_form = memory_short_form(firmware_version, address, true);
    if (short_form && !short_form_reaches(address))
        return MemoryResult::Unreachable;
    if (length > (short_form ? MEMORY_WRITE_MAX_SHORT : MEMORY_WRITE_MAX_EXTENDED))
        return MemoryResult::Unreachable;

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
