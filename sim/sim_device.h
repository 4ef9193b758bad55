// A simulated USB HID device, as SimBus plugs it in. The programmer with a
// unit behind it is one such device; the unit's bootloader is another.
//
// A device sees output reports exactly as hid_write passes them (report ID
// byte first) and offers input reports without a report ID, as hid_read
// returns them. Time is the bus clock's: a device may announce an input
// report that only becomes ready later (a bootloader busy erasing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

constexpr uint16_t SIM_VENDOR = 0x12AA;

class SimDevice {
public:
    SimDevice(uint16_t vendor, uint16_t product, std::string product_string, size_t report_size)
        : vendor_(vendor),
          product_(product),
          product_string_(std::move(product_string)),
          report_size_(report_size)
    {
    }
    virtual ~SimDevice() = default;
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    uint16_t vendor_id() const { return vendor_; }
    uint16_t product_id() const { return product_; }
    const std::string& product_string() const { return product_string_; }
    // Input report length; an output report is one byte longer (report ID).
    size_t report_size() const { return report_size_; }
    bool plugged() const { return plugged_; }

    // One output report, report ID first. Returns the bytes taken, -1 when
    // the device refuses the report.
    virtual int take_output_report(const uint8_t* data, size_t length) = 0;
    // Clock time at which the next input report is ready (a time in the past
    // means now); nothing when no report is coming.
    virtual std::optional<uint64_t> next_input_at() const = 0;
    // Remove and return the next input report; only called once
    // next_input_at() has been reached.
    virtual std::vector<uint8_t> pop_input_report() = 0;
    // The same hardware plugged in again: fresh USB state, same world behind.
    virtual std::shared_ptr<SimDevice> replugged() const = 0;

protected:
    // Called by the bus when the device appears and disappears.
    virtual void on_plugged() {}
    virtual void on_unplugged() {}

private:
    friend class SimBus;
    uint16_t vendor_;
    uint16_t product_;
    std::string product_string_;
    size_t report_size_;
    bool plugged_ = false;
};

// A device that takes every report and never answers: what a foreign HID
// device on the programmer's IDs looks like to the program.
class SimSilentDevice final : public SimDevice {
public:
    SimSilentDevice(uint16_t product, std::string product_string, size_t report_size = 64)
        : SimDevice(SIM_VENDOR, product, std::move(product_string), report_size)
    {
    }
    int take_output_report(const uint8_t*, size_t length) override
    {
        ++reports_taken;
        return static_cast<int>(length);
    }
    std::optional<uint64_t> next_input_at() const override { return std::nullopt; }
    std::vector<uint8_t> pop_input_report() override { return {}; }
    std::shared_ptr<SimDevice> replugged() const override
    {
        return std::make_shared<SimSilentDevice>(product_id(), product_string(), report_size());
    }

    uint64_t reports_taken = 0;
};

}  // namespace qv
