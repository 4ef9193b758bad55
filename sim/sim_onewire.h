// The simulated one-wire bus behind the unit and the unit's part in module
// registration:
//   0x80 onewire_list: reply (command 1) with two header bytes (the entry
//        count, 0x00) and one 12-byte entry per device: its 8-byte ID and
//        four zero bytes. An empty bus gives the two header bytes only.
//   0xFC modules_changed (0x01): counted and acknowledged.
// Knobs for faults: the list request may go unanswered, and memory writes
// that touch a chosen address may be swallowed (not stored, not answered),
// as a unit whose memory refuses the write would.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

class SimOnewireBus {
public:
    using Id = std::array<uint8_t, 8>;

    // Installs its commands on the unit; the unit must outlive the bus.
    explicit SimOnewireBus(SimUnit& unit);
    ~SimOnewireBus();
    SimOnewireBus(const SimOnewireBus&) = delete;
    SimOnewireBus& operator=(const SimOnewireBus&) = delete;

    // The devices on the bus, in the order the unit lists them.
    std::vector<Id> devices;
    bool list_silent = false;
    // Writes covering this address are swallowed.
    std::optional<uint16_t> fail_write_at;

    // What happened.
    unsigned list_requests = 0;
    unsigned modules_changed = 0;
    unsigned failed_writes = 0;

    // Puts an 8-byte ID into the unit's memory.
    void store_id(uint16_t address, const Id& id);

private:
    bool on_list(SimUnit& unit, const SimFrame& frame);
    bool on_write(const SimFrame& frame, bool extended);

    SimUnit& unit_;
};

// The bus behind --simulate: the radio module (registered at 0x264), a
// registered KQ001 module, a KQ002 module, the AUX, VEV-IVADOR and cable
// loom modules, and a thermometer no row takes.
void sim_seed_modules(SimOnewireBus& bus);

}  // namespace qv
