// The unit's CAN-analyzer firmware shows itself as a USB serial device
// (vendor 0x12AA, product 0x4F58). Detection walks the instances of that
// device and opens the first whose serial port opens (115200, "8N1").
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/comport.h"
#include "ui/can_analyzer_state.h"

namespace qv {

constexpr uint16_t CAN_ANALYZER_VENDOR = 0x12AA;
constexpr uint16_t CAN_ANALYZER_PRODUCT = 0x4F58;
constexpr int CAN_ANALYZER_BAUD = 115200;

// One plugged-in instance of a USB device.
struct UsbSerialInstance {
    std::string name;                // the USB device ("1-2")
    bool driver_bound = false;       // a driver has taken one of its interfaces
    std::optional<std::string> tty;  // its serial device ("ttyACM0"), if any
};

// Lists the instances of a USB device, in a stable order.
class UsbPortLister {
public:
    virtual ~UsbPortLister() = default;
    virtual std::vector<UsbSerialInstance> list(uint16_t vendor, uint16_t product) = 0;
};

// The kernel's view under /sys/bus/usb/devices (another root for tests):
// devices by idVendor/idProduct, sorted by name; an interface with a
// "driver" link means a driver is bound, and its "tty" folder names the
// serial device. libserialport lists only ports that already have a
// serial device, so it cannot tell an analyzer whose driver is missing.
class SysfsUsbPortLister final : public UsbPortLister {
public:
    explicit SysfsUsbPortLister(std::string root = "/sys/bus/usb/devices") : root_(std::move(root))
    {
    }
    std::vector<UsbSerialInstance> list(uint16_t vendor, uint16_t product) override;

private:
    std::string root_;
};

// The message shown when the analyzer's driver is missing, with the place
// of the program's device rules.
std::string can_analyzer_driver_message();

class CanAnalyzer {
public:
    CanAnalyzer(ComPorts& ports, UsbPortLister& lister);

    // Nothing unless the state is absent; may show the driver message; sets
    // the state and opens the port.
    void can_analyzer_detect();
    // If the state is not absent: absent, port closed.
    void can_analyzer_close();
    // Sends bytes to the open analyzer: the count, or -1.
    int send(const uint8_t* data, int length);

    CanAnalyzerState can_analyzer_state = CanAnalyzerState::Absent;
    int port = -1;
    ComPorts& ports;
    std::function<void(const std::string&)> show_message;

private:
    UsbPortLister& lister_;
};

}  // namespace qv
