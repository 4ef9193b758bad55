// The simulated world behind --simulate, in the window, on the command line
// and in unitsim alike: a programmer bus with an alarm unit that holds its
// factory configuration and a few events, whose restart into the bootloader
// works, with the radio module and its remote receiver, the one-wire
// accessory modules, the VEV-IVADOR module, the module tests, diagnostics
// and signals behind it. Nothing is plugged in yet: the caller plugs the
// device it wants (plug_kind) once it has set the unit up.
#pragma once
#include <memory>
#include <vector>

#include "link/hid_bus.h"
#include "platform/clock.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_listing.h"
#include "sim/sim_module_tests.h"
#include "sim/sim_onewire.h"
#include "sim/sim_radio.h"
#include "sim/sim_remote.h"
#include "sim/sim_vev_ivador.h"

namespace qv {

class SimWorld final : public HidBus, public HidDeviceLister {
public:
    explicit SimWorld(Clock& clock);
    ~SimWorld() override;
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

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

    SimBus& bus() { return bus_; }
    SimUnit& unit() { return bus_.unit(); }
    SimBootloaderState& bootloader() { return *bootloader_; }
    SimRadio& radio() { return radio_; }
    SimOnewireBus& onewire() { return onewire_; }

private:
    SimBus bus_;
    std::shared_ptr<SimBootloaderState> bootloader_;
    SimRadio radio_;
    SimRemoteReceiver receiver_;
    SimOnewireBus onewire_;
    SimVevIvador vev_ivador_;
    SimModuleTests module_tests_;
};

}  // namespace qv
