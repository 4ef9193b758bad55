// The unit's USB HID bootloader: one small function per request.
//
// Request layout (65-byte output report):
//   byte 0: report ID 0 / byte 1: command / bytes 2..64: payload, zero
//   unless the command uses it.
//   Program and read-back: bytes 2..5 address (32-bit little-endian) /
//   byte 6 byte count / bytes 7..8 zero / data right-aligned so that its
//   last byte is report byte 64 (a 56-byte block fills 9..64, the 8-byte
//   marker 57..64).
// Answer layout (64-byte input report, no report ID): answer byte 0
// corresponds to request byte 1.
//   Query answer: command echo 02 / data size per block / device family /
//   region type / program-flash start (LE32) / program-flash length (LE32) /
//   end-of-regions mark FE / hardware id (LE32) / bootloader version (LE32,
//   major = word >> 8, minor = low byte).
//   Read-back answer: the request's bytes 1..64, with the data field
//   holding what the flash holds.
//
// Each function returns true when the exchange went through: a write is
// good only when all 65 bytes went out, a read only when 64 bytes came.
// Reads wait at most the given time; a bootloader that stops answering
// would otherwise hold the program's one thread for ever.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "link/hid_bus.h"

namespace qv {

constexpr uint8_t BL_QUERY = 0x02;
constexpr uint8_t BL_UNLOCK = 0x03;
constexpr uint8_t BL_ERASE = 0x04;
constexpr uint8_t BL_PROGRAM = 0x05;
constexpr uint8_t BL_PROGRAM_COMPLETE = 0x06;
constexpr uint8_t BL_READ_BACK = 0x07;
constexpr uint8_t BL_RESET = 0x08;

constexpr size_t BL_REQUEST_SIZE = 65;
constexpr size_t BL_ANSWER_SIZE = 64;
constexpr size_t BL_BLOCK_SIZE = 56;
// Request offsets (report ID at 0).
constexpr size_t BL_ADDRESS_AT = 2;
constexpr size_t BL_COUNT_AT = 6;

// The program flash as this unit's bootloader reports it.
constexpr uint32_t BL_FLASH_START = 0x1D006000;
constexpr uint32_t BL_FLASH_LENGTH = 0x0007A000;
constexpr uint32_t BL_FLASH_END = BL_FLASH_START + BL_FLASH_LENGTH;  // 0x1D080000
constexpr uint8_t BL_FAMILY = 0x03;
constexpr uint8_t BL_REGION_PROGRAM = 0x01;
constexpr uint8_t BL_END_OF_REGIONS = 0xFE;
// The query answer's first 13 bytes of a healthy, idle bootloader.
constexpr std::array<uint8_t, 13> BL_QUERY_PREFIX = {0x02, 0x38, 0x03, 0x01, 0x00, 0x60, 0x00,
                                                     0x1D, 0x00, 0xA0, 0x07, 0x00, 0xFE};

using BlRequest = std::array<uint8_t, BL_REQUEST_SIZE>;
using BlAnswer = std::array<uint8_t, BL_ANSWER_SIZE>;

// A request without payload.
BlRequest bl_request(uint8_t command);
// A program or read-back request; count is at most 56, data holds count bytes.
BlRequest bl_data_request(uint8_t command, uint32_t address, const uint8_t* data, size_t count);

// What a query answer says.
struct BlQueryInfo {
    uint8_t block_size = 0;
    uint8_t family = 0;
    uint8_t region = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint8_t end_mark = 0;
    uint32_t hardware_id = 0;
    uint32_t version = 0;
    uint32_t version_major() const { return version >> 8; }
    uint32_t version_minor() const { return version & 0xFF; }
};
BlQueryInfo bl_parse_query(const BlAnswer& answer);

// Waits for answers (milliseconds): an ordinary answer, and the answer that
// follows an erase of the whole program flash (about 2.5 s on the unit).
constexpr int BL_ANSWER_TIMEOUT_MS = 5000;
constexpr int BL_ERASE_TIMEOUT_MS = 30000;

// Low level: one request out, one answer in.
bool bl_send(HidDevice& device, const BlRequest& request);
bool bl_receive(HidDevice& device, BlAnswer& answer, int timeout_ms);

// One function per request.
bool bl_query(HidDevice& device, BlAnswer& answer, int timeout_ms = BL_ANSWER_TIMEOUT_MS);
bool bl_unlock(HidDevice& device);
// The bootloader answers nothing until the erase is done; the next query's
// answer is held back as long.
bool bl_erase(HidDevice& device);
bool bl_program(HidDevice& device, uint32_t address, const uint8_t* data, size_t count);
bool bl_program_complete(HidDevice& device);
// Sends the read-back request and checks that the answer is the request's
// bytes 1..64 exactly.
bool bl_read_back(HidDevice& device, uint32_t address, const uint8_t* data, size_t count,
                  int timeout_ms = BL_ANSWER_TIMEOUT_MS);
// The unit leaves the bootloader; the write's result tells nothing useful,
// the device may vanish while taking it.
void bl_reset(HidDevice& device);
// A query whose answer begins with BL_QUERY_PREFIX.
bool bl_ready_check(HidDevice& device, int timeout_ms = BL_ANSWER_TIMEOUT_MS);

}  // namespace qv
