// Feeds arbitrary reply payloads to the parsers of the accessory modules:
// the one-wire bus list (matched against memory read from the same bytes)
// and the VEV-IVADOR status frame. A parsed list never holds more than 20
// entries; a status view never lights a lamp the frame did not set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modules/additional_modules.h"
#include "modules/vev_ivador_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    if (auto list = parse_onewire_list(data, size)) {
        if (list->size() > ONEWIRE_LIST_MAX_ENTRIES)
            std::abort();
        ModuleMemory memory;
        if (size >= MODULE_BLOCK_LENGTH)
            decode_module_block(data, memory);
        const ModuleMatch m = match_modules(memory, *list);
        for (int slot = 0; slot < MODULE_ROWS; ++slot)
            (void)module_row_view(slot, memory, m.connected[slot]);
        if (m.unlisted.size() > list->size())
            std::abort();
    }
    if (auto view = parse_vev_ivador_status(data, size)) {
        for (int i = 0; i < VEV_IVADOR_LAMPS; ++i)
            if (view->lamps[i] != LampColour::Off && !view->lamp_set[i])
                std::abort();
        (void)vev_ivador_buttons(view->state);
    }
    return 0;
}
