// The simulated radio module's firmware-update side, behind SimRadio's
// tunnel:
//   flash mode     radio_write 0x30 0xC1 0x01 0xFF mode enters it;
//                  radio_read 0x30 0xBD 0x07 reports 0x80 in data byte 2
//                  while in it; a restart (channel 0xC0) leaves it.
//   ".ble" blocks  46-byte writes on 0xBB, each checked (header, offset
//                  groups, top bits, checksum, trailer) and stored; the
//                  block check read 0xBC 0x04 answers the plain sum of the
//                  last block's data and "OK"; the finishing commands
//                  (erase-and-check, store) and their "OK" result read.
//   object target  SLIP pieces on 0xCB (first half) / 0xCF (second half);
//                  requests ping, receipt notification, create, select,
//                  write, checksum and execute, answered as 0x60, the
//                  response, END, fetched with reads on 0xBC 0x2A.
// The received init packet and image are kept for comparison.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/sim_radio.h"

namespace qv {

class SimRadioFlash {
public:
    static constexpr uint32_t INIT_MAX_SIZE = 512;
    static constexpr uint32_t DATA_MAX_SIZE = 4096;

    // Installs itself on the radio's hooks; the radio must outlive it.
    explicit SimRadioFlash(SimRadio& radio);
    ~SimRadioFlash();
    SimRadioFlash(const SimRadioFlash&) = delete;
    SimRadioFlash& operator=(const SimRadioFlash&) = delete;

    // State.
    bool flash_mode = false;
    int mode = -1;  // last mode requested
    unsigned flash_requests = 0;

    // Faults.
    bool never_flash_mode = false;      // requests are acknowledged but ignored
    unsigned lose_every_nth_write = 0;  // every Nth write in flash mode is lost
    unsigned wrong_block_sums = 0;      // the next N block checks report a wrong sum
    unsigned wrong_checksums = 0;       // the next N checksum answers carry a wrong CRC
    bool refuse_execute = false;        // execute answers 0x0B 0x0C

    // ".ble" side.
    std::vector<uint8_t> ble_image;       // data by offset
    std::vector<uint32_t> block_offsets;  // of every block taken
    unsigned bad_blocks = 0;
    bool erased = false;
    bool stored = false;

    // Object side.
    std::vector<uint8_t> init_packet;
    std::vector<uint8_t> image;  // data objects received
    uint32_t committed = 0;      // image bytes executed
    unsigned pings = 0;
    unsigned executes = 0;
    unsigned unknown_requests = 0;
    uint64_t writes_lost = 0;

private:
    bool on_write(SimUnit& unit, const SimFrame& frame);
    bool on_read(SimUnit& unit, const SimFrame& frame);
    void take_stream();
    void handle(const std::vector<uint8_t>& request);
    void respond(const std::vector<uint8_t>& response);

    SimRadio& radio_;
    uint64_t flash_writes_ = 0;
    unsigned last_sum_ = 0;
    std::vector<uint8_t> first_half_;
    std::vector<uint8_t> stream_;
    std::vector<uint8_t> out_;
    uint8_t object_type_ = 0;
    uint32_t object_size_ = 0;
    uint32_t object_start_ = 0;
};

}  // namespace qv
