/*
 * Presents other buses as one bus, and also lists and opens their devices. PickedProgrammerBus
 * filters its inner bus's list down to the devices in the picked programmer's place, and opens
 * them only through the inner bus's lister. HidBusSet passes each call to its buses in order.
 * While it enumerates, it notes which lister reported each path, so that a later open_device goes
 * back to that lister. A device whose path was never enumerated is offered to every lister in
 * turn.
 */
#include "link/programmer_bus.h"

#include <utility>

namespace qv {

PickedProgrammerBus::PickedProgrammerBus(HidBus& inner, ProgrammerInfo picked)
    : inner_(inner), inner_list_(device_lister(inner)), picked_(std::move(picked))
{
}

bool PickedProgrammerBus::in_place(const HidDeviceInfo& device) const
{
    // The location wins over the path. After a restart into the bootloader the hidraw path changes
    // but the socket stays the same, so the bootloader still counts as in place.
    if (!picked_.location.empty())
        return device.location == picked_.location;
    return device.path == picked_.name;
}

std::vector<HidDeviceInfo> PickedProgrammerBus::enumerate(uint16_t vendor,
                                                          const std::vector<uint16_t>& products)
{
    std::vector<HidDeviceInfo> found;
    // An inner bus that keeps no list yields no devices, so open finds nothing either.
    if (!inner_list_)
        return found;
    for (HidDeviceInfo& d : inner_list_->enumerate(vendor, products))
        if (in_place(d))
            found.push_back(std::move(d));
    return found;
}

std::unique_ptr<HidDevice> PickedProgrammerBus::open(uint16_t vendor, uint16_t product)
{
    // Every matching device is tried in listed order, and one that fails to open is passed over.
    for (const HidDeviceInfo& d : enumerate(vendor, {product}))
        if (auto device = inner_list_->open_device(d))
            return device;
    return nullptr;
}

std::unique_ptr<HidDevice> PickedProgrammerBus::open_device(const HidDeviceInfo& device)
{
    if (!inner_list_ || !in_place(device))
        return nullptr;
    return inner_list_->open_device(device);
}

HidBusSet::HidBusSet(std::vector<std::unique_ptr<HidBus>> buses) : buses_(std::move(buses)) {}

int HidBusSet::init()
{
    int result = 0;
    for (const auto& bus : buses_) {
        const int r = bus->init();
        // Every bus is initialised even after a failure, and only the first non-zero value is
        // kept: results 0, -2, -5 give -2.
        if (r != 0 && result == 0)
            result = r;
    }
    return result;
}

std::unique_ptr<HidDevice> HidBusSet::open(uint16_t vendor, uint16_t product)
{
    for (const auto& bus : buses_)
        if (auto device = bus->open(vendor, product))
            return device;
    return nullptr;
}

bool HidBusSet::open_denied() const
{
    for (const auto& bus : buses_)
        if (bus->open_denied())
            return true;
    return false;
}

std::vector<std::string> HidBusSet::unreachable_servers() const
{
    std::vector<std::string> all;
    for (const auto& bus : buses_)
        for (std::string& path : bus->unreachable_servers())
            all.push_back(std::move(path));
    return all;
}

std::vector<HidDeviceInfo> HidBusSet::enumerate(uint16_t vendor,
                                                const std::vector<uint16_t>& products)
{
    std::vector<HidDeviceInfo> all;
    for (const auto& bus : buses_) {
        HidDeviceLister* list = device_lister(*bus);
        if (!list)
            continue;
        for (HidDeviceInfo& d : list->enumerate(vendor, products)) {
            // When two buses list the same path, the last one wins, and entries stay in the map
            // across later enumerations.
            listed_by_[d.path] = list;
            all.push_back(std::move(d));
        }
    }
    return all;
}

std::unique_ptr<HidDevice> HidBusSet::open_device(const HidDeviceInfo& device)
{
    const auto it = listed_by_.find(device.path);
    if (it != listed_by_.end())
        return it->second->open_device(device);
    // This is the fallback for a path this set never enumerated: the first lister that opens it
    // wins.
    for (const auto& bus : buses_)
        if (HidDeviceLister* list = device_lister(*bus))
            if (auto opened = list->open_device(device))
                return opened;
    return nullptr;
}

}  // namespace qv
