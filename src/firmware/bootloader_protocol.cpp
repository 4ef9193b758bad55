/*
 * Builds bootloader requests as fixed 65-byte arrays and exchanges them with the HID device, one
 * request out and at most one answer in. Requests without payload set only the command byte;
 * program and read-back requests also carry an address, a count and right-aligned data. Query,
 * read-back and the ready check wait for an answer, while unlock, erase, program, program-complete
 * and reset only send.
 */
#include "firmware/bootloader_protocol.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

uint32_t le32(const uint8_t* p)
{
    // Little-endian: the bytes 00 60 00 1D give 0x1D006000.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

BlRequest bl_request(uint8_t command)
{
    BlRequest r{};
    r[1] = command;
    return r;
}

BlRequest bl_data_request(uint8_t command, uint32_t address, const uint8_t* data, size_t count)
{
    BlRequest r = bl_request(command);
    // A count above 56 is cut to 56, so neither the count byte nor the copy can run past the
    // report's end.
    count = std::min(count, BL_BLOCK_SIZE);
    for (int i = 0; i < 4; ++i)
        r[BL_ADDRESS_AT + i] = static_cast<uint8_t>(address >> (8 * i));
    r[BL_COUNT_AT] = static_cast<uint8_t>(count);
    if (count > 0 && data != nullptr)
        std::memcpy(r.data() + BL_REQUEST_SIZE - count, data, count);
    return r;
}

BlQueryInfo bl_parse_query(const BlAnswer& a)
{
    BlQueryInfo q;
    q.block_size = a[1];
    q.family = a[2];
    q.region = a[3];
    q.start = le32(&a[4]);
    q.length = le32(&a[8]);
    q.end_mark = a[12];
    // The hardware id starts at 13, just after the end-of-regions mark at 12.
    q.hardware_id = le32(&a[13]);
    q.version = le32(&a[17]);
    return q;
}

bool bl_send(HidDevice& device, const BlRequest& request)
{
    return device.write(request.data(), request.size()) == static_cast<int>(request.size());
}

bool bl_receive(HidDevice& device, BlAnswer& answer, int timeout_ms)
{
    // Zeroed first, so a short or failed read leaves no bytes from an earlier answer.
    answer.fill(0);
    return device.read_timeout(answer.data(), answer.size(), timeout_ms) ==
           static_cast<int>(answer.size());
}

bool bl_query(HidDevice& device, BlAnswer& answer, int timeout_ms)
{
    return bl_send(device, bl_request(BL_QUERY)) && bl_receive(device, answer, timeout_ms);
}

bool bl_unlock(HidDevice& device)
{
    return bl_send(device, bl_request(BL_UNLOCK));
}

bool bl_erase(HidDevice& device)
{
    return bl_send(device, bl_request(BL_ERASE));
}

bool bl_program(HidDevice& device, uint32_t address, const uint8_t* data, size_t count)
{
    return bl_send(device, bl_data_request(BL_PROGRAM, address, data, count));
}

bool bl_program_complete(HidDevice& device)
{
    return bl_send(device, bl_request(BL_PROGRAM_COMPLETE));
}

bool bl_read_back(HidDevice& device, uint32_t address, const uint8_t* data, size_t count,
                  int timeout_ms)
{
    const BlRequest request = bl_data_request(BL_READ_BACK, address, data, count);
    BlAnswer answer;
    if (!bl_send(device, request) || !bl_receive(device, answer, timeout_ms))
        return false;
    // Answer byte 0 matches request byte 1, so the whole 64-byte answer is compared with request
    // bytes 1..64.
    return std::equal(answer.begin(), answer.end(), request.begin() + 1);
}

void bl_reset(HidDevice& device)
{
    (void)bl_send(device, bl_request(BL_RESET));
}

bool bl_ready_check(HidDevice& device, int timeout_ms)
{
    BlAnswer answer;
    if (!bl_query(device, answer, timeout_ms))
        return false;
    return std::equal(BL_QUERY_PREFIX.begin(), BL_QUERY_PREFIX.end(), answer.begin());
}

}  // namespace qv
