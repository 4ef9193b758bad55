// A link on a virtual clock with a programmer already open, for tests of
// the link and of the exchanges built on it. The console is attached to the
// unit text buffer and collects every text in `console`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "support/fake_hid.h"

namespace qv::test {

// The link in front of the simulated programmer and unit.
struct SimLinkRig {
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    std::vector<std::string> console;
    Subscription console_attached;

    // Plug a programmer with this product ID in front of the unit and open
    // it (a failed open is a test failure).
    explicit SimLinkRig(uint16_t product = SIM_PRODUCT_WIDE);
    SimUnit& unit() { return bus.unit(); }
};

// The link in front of a scripted HID bus.
struct FakeLinkRig {
    FakeHidBus bus;
    VirtualClock clock;
    Link link{bus, clock};
    std::vector<std::string> console;
    Subscription console_attached;
    std::shared_ptr<FakeHidState> dev;

    FakeLinkRig();
    // Attach a device of the report size (64 on the wide product ID, 8 on
    // the first narrow one) and open it; dev is that device.
    std::shared_ptr<FakeHidState> open(int report_size, const wchar_t* product = L"USB HID Progr");
    // Poll requests written so far.
    size_t polls() const;
};

}  // namespace qv::test
