// Buses made of other buses: one that opens only the programmer picked by
// name, and one that joins several buses (several device servers) into one.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/hid_bus.h"
#include "link/hid_listing.h"
#include "link/programmer_list.h"

namespace qv {

// Opens only the picked programmer, and the device that takes its place:
// the unit's bootloader, after the restart into it, comes up as a new
// device in the same USB socket (a new hidraw node, the same location). A
// programmer without a location is known by its path alone. Over a bus that
// keeps no list it opens nothing.
class PickedProgrammerBus final : public HidBus, public HidDeviceLister {
public:
    // `inner` outlives this bus.
    PickedProgrammerBus(HidBus& inner, ProgrammerInfo picked);

    int init() override { return 0; }
    // The device of `vendor` and `product` in the picked one's place; nullptr
    // when another device, or none, is there.
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    bool open_denied() const override { return inner_.open_denied(); }
    std::vector<std::string> unreachable_servers() const override
    {
        return inner_.unreachable_servers();
    }
    // The inner bus's devices in the picked one's place.
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override;
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override;

    const ProgrammerInfo& picked() const { return picked_; }

private:
    bool in_place(const HidDeviceInfo& device) const;

    HidBus& inner_;
    HidDeviceLister* inner_list_;
    ProgrammerInfo picked_;
};

// Several buses as one: enumerate lists them all in the given order, open
// takes the first that opens, open_device goes to the bus that listed the
// device.
class HidBusSet final : public HidBus, public HidDeviceLister {
public:
    explicit HidBusSet(std::vector<std::unique_ptr<HidBus>> buses);

    // Every bus's init; the first failure's value, else 0.
    int init() override;
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    bool open_denied() const override;
    // Every bus's unreachable servers, in the buses' order.
    std::vector<std::string> unreachable_servers() const override;
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override;
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override;

private:
    std::vector<std::unique_ptr<HidBus>> buses_;
    // The list of the bus each listed path came from.
    std::map<std::string, HidDeviceLister*> listed_by_;
};

}  // namespace qv
