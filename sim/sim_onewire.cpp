/*
 * Simulates the one-wire bus by installing four handlers on the unit: the device list reply, the
 * modules-changed acknowledgement, and two memory-write hooks that swallow writes covering
 * fail_write_at and otherwise return false. The destructor clears all four commands, including any
 * handler set for them later by someone else. store_id and sim_seed_modules write IDs straight
 * into unit memory.
 */
#include "sim/sim_onewire.h"

#include "link/commands.h"

namespace qv {

namespace {
constexpr size_t ENTRY_SIZE = 12;
}  // namespace

SimOnewireBus::SimOnewireBus(SimUnit& unit) : unit_(unit)
{
    unit_.set_handler(cmd::ONEWIRE_LIST,
                      [this](SimUnit& u, const SimFrame& f) { return on_list(u, f); });
    unit_.set_handler(cmd::MODULE_LIST_TAKE, [this](SimUnit& u, const SimFrame& f) {
        ++modules_changed;
        u.reply(cmd::REPLY, {f.command});
        return true;
    });
    unit_.set_handler(cmd::MEMORY_WRITE,
                      [this](SimUnit&, const SimFrame& f) { return on_write(f, false); });
    unit_.set_handler(cmd::MEMORY_WRITE_EXT,
                      [this](SimUnit&, const SimFrame& f) { return on_write(f, true); });
}

SimOnewireBus::~SimOnewireBus()
{
    unit_.set_handler(cmd::ONEWIRE_LIST, nullptr);
    unit_.set_handler(cmd::MODULE_LIST_TAKE, nullptr);
    unit_.set_handler(cmd::MEMORY_WRITE, nullptr);
    unit_.set_handler(cmd::MEMORY_WRITE_EXT, nullptr);
}

void SimOnewireBus::store_id(uint16_t address, const Id& id)
{
    for (size_t i = 0; i < id.size(); ++i)
        unit_.memory[(address + i) % SimUnit::MEMORY_SIZE] = id[i];
}

bool SimOnewireBus::on_list(SimUnit& unit, const SimFrame&)
{
    ++list_requests;
    if (list_silent)
        return true;
    // The first byte is devices.size() cut to 8 bits.
    std::vector<uint8_t> payload{static_cast<uint8_t>(devices.size()), 0x00};
    for (const Id& id : devices) {
        // An entry is added only if another 12 bytes still fit: 2 + 21 * 12 = 254 fits, so at most
        // 21 entries are listed.
        if (payload.size() + ENTRY_SIZE > SIM_MAX_PAYLOAD)
            break;
        payload.insert(payload.end(), id.begin(), id.end());
        payload.insert(payload.end(), 4, 0x00);
    }
    unit.reply(cmd::REPLY, payload);
    return true;
}

bool SimOnewireBus::on_write(const SimFrame& frame, bool extended)
{
    // With no fail address set, every write returns false and none is swallowed.
    if (!fail_write_at)
        return false;
    const std::vector<uint8_t>& p = frame.payload;
    const size_t header = extended ? 3 : 2;
    if (p.size() < header)
        return false;
    // Extended writes carry a big-endian 16-bit address; short writes carry an offset from
    // SimUnit::OLD_WINDOW.
    const unsigned address = extended ? (p[0] << 8 | p[1]) : SimUnit::OLD_WINDOW + p[0];
    // The byte right after the address gives the write length.
    const unsigned length = p[header - 1];
    // A write is swallowed when the fail address lies in [address, address + length); for example,
    // 8 bytes at 0x260 cover 0x264, while a zero-length write never matches.
    if (*fail_write_at >= address && *fail_write_at < address + length) {
        ++failed_writes;
        return true;
    }
    return false;
}

void sim_seed_modules(SimOnewireBus& bus)
{
    const SimOnewireBus::Id radio{0xA1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x01};
    const SimOnewireBus::Id kq001{0xA7, 0x01, 0x00, 0x00, 0x10, 0x20, 0x30, 0x02};
    const SimOnewireBus::Id kq002{0xA7, 0x02, 0x00, 0x00, 0x11, 0x21, 0x31, 0x03};
    const SimOnewireBus::Id thermometer{0x28, 0xFF, 0x64, 0x1E, 0x0C, 0x00, 0x00, 0x5A};
    const SimOnewireBus::Id aux{0xA7, 'O', 'R', 'V', 'I', 'K', 0x10, 0xC9};
    const SimOnewireBus::Id vev_ivador{0xA7, 'O', 'R', 'V', 'I', 'L', 0x7C, 0xCB};
    const SimOnewireBus::Id cable_loom{0xA7, 'O', 'R', 'V', 'I', 'K', 0x00, 0x54};
    bus.devices = {radio, kq001, kq002, aux, vev_ivador, cable_loom, thermometer};
    // Only the radio and KQ001 IDs are written to memory; the other devices are listed but not
    // stored.
    bus.store_id(0x264, radio);
    bus.store_id(0x38B, kq001);
}

}  // namespace qv
