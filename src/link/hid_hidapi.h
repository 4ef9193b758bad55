// The HID bus on real hardware, through hidapi's hidraw backend.
#pragma once
#include <cstdint>
#include <map>

#include "link/hid_bus.h"

namespace qv {

// The udev rule that lets a logged-in user open the programmer, where
// installing puts it.
constexpr char UDEV_RULE_PATH[] = "/lib/udev/rules.d/60-quorvelix.rules";

class HidapiBus final : public HidBus {
public:
    ~HidapiBus() override;
    int init() override;
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    bool open_denied() const override;

private:
    bool initialised_ = false;
    // Per vendor << 16 | product: the last open failed for lack of permission.
    std::map<uint32_t, bool> denied_;
};

}  // namespace qv
