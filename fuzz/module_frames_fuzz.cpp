// Feeds arbitrary reply payloads to the parsers of the accessory modules:
// the one-wire bus list (matched against memory read from the same bytes)
// and the VEV-IVADOR status frame. A parsed list never holds more than 20
// entries; a status view never lights a lamp the frame did not set.
//
// The unit's stored radio ID comes from the input's last byte b: with bit 7
// set it is bus entry b modulo the entries (a radio module that is
// connected), else the eight bytes before b (one that may be anywhere or
// nowhere). A stored radio ID found on the bus always takes its row: the
// dizerOD row for its family, else the divivOR row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modules/additional_modules.h"
#include "modules/vev_ivador_status.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

qv::OnewireId stored_radio_id(const uint8_t* data, size_t size,
                              const std::vector<qv::OnewireId>& bus)
{
    qv::OnewireId id = qv::NO_ONEWIRE_ID;
    if (size == 0)
        return id;
    const uint8_t b = data[size - 1];
    if ((b & 0x80) && !bus.empty())
        return bus[b % bus.size()];
    if (size >= 9)
        std::copy_n(data + size - 9, 8, id.begin());
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    if (auto list = parse_onewire_list(data, size)) {
        check(list->size() <= ONEWIRE_LIST_MAX_ENTRIES);
        ModuleMemory memory;
        if (size >= MODULE_BLOCK_LENGTH)
            decode_module_block(data, memory);
        memory.radio_onewire_id = stored_radio_id(data, size, *list);
        const ModuleMatch m = match_modules(memory, *list);

        const OnewireId& radio = memory.radio_onewire_id;
        if (radio[0] != NO_ONEWIRE_ID[0] &&
            std::find(list->begin(), list->end(), radio) != list->end()) {
            const int slot =
                radio[0] == module_row_info(SlotDizerod).family ? SlotDizerod : SlotDivivor;
            check(m.connected[slot] == radio);
        }
        // Each bus entry goes to one row at most, or is unlisted.
        size_t placed = m.unlisted.size();
        for (const OnewireId& id : m.connected)
            if (id[0] != NO_ONEWIRE_ID[0])
                ++placed;
        check(placed <= list->size());
        for (int slot = 0; slot < MODULE_ROWS; ++slot)
            (void)module_row_view(slot, memory, m.connected[slot]);
    }
    if (auto view = parse_vev_ivador_status(data, size)) {
        for (int i = 0; i < VEV_IVADOR_LAMPS; ++i)
            check(view->lamps[i] == LampColour::Off || view->lamp_set[i]);
        (void)vev_ivador_buttons(view->state);
    }
    return 0;
}
