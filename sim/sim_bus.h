// The simulated world behind the HID bus: which device is plugged in (the
// programmer with the alarm unit behind it, the unit's bootloader, a foreign
// device, or nothing), plugging and unplugging, and the bus-level faults.
//
// Handles follow hidapi on hidraw: once their device is unplugged, writes
// and reads fail with -1, also after the same hardware is plugged in again
// (that is a new device, to be opened anew). All time is the clock's.
//
// A read with a time-out waits (on the clock) for the device's next input
// report or for the time-out, whichever comes first, and returns 0 on
// time-out. A blocking read (time-out -1) when the device announces no input
// at all returns 0 at once: a simulated device only answers what was written
// to it, so waiting could never end in a single-threaded program.
//
// The bus outlives every handle it gave out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/hid_bus.h"
#include "platform/clock.h"
#include "sim/sim_device.h"
#include "sim/sim_programmer.h"
#include "sim/sim_unit.h"

namespace qv {

class SimBus;

// What kind of device to plug in, as the standalone simulator names them.
enum class SimKind {
    Wide,        // "USB HID Progr" on 0xF1C9, 64-byte reports
    Narrow,      // "USB HID Progr" on 0xF1F7, 8-byte reports
    Zizud,       // "ZIZUD" on 0xF1C9
    Unknown,     // a foreign device on 0xF1C9 that never answers
    Bootloader,  // "USB Bootloader" on 0xF1C9
};
constexpr char SIM_NAME_UNKNOWN[] = "USB HID Device";

class SimHandle final : public HidDevice {
public:
    SimHandle(SimBus& bus, std::shared_ptr<SimDevice> device);

    int product_string(std::wstring& out) override;
    int write(const uint8_t* data, size_t length) override;
    int read_timeout(uint8_t* data, size_t length, int timeout_ms) override;
    int read(uint8_t* data, size_t length) override;
    int set_nonblocking(int nonblock) override;

    bool gone() const { return !device_->plugged(); }
    // Clock time of the next input report; nothing when none is coming or
    // the device is gone.
    std::optional<uint64_t> next_input_at() const;

private:
    SimBus& bus_;
    std::shared_ptr<SimDevice> device_;
    bool nonblocking_ = false;
};

class SimBus final : public HidBus {
public:
    explicit SimBus(Clock& clock);
    ~SimBus() override;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    int init() override { return 0; }
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    // A plugged device that this user may not open (no udev rule).
    bool open_denied() const override { return deny_open && device_ != nullptr; }
    // open() with the simulator's own handle type.
    std::unique_ptr<SimHandle> open_handle(uint16_t vendor, uint16_t product);

    Clock& clock() { return clock_; }
    // The alarm unit; it stays the same unit through unplugging and plugging.
    SimUnit& unit() { return *unit_; }
    std::shared_ptr<SimUnit> shared_unit() { return unit_; }

    // Plug in a programmer in front of the unit (replacing what was plugged).
    SimProgrammer& plug_programmer(uint16_t product = SIM_PRODUCT_WIDE,
                                   std::string product_string = SIM_NAME_PROGRAMMER);
    // Plug in a device of a kind; product overrides the kind's product ID.
    void plug_kind(SimKind kind, std::optional<uint16_t> product = std::nullopt);
    void plug(std::shared_ptr<SimDevice> device);
    void unplug();
    // The last device plugged, plugged in again as fresh hardware.
    void replug();

    SimDevice* device() { return device_.get(); }
    // The plugged programmer, or nullptr.
    SimProgrammer* programmer() { return dynamic_cast<SimProgrammer*>(device_.get()); }

    // Unplug the device once n more reports have gone over the bus, written
    // or read (0: at once); nothing disables it.
    void unplug_after_reports(std::optional<uint64_t> n);

    // Cost of each report written or read, on the clock (1 models full-speed
    // USB's frame interval). Reports keep to a fixed schedule of such slots,
    // as USB frames do, so a sleep that oversleeps does not delay the ones
    // after it.
    uint32_t report_latency_ms = 0;

    // Opening fails as for a user without permission for the device.
    bool deny_open = false;

    // When set, the unit's restart into its bootloader (command 0x10) takes
    // the programmer off the bus and plugs in the device this returns.
    std::function<std::shared_ptr<SimDevice>()> bootloader_factory;

    uint64_t reports_written = 0;
    uint64_t reports_read = 0;
    uint64_t opens = 0;

private:
    friend class SimHandle;
    void report_passed();
    // Wait for the next report slot (nothing without latency).
    void wait_report_slot();
    uint64_t next_slot_ms_ = 0;

    Clock& clock_;
    std::shared_ptr<SimUnit> unit_;
    std::shared_ptr<SimDevice> device_;
    std::shared_ptr<SimDevice> last_;
    std::optional<uint64_t> unplug_countdown_;
};

}  // namespace qv
