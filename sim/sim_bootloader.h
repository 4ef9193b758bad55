// The unit's simulated USB HID bootloader ("USB Bootloader") and the program
// flash it writes.
//
// Request (65-byte output report): report ID 0 / command / payload.
//   0x02 query, 0x03 unlock, 0x04 erase, 0x05 program, 0x06 program
//   complete, 0x07 read back, 0x08 reset. Program and read back carry
//   address (LE32, bytes 2..5) / count (byte 6, at most 56) / zeros / data
//   right-aligned to byte 64.
// Answers (64-byte input reports, no report ID):
//   query:     02 / 38 / 03 / 01 / start LE32 / length LE32 / FE /
//              hardware id LE32 / version LE32 / zeros
//   read back: the request's bytes 1..64 with the data field holding what
//              the flash holds at those addresses
//   nothing else is answered.
//
// The flash is NOR flash: erase sets the whole program flash to 0xFF and
// programming can only clear bits (the stored byte becomes old AND new).
// Addresses outside program flash read 0xFF and ignore programming, so a
// last block that reaches past the end of flash reads back as sent when its
// fill is 0xFF. Erase and program are refused until an unlock has arrived.
// After an erase the bootloader answers nothing until the erase time has
// passed on the bus clock.
//
// The flash and the settings outlive the USB device: the unit stays the same
// hardware through restarts. On reset, and when plugged in again, the unit
// starts its application (the programmer with the unit comes back) only
// when the application-valid marker sits in the last 8 bytes of flash;
// otherwise it comes back as the bootloader. An application flashed from
// one of the simulator's own images (sim_firmware.h) sets the unit's
// firmware version and variant.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_bus.h"
#include "sim/sim_device.h"

namespace qv {

constexpr uint32_t SIM_FLASH_START = 0x1D006000;
constexpr uint32_t SIM_FLASH_END = 0x1D080000;
constexpr uint32_t SIM_APP_VALID_ADDRESS = 0x1D07FFF8;
constexpr std::array<uint8_t, 8> SIM_APP_VALID_MARKER = {0xEF, 0xE0, 0xF2, 0x68,
                                                         0xEC, 0xBF, 0x6C, 0x48};

// The unit's program flash, 0x1D006000 up to 0x1D080000.
class SimFlash {
public:
    SimFlash() : bytes_(SIM_FLASH_END - SIM_FLASH_START, 0xFF) {}
    uint8_t read(uint32_t address) const;
    // NOR programming: clears bits only; outside the flash nothing happens.
    void program(uint32_t address, uint8_t value);
    void erase() { std::fill(bytes_.begin(), bytes_.end(), 0xFF); }
    bool app_valid() const;
    // A factory-fresh unit: erased flash with the marker, so it starts.
    void mark_app_valid();
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The unit's bootloader as hardware: flash, what it reports, its faults and
// what it has seen. Shared by every appearance of the bootloader.
struct SimBootloaderState {
    SimBootloaderState() { flash.mark_app_valid(); }

    SimFlash flash;
    // What the query answers.
    uint32_t hardware_id = 5;
    uint32_t version = 0x0102;  // major << 8 | minor: 1.2
    uint32_t reported_start = SIM_FLASH_START;
    uint32_t reported_length = SIM_FLASH_END - SIM_FLASH_START;
    // Time the whole-flash erase takes on the clock (about 2.5 s on the unit).
    uint32_t erase_ms = 0;

    // Faults.
    // From the n-th query on (counting from 1, over every appearance), the
    // answer's region type byte is 02 instead of 01.
    std::optional<uint64_t> foreign_query_from;
    // The n-th read-back answer (counting from 1) has its last byte inverted.
    std::optional<uint64_t> corrupt_read_back_at;

    // What happened.
    uint64_t queries = 0;
    uint64_t unlocks = 0;
    uint64_t erases = 0;
    uint64_t programs = 0;
    uint64_t program_completes = 0;
    uint64_t read_backs = 0;
    uint64_t resets = 0;
    uint64_t refused = 0;       // erase or program before any unlock
    uint64_t bad_requests = 0;  // unknown command, count over 56, short report
    uint64_t appearances = 0;   // times the bootloader was plugged in
};

class SimBootloader final : public SimDevice {
public:
    static constexpr size_t INPUT_QUEUE_LIMIT = 4096;

    // programmer_product / programmer_name: the programmer that comes back
    // when the unit starts its application.
    SimBootloader(SimBus& bus, std::shared_ptr<SimBootloaderState> state,
                  uint16_t programmer_product = SIM_PRODUCT_WIDE,
                  std::string programmer_name = SIM_NAME_PROGRAMMER);

    int take_output_report(const uint8_t* data, size_t length) override;
    std::optional<uint64_t> next_input_at() const override;
    std::vector<uint8_t> pop_input_report() override;
    std::shared_ptr<SimDevice> replugged() const override;

    SimBootloaderState& state() { return *state_; }

protected:
    void on_plugged() override;

private:
    // The device that starts when the unit powers up or resets.
    std::shared_ptr<SimDevice> power_up() const;
    void answer(std::vector<uint8_t> report);
    void answer_query();
    void answer_read_back(const std::array<uint8_t, 65>& request, size_t count, uint32_t address);

    SimBus& bus_;
    std::shared_ptr<SimBootloaderState> state_;
    uint16_t programmer_product_;
    std::string programmer_name_;
    bool unlocked_ = false;
    uint64_t busy_until_ = 0;
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> input_;
};

// The unit on this bus enters this bootloader on link command 0x10, and
// SimKind::Bootloader plugs it in. Returns the shared state (a new one
// unless given).
std::shared_ptr<SimBootloaderState> install_sim_bootloader(
    SimBus& bus, std::shared_ptr<SimBootloaderState> state = nullptr);

}  // namespace qv
