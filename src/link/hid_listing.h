// What a bus with several devices on it offers besides the HID bus seam:
// the list of what is attached (as hid_enumerate) and the opening of one
// entry of it (as hid_open_path), so the caller can pick among several
// programmers. The hidapi backend, the device-server client and the
// simulator offer it; a bus that does not lists nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/hid_bus.h"

namespace qv {

// One attached device as a bus lists it.
struct HidDeviceInfo {
    // What opens it again: the hidraw node ("/dev/hidraw3"), the device
    // server's socket, or the simulator's own name.
    std::string path;
    // Where it is plugged, kept across replugs into the same socket of a
    // hub ("usb-1-1.3"); empty where the bus has no such place.
    std::string location;
    uint16_t vendor = 0;
    uint16_t product = 0;
    // Plain ASCII as the device reports it; "" when it gave none.
    std::string product_string;
};

class HidDeviceLister {
public:
    virtual ~HidDeviceLister() = default;
    // The attached devices of `vendor` whose product is one of `products`,
    // in the bus's own order.
    virtual std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                                 const std::vector<uint16_t>& products) = 0;
    // Opens a device that enumerate listed; nullptr when it is gone.
    virtual std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) = 0;
};

// The bus's list, when it keeps one; nullptr otherwise.
inline HidDeviceLister* device_lister(HidBus& bus)
{
    return dynamic_cast<HidDeviceLister*>(&bus);
}

}  // namespace qv
