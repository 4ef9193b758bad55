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
    std::vector<uint8_t> payload{static_cast<uint8_t>(devices.size()), 0x00};
    for (const Id& id : devices) {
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
    if (!fail_write_at)
        return false;
    const std::vector<uint8_t>& p = frame.payload;
    const size_t header = extended ? 3 : 2;
    if (p.size() < header)
        return false;
    const unsigned address = extended ? (p[0] << 8 | p[1]) : SimUnit::OLD_WINDOW + p[0];
    const unsigned length = p[header - 1];
    if (*fail_write_at >= address && *fail_write_at < address + length) {
        ++failed_writes;
        return true;
    }
    return false;
}

}  // namespace qv
