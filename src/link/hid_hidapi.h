// The HID bus on real hardware, through hidapi's hidraw backend.
#pragma once
#include "link/hid_bus.h"

namespace qv {

class HidapiBus final : public HidBus {
public:
    ~HidapiBus() override;
    int init() override;
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;

private:
    bool initialised_ = false;
};

}  // namespace qv
