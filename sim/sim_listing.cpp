/*
 * Makes the simulated bus appear in device listings: the bus's plugged device is listed under a
 * fixed path when its IDs match, and opening that entry goes through the bus's ordinary open by
 * vendor and product.
 */
#include "sim/sim_listing.h"

namespace qv {

std::vector<HidDeviceInfo> sim_enumerate(SimBus& bus, uint16_t vendor,
                                         const std::vector<uint16_t>& products)
{
    std::vector<HidDeviceInfo> found;
    const SimDevice* device = bus.device();
    if (!device || device->vendor_id() != vendor)
        return found;
    for (const uint16_t product : products)
        if (device->product_id() == product)
            found.push_back({SIM_DEVICE_PATH, {}, vendor, product, device->product_string()});
    return found;
}

std::unique_ptr<HidDevice> sim_open_device(SimBus& bus, const HidDeviceInfo& device)
{
    // Entries that carry any other path are refused with nullptr.
    if (device.path != SIM_DEVICE_PATH)
        return nullptr;
    return bus.open(device.vendor, device.product);
}

}  // namespace qv
