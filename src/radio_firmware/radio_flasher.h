// Replacing the radio module's firmware through the alarm unit's tunnel:
// flash mode, the ".ble" block transfer of the first module generation and
// the object transfer of a package (SLIP-framed object protocol) for the
// later ones.
//
// Tunnel channels in flash mode (radio_write 0x86 / radio_read 0x87):
//   0x30 0xC1 0x01 0xFF mode       flash-mode request (0 through the unit,
//                                  1 over the air)
//   read 0x30 0xBD 0x07            status: data byte 2 = 0x80 in flash mode
//   write 0x00 0xBB 0x2A ...       ".ble" block (radio_ble.h)
//   read 0x00 0xBC 0x04            block check: sum >> 7, sum & 0x7F, "OK"
//   write 0x00 0xBB 0x02 0xFF x y  finishing command; read 0x00 0xBC 0x02 "OK"
//   write 0x00 0xCB / 0xCF n 0xFF  first / second half of a SLIP piece
//   read 0x00 0xBC 0x2A            SLIP bytes from the module
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "radio/radio_requests.h"
#include "radio/reply_guard.h"
#include "radio_firmware/radio_ble.h"
#include "radio_firmware/radio_package.h"
#include "radio_firmware/radio_slip.h"

namespace qv {

// The progress bar the transfer fills.
class RadioProgress {
public:
    virtual ~RadioProgress() = default;
    virtual void set_progress(const std::string& text, double fraction) = 0;
};

enum class FlashModeRequest : uint8_t { ThroughUnit = 0, OverTheAir = 1 };

// How sending one object ended.
enum class ObjectResult {
    Success,
    Failed,          // a response missing or not a success
    ExecuteRefused,  // execute answered 0x0B 0x0C
    Retry,           // the module's offset, size or CRC disagree: send it again
};

// Object types of the object protocol.
constexpr uint8_t OBJECT_INIT = 1;
constexpr uint8_t OBJECT_DATA = 2;

// Bounds and waits.
constexpr int FLASH_MODE_CYCLES = 10;
constexpr int FLASH_STATUS_READS = 19;
constexpr int BLE_BLOCK_SENDS = 20;
constexpr int BLE_ACK_PASSES = 20;
constexpr int BLE_CHECK_PASSES = 21;
constexpr int BLE_FINISH_ATTEMPTS = 3;
constexpr int BLE_FINISH_TURNS = 9;
constexpr int BLE_RESULT_READS = 20;
constexpr int SLIP_ACK_PASSES = 19;
// Sends of one piece of a package, and the time from its first send after
// which no further send starts: a module that stops acknowledging ends the
// transfer instead of holding the progress window.
constexpr int SLIP_PIECE_SENDS = 20;
constexpr uint64_t SLIP_PIECE_RESEND_MS = 30000;
constexpr size_t SLIP_PIECE = 84;
constexpr size_t SLIP_FRAME = 255;
constexpr size_t SLIP_WRITE_FRAME = 49;
constexpr uint32_t RESPONSE_TIMEOUT_MS = 4000;
constexpr size_t OBJECT_CHUNK = 4096;
constexpr size_t WRITE_PIECE = 72;
constexpr size_t WRITE_FIRST = 48;

class RadioFlasher {
public:
    RadioFlasher(Link& link, Clock& clock, EventPump& events, RadioRequests& tunnel)
        : link_(link), clock_(clock), events_(events), tunnel_(tunnel)
    {
    }

    // Suspend the module, read its hardware digit, ask for flash mode until
    // the status says so (10 cycles).
    bool enter_radio_flash_mode(FlashModeRequest mode);
    // The hardware digit that the last enter_radio_flash_mode read.
    int hardware_digit = 0;

    bool flash_ble(const BleImage& image, RadioProgress& bar);
    bool flash_package(const RadioPackage& package, RadioProgress& bar);
    ObjectResult send_object(uint8_t type, const uint8_t* data, size_t size, uint32_t offset,
                             bool is_init, uint32_t total, RadioProgress& bar);

    // Counters for benches and tests.
    uint64_t pieces_sent = 0;
    uint64_t pieces_repeated = 0;
    uint64_t drains() const { return guard_.drains; }

private:
    // A receive pass: wait_turn until nothing is waiting or `accept` takes a
    // frame (left in rx_frame). Frames passed over are routed on.
    bool receive_pass(const Link::FrameTest& accept);
    bool receive_passes(int passes, const Link::FrameTest& accept);
    // A tunnel write or read. Guarded, it drains the link first only when a
    // reply to an earlier write or read may still be on its way; unguarded,
    // it goes out as it is (the ".ble" finishing commands).
    enum class Drain { Guarded, Never };
    void write(const std::vector<uint8_t>& payload, Drain drain = Drain::Guarded);
    void read(uint8_t tag, uint8_t channel, uint8_t maximum, Drain drain = Drain::Guarded);

    bool send_ble_block(const BleImage& image, uint32_t offset);
    bool finish_ble(const std::vector<uint8_t>& command);

    // Object protocol over SLIP.
    bool send_stream(const std::vector<uint8_t>& stream);
    bool send_message(const std::vector<uint8_t>& message);
    std::optional<std::vector<uint8_t>> await_response();
    // Send `message` up to `attempts` times until a response of at least
    // `min_size` bytes comes.
    std::optional<std::vector<uint8_t>> request(const std::vector<uint8_t>& message, int attempts,
                                                size_t min_size);
    void show_object_progress(uint32_t done, uint32_t total, RadioProgress& bar);

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    RadioRequests& tunnel_;
    ReplyGuard guard_{link_};
    SlipReceiveBuffer received_;
};

}  // namespace qv
