// The HID bus on real hardware, through hidapi's hidraw backend.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/hid_bus.h"
#include "link/hid_listing.h"
#include "link/usb_location.h"

namespace qv {

// The udev rule that lets a logged-in user open the programmer, where
// installing puts it.
constexpr char UDEV_RULE_PATH[] = "/lib/udev/rules.d/60-quorvelix.rules";

class HidapiBus final : public HidBus, public HidDeviceLister {
public:
    ~HidapiBus() override;
    int init() override;
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    bool open_denied() const override;
    // hid_enumerate, each device with its USB location read from sysfs.
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override;
    // hid_open_path.
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override;

    // Where the USB locations are read; the running system's by default.
    std::string sysfs_root = SYSFS_ROOT;

private:
    bool initialised_ = false;
    // Per vendor << 16 | product: the last open failed for lack of permission.
    std::map<uint32_t, bool> denied_;
};

}  // namespace qv
