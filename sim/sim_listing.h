// The simulated bus's list: its one plugged device, named "simulated", so
// the simulator takes part where programmers are listed and picked.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "link/hid_listing.h"
#include "sim/sim_bus.h"

namespace qv {

// The name the simulated bus lists its device under.
constexpr char SIM_DEVICE_PATH[] = "simulated";

// The plugged device when its vendor is `vendor` and its product one of `products`.
std::vector<HidDeviceInfo> sim_enumerate(SimBus& bus, uint16_t vendor,
                                         const std::vector<uint16_t>& products);
// The plugged device opened when `device` names it ("simulated" and its IDs).
std::unique_ptr<HidDevice> sim_open_device(SimBus& bus, const HidDeviceInfo& device);

// A simulated bus borrowed with its list (the bus outlives it).
class SimListedBus final : public HidBus, public HidDeviceLister {
public:
    explicit SimListedBus(SimBus& bus) : bus_(bus) {}
    int init() override { return bus_.init(); }
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override
    {
        return bus_.open(vendor, product);
    }
    bool open_denied() const override { return bus_.open_denied(); }
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override
    {
        return sim_enumerate(bus_, vendor, products);
    }
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override
    {
        return sim_open_device(bus_, device);
    }

private:
    SimBus& bus_;
};

}  // namespace qv
