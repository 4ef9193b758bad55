/*
 * Matches the unit's stored module registrations against the devices listed on its one-wire bus,
 * and drives the exchanges that change them. A fixed table describes each slot. refresh reads the
 * memory block and radio ID, then the bus list, and match_modules assigns bus entries to slots.
 * module_row_view turns a slot's stored ID, option byte and matched entry into what its row shows.
 * activate, remove and change_mode write IDs and option bytes through store and write_option, keep
 * the in-memory copy in step, then tell the unit and the optional callbacks.
 */
#include "modules/additional_modules.h"

#include <algorithm>

#include "i18n/text_format.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/unit_memory.h"
#include "platform/hex.h"

namespace qv {

namespace {

constexpr uint8_t FAMILY_DIZEROD = 0xA1;
constexpr uint8_t FAMILY_DIVIVOR = 0xA0;
constexpr uint8_t FAMILY_CUTOFF = 0xA7;
constexpr uint8_t SUBTYPE_KQ001 = 0x01;
constexpr uint8_t SUBTYPE_KQ002 = 0x02;
constexpr uint8_t NO_ID_BYTE = 0xFF;
// Bus list reply: the entries start after two header bytes, 12 bytes apart.
constexpr size_t ONEWIRE_LIST_HEADER = 2;
constexpr size_t ONEWIRE_LIST_ENTRY = 12;
// Offsets in the 56-byte block at 0x38B.
constexpr size_t BLOCK_OPTIONS = MODULE_OPTIONS_ADDRESS - MODULE_BLOCK_ADDRESS;       // 0x20
constexpr size_t BLOCK_THERMOMETERS = THERMOMETER_ID_ADDRESS - MODULE_BLOCK_ADDRESS;  // 0x28
// Indexes into ModuleMemory::module_options; added to MODULE_OPTIONS_ADDRESS, they also address
// the byte in unit memory.
constexpr int OPTION_VEV_IVADOR = 0;
constexpr int OPTION_AUX = 5;
// Largest index aux_summary_index returns; anything above falls back to 0.
constexpr int AUX_SUMMARY_LAST = 17;

const std::vector<TextId> VEV_IVADOR_MODES{TXT_AUX_MODE_16, TXT_AUX_MODE_17};
const std::vector<TextId> KQ001_MODES{TXT_CUTOFF_OBD_LOCK, TXT_CUTOFF_IMMO_LOCK};
const std::vector<TextId> KQ002_MODES{TXT_CUTOFF_OBD_LOCK, TXT_CUTOFF_IMMO_LOCK,
                                      TXT_CUTOFF_START_0,  TXT_CUTOFF_START_1,
                                      TXT_CUTOFF_START_2,  TXT_CUTOFF_START_3};

// Builds the AUX list from every text number from that of TXT_AUX_MODE_1 up to that of
// TXT_AUX_MODE_15, both included.
std::vector<TextId> aux_modes()
{
    std::vector<TextId> modes;
    for (int n = text_number(TXT_AUX_MODE_1); n <= text_number(TXT_AUX_MODE_15); ++n)
        modes.push_back(TextId{n});
    return modes;
}

const std::array<ModuleRowInfo, MODULE_SLOTS>& row_infos()
{
    // Field order per entry: name text, name number, ID address, fixed ID, family, subtype, option
    // index, fixed-only, configure, modes. The table is built once on first use and indexed by
    // slot, so entries must stay in ModuleSlot order. The four cut-off rows write their IDs 8
    // bytes apart from 0x38B, in the same order as decode_module_block fills cutoff_ids and
    // registered_id indexes them.
    static const std::array<ModuleRowInfo, MODULE_SLOTS> infos{{
        {TXT_MODULE_DIZEROD,
         0,
         RADIO_ID_ADDRESS,
         std::nullopt,
         FAMILY_DIZEROD,
         -1,
         -1,
         false,
         true,
         {}},
        {TXT_MODULE_DIVIVOR,
         0,
         RADIO_ID_ADDRESS,
         std::nullopt,
         FAMILY_DIVIVOR,
         -1,
         -1,
         false,
         true,
         {}},
        {TXT_MODULE_VEV_IVADOR, 0, -1, VEV_IVADOR_ID, -1, -1, OPTION_VEV_IVADOR, false, false,
         VEV_IVADOR_MODES},
        {TXT_MODULE_CABLE_LOOM, 0, -1, CABLE_LOOM_ID, -1, -1, -1, true, false, {}},
        {TXT_MODULE_KQ001, 1, 0x38B, std::nullopt, FAMILY_CUTOFF, SUBTYPE_KQ001, 1, false, false,
         KQ001_MODES},
        {TXT_MODULE_KQ001, 2, 0x393, std::nullopt, FAMILY_CUTOFF, SUBTYPE_KQ001, 2, false, false,
         KQ001_MODES},
        {TXT_MODULE_KQ002, 1, 0x39B, std::nullopt, FAMILY_CUTOFF, SUBTYPE_KQ002, 3, false, false,
         KQ002_MODES},
        {TXT_MODULE_KQ002, 2, 0x3A3, std::nullopt, FAMILY_CUTOFF, SUBTYPE_KQ002, 4, false, false,
         KQ002_MODES},
        {TXT_MODULE_AUX, 0, -1, AUX_MODULE_ID, -1, -1, OPTION_AUX, false, false, aux_modes()},
        // The thermometers: matched by their stored IDs only.
        {TXT_MODULE_AUX, 0, 0x3B3, std::nullopt, -2, -1, -1, true, false, {}},
        {TXT_MODULE_AUX, 0, 0x3BB, std::nullopt, -2, -1, -1, true, false, {}},
    }};
    return infos;
}

bool has_id(const OnewireId& id)
{
    // Only byte 0 decides: an ID with 0xFF there counts as none, whatever its other bytes are.
    return id[0] != NO_ID_BYTE;
}

}  // namespace

const ModuleRowInfo& module_row_info(int slot)
{
    // at() throws std::out_of_range for a slot outside 0..10 instead of reading past the table.
    return row_infos().at(static_cast<size_t>(slot));
}

std::string module_row_name(int slot)
{
    const ModuleRowInfo& row_info = module_row_info(slot);
    // A nonzero number is put into the name, as for the KQ001 and KQ002 rows numbered 1 and 2.
    if (row_info.name_number)
        return format_text(row_info.name_text, {row_info.name_number});
    return ui_text(row_info.name_text);
}

std::string onewire_id_text(const OnewireId& id)
{
    if (!has_id(id))
        return "";
    return hex_text(id.data(), id.size());
}

void decode_module_block(const uint8_t* block, ModuleMemory& memory)
{
    // Cut-off IDs sit at block offsets 0, 8, 16 and 24, in slot order KQ001 1, KQ001 2, KQ002 1,
    // KQ002 2.
    for (size_t i = 0; i < memory.cutoff_ids.size(); ++i)
        std::copy_n(block + i * 8, 8, memory.cutoff_ids[i].begin());
    // The eight option bytes follow at 0x20, then the thermometer IDs at 0x28 and 0x30, which end
    // the 56-byte block.
    std::copy_n(block + BLOCK_OPTIONS, memory.module_options.size(), memory.module_options.begin());
    for (size_t i = 0; i < memory.thermometer_ids.size(); ++i)
        std::copy_n(block + BLOCK_THERMOMETERS + i * 8, 8, memory.thermometer_ids[i].begin());
}

std::optional<std::vector<OnewireId>> parse_onewire_list(const uint8_t* payload, size_t length)
{
    // A payload this short means the bus reported nothing; read_bus turns this into NoBusDevices.
    if (length < ONEWIRE_LIST_MIN_PAYLOAD)
        return std::nullopt;
    std::vector<OnewireId> list;
    // Example: length 27 gives entries at offsets 2 and 14, and stops at 26 because that is not
    // below 26. Length 7 gives one entry with 5 real bytes.
    for (size_t at = ONEWIRE_LIST_HEADER; at < length - 1 && list.size() < ONEWIRE_LIST_MAX_ENTRIES;
         at += ONEWIRE_LIST_ENTRY) {
        // An entry cut short by the end of the payload keeps the bytes it
        // has; the rest reads as erased.
        OnewireId id = NO_ONEWIRE_ID;
        std::copy_n(payload + at, std::min<size_t>(8, length - at), id.begin());
        list.push_back(id);
    }
    return list;
}

ModuleMatch match_modules(const ModuleMemory& memory, const std::vector<OnewireId>& bus)
{
    ModuleMatch m;
    // Every slot starts as none, so a slot that nothing takes reads as no module.
    m.connected.fill(NO_ONEWIRE_ID);
    // A working copy: each match removes its entry, so one bus entry fills at most one slot.
    std::vector<OnewireId> left = bus;
    // Takes an exact stored or fixed ID off the list. An empty ID never matches, not even an
    // erased bus entry.
    auto take = [&left](const OnewireId& id) {
        if (!has_id(id))
            return false;
        auto it = std::find(left.begin(), left.end(), id);
        if (it == left.end())
            return false;
        left.erase(it);
        return true;
    };

    const OnewireId& radio = memory.radio_onewire_id;
    // The single stored radio ID goes to the dizerOD slot when its family byte is 0xA1, otherwise
    // to the divivOR slot.
    if (take(radio))
        m.connected[radio[0] == FAMILY_DIZEROD ? SlotDizerod : SlotDivivor] = radio;
    for (size_t i = 0; i < memory.cutoff_ids.size(); ++i)
        if (take(memory.cutoff_ids[i]))
            m.connected[SlotKQ001_1 + i] = memory.cutoff_ids[i];
    for (size_t i = 0; i < memory.thermometer_ids.size(); ++i)
        if (take(memory.thermometer_ids[i]))
            m.connected[SlotThermometer1 + i] = memory.thermometer_ids[i];

    // This second pass covers only the visible rows, so thermometers are matched only by their
    // stored IDs above. Rows filled by an exact match keep it.
    for (int slot = 0; slot < MODULE_ROWS; ++slot) {
        if (has_id(m.connected[slot]))
            continue;
        const ModuleRowInfo& row_info = module_row_info(slot);
        if (row_info.fixed_id) {
            if (take(*row_info.fixed_id))
                m.connected[slot] = *row_info.fixed_id;
            continue;
        }
        // The first remaining entry of the row's family wins, and subtype -1 accepts any byte 1.
        // For example, a KQ002 row needs FAMILY_CUTOFF in byte 0 and 0x02 in byte 1.
        auto it = std::find_if(left.begin(), left.end(), [&row_info](const OnewireId& id) {
            return id[0] == row_info.family && (row_info.subtype < 0 || id[1] == row_info.subtype);
        });
        if (it != left.end()) {
            m.connected[slot] = *it;
            left.erase(it);
        }
    }
    // Erased leftover entries are not reported as unlisted.
    for (const OnewireId& id : left)
        if (has_id(id))
            m.unlisted.push_back(id);
    return m;
}

OnewireId registered_id(int slot, const ModuleMemory& memory)
{
    // The VEV-IVADOR and AUX rows have no stored ID, so they count as registered through bit 7 of
    // their option byte alone.
    switch (slot) {
    case SlotDizerod:
    // Both radio rows return the one shared ID; module_row_view tells them apart by its family
    // byte.
    case SlotDivivor: return memory.radio_onewire_id;
    case SlotVevIvador:
        return (memory.module_options[OPTION_VEV_IVADOR] & OPTION_REGISTERED) ? VEV_IVADOR_ID
                                                                              : NO_ONEWIRE_ID;
    case SlotCableLoom: return CABLE_LOOM_ID;
    case SlotKQ001_1:
    case SlotKQ001_2:
    case SlotKQ002_1:
    case SlotKQ002_2: return memory.cutoff_ids[static_cast<size_t>(slot - SlotKQ001_1)];
    case SlotAux:
        return (memory.module_options[OPTION_AUX] & OPTION_REGISTERED) ? AUX_MODULE_ID
                                                                       : NO_ONEWIRE_ID;
    case SlotThermometer1:
    case SlotThermometer2:
        return memory.thermometer_ids[static_cast<size_t>(slot - SlotThermometer1)];
    // Any slot outside 0..10 reads as none.
    default: return NO_ONEWIRE_ID;
    }
}

ModuleRowView module_row_view(int slot, const ModuleMemory& memory, const OnewireId& connected)
{
    const ModuleRowInfo& row_info = module_row_info(slot);
    ModuleRowView v;
    const OnewireId stored = registered_id(slot, memory);
    // Rows with a family need the stored ID to belong to it: a stored ID of family 0xA1 makes the
    // dizerOD row present and the divivOR row absent. Rows without a family (fixed-ID rows and
    // thermometers) are present whenever an ID is stored.
    if (row_info.family >= 0)
        v.present =
            stored[0] == row_info.family && (row_info.subtype < 0 || stored[1] == row_info.subtype);
    else
        v.present = has_id(stored);
    if (v.present)
        v.registered = stored;
    // Rows without an option byte need no bit 7 to be Active.
    const bool option_set =
        row_info.option_index < 0 ||
        (memory.module_options[static_cast<size_t>(row_info.option_index)] & OPTION_REGISTERED);
    // Mismatch covers a registered module missing from the bus, a different module connected, or a
    // cleared bit 7.
    if (!v.present)
        v.status = ModuleStatus::Absent;
    else if (stored == connected && option_set)
        v.status = ModuleStatus::Active;
    else
        v.status = ModuleStatus::Mismatch;
    // Activate is offered when a module was matched to the row and the row isn't already Active.
    // The cable loom row never gets Activate or Delete.
    v.activate = has_id(connected) && !row_info.fixed_only && v.status != ModuleStatus::Active;
    v.remove = v.present && !row_info.fixed_only;
    v.test = v.status == ModuleStatus::Active;
    if (row_info.option_index >= 0 && !row_info.modes.empty()) {
        // Bits 0..6 hold a 1-based mode, and 0 or an out-of-range value shows the first mode. For
        // example, 0x83 gives index 2, while an erased 0xFF gives mode 127, beyond every list, so
        // index 0.
        const int mode = memory.module_options[static_cast<size_t>(row_info.option_index)] & 0x7F;
        const int index = mode == 0 ? 0 : mode - 1;
        v.mode_index = index < static_cast<int>(row_info.modes.size()) ? index : 0;
    }
    return v;
}

uint8_t module_option(int index, bool registered)
{
    // Example: index 2, registered gives (3 & 0x7F) | 0x80 = 0x83. The mask keeps the mode from
    // setting bit 7 itself.
    return static_cast<uint8_t>(((index + 1) & 0x7F) | (registered ? OPTION_REGISTERED : 0));
}

int aux_summary_index(uint8_t vev_option, uint8_t aux_option)
{
    int index = 0;
    // The VEV-IVADOR byte wins when registered with a nonzero mode: 0x81 gives 16 and 0x82 gives
    // 17. Only otherwise is the AUX byte used, where 0x83 gives 3. An erased VEV-IVADOR byte 0xFF
    // gives 142, which the check below turns into 0 without looking at the AUX byte.
    if (vev_option > OPTION_REGISTERED)
        index = vev_option - 0x71;
    else if (aux_option > OPTION_REGISTERED)
        index = aux_option - OPTION_REGISTERED;
    return index > AUX_SUMMARY_LAST ? 0 : index;
}

// --- Exchanges.

ModulesResult AdditionalModules::read_memory()
{
    // The firmware version is fetched once and passed to each memory read.
    const uint32_t fw = firmware_version_();
    if (read_unit_memory(link_, fw, MODULE_BLOCK_ADDRESS, MODULE_BLOCK_LENGTH) != MemoryResult::Ok)
        return ModulesResult::ReadError;
    // The reply data starts at MEMORY_DATA_OFFSET in the payload. It is decoded before the next
    // read, which goes through the same link_.rx_frame.
    decode_module_block(link_.rx_frame.payload() + MEMORY_DATA_OFFSET, memory);
    if (read_unit_memory(link_, fw, RADIO_ID_ADDRESS, 8) != MemoryResult::Ok)
        return ModulesResult::ReadError;
    std::copy_n(link_.rx_frame.payload() + MEMORY_DATA_OFFSET, 8, memory.radio_onewire_id.begin());
    // The callback hears the radio ID on every successful read, whether it changed or not.
    if (radio_id_changed)
        radio_id_changed(memory.radio_onewire_id);
    return ModulesResult::Ok;
}

ModulesResult AdditionalModules::read_bus()
{
    // Up to ONEWIRE_LIST_CYCLES requests, but only a missing reply is retried; a reply that parses
    // to nothing ends at once with NoBusDevices.
    for (int cycle = 0; cycle < ONEWIRE_LIST_CYCLES; ++cycle) {
        link_.send_command(cmd::ONEWIRE_LIST, nullptr, 0);
        if (!link_.wait_for(cmd::REPLY, ONEWIRE_LIST_TURNS))
            continue;
        const RxFrame& f = link_.rx_frame;
        auto list =
            parse_onewire_list(f.payload(), static_cast<size_t>(std::max(f.payload_len(), 0)));
        if (!list)
            return ModulesResult::NoBusDevices;
        bus = std::move(*list);
        return ModulesResult::Ok;
    }
    return ModulesResult::NoBusReply;
}

ModulesResult AdditionalModules::refresh()
{
    ModulesResult r = read_memory();
    if (r != ModulesResult::Ok)
        return r;
    // Cleared first so a failed bus read leaves no stale list. match keeps its previous value on
    // any failure.
    bus.clear();
    r = read_bus();
    if (r != ModulesResult::Ok)
        return r;
    match = match_modules(memory, bus);
    return ModulesResult::Ok;
}

bool AdditionalModules::write(uint16_t address, const uint8_t* data, unsigned length)
{
    // The data goes two bytes into a buffer two bytes longer than it, and write_unit_memory gets
    // the buffer's start and the data length.
    std::vector<uint8_t> buffer(length + 2);
    std::copy_n(data, length, buffer.begin() + 2);
    return write_unit_memory(link_, firmware_version_(), buffer.data(), address, length) ==
           MemoryResult::Ok;
}

bool AdditionalModules::write_option(int option_index, uint8_t value)
{
    // The local copy is updated before the write and stays so even if the write fails.
    memory.module_options[static_cast<size_t>(option_index)] = value;
    return write(static_cast<uint16_t>(MODULE_OPTIONS_ADDRESS + option_index), &value, 1);
}

bool AdditionalModules::modules_changed()
{
    // Each attempt waits MODULES_CHANGED_TURNS for any reply, then pauses MODULES_CHANGED_WAIT_MS
    // before sending again.
    const uint8_t take = 0x01;
    for (int attempt = 0; attempt < MODULES_CHANGED_ATTEMPTS; ++attempt) {
        link_.send_command(cmd::MODULE_LIST_TAKE, &take, 1);
        if (link_.wait_for(cmd::REPLY, MODULES_CHANGED_TURNS))
            return true;
        clock_.sleep_ms(MODULES_CHANGED_WAIT_MS);
    }
    return false;
}

ModulesResult AdditionalModules::store(int slot, const OnewireId& value, int mode_index,
                                       bool registering)
{
    const ModuleRowInfo& row_info = module_row_info(slot);
    if (row_info.id_address >= 0) {
        // Rows with an ID address get the 8-byte ID written. The radio rows share one address, so
        // writing either replaces the other's registration.
        if (!write(static_cast<uint16_t>(row_info.id_address), value.data(), 8))
            return ModulesResult::SaveError;
        if (slot == SlotDizerod || slot == SlotDivivor) {
            memory.radio_onewire_id = value;
            if (radio_id_changed)
                radio_id_changed(value);
        } else if (slot >= SlotKQ001_1 && slot <= SlotKQ002_2)
            memory.cutoff_ids[static_cast<size_t>(slot - SlotKQ001_1)] = value;
    }
    // Every module with an option byte is registered by its bit 7, the
    // VEV-IVADOR module too: without it the module would never count as
    // registered after its activation.
    if (row_info.option_index >= 0 &&
        !write_option(row_info.option_index, module_option(mode_index, registering)))
        return ModulesResult::SaveError;
    // Its result is not checked: the store counts as Ok once the writes succeeded.
    modules_changed();
    return ModulesResult::Ok;
}

ModulesResult AdditionalModules::activate(int slot, int mode_index)
{
    if (slot < 0 || slot >= MODULE_ROWS)
        return ModulesResult::NotApplicable;
    const ModuleRowInfo& row_info = module_row_info(slot);
    if (row_info.fixed_only)
        return ModulesResult::NotApplicable;
    // Fixed-ID rows skip the bus read, since the value written is the fixed ID whether or not the
    // module is connected.
    if (!row_info.fixed_id) {
        // The bus is asked again: the module may have left it meanwhile.
        const ModulesResult r = refresh();
        if (r != ModulesResult::Ok)
            return r;
    }
    return activate_refreshed(slot, mode_index);
}

ModulesResult AdditionalModules::activate_refreshed(int slot, int mode_index)
{
    if (slot < 0 || slot >= MODULE_ROWS)
        return ModulesResult::NotApplicable;
    const ModuleRowInfo& row_info = module_row_info(slot);
    if (row_info.fixed_only)
        return ModulesResult::NotApplicable;
    // Without a fixed ID, the value is whatever the last match put in the slot; a slot left as
    // none gives Vanished.
    const OnewireId value = row_info.fixed_id ? *row_info.fixed_id : match.connected[slot];
    if (!has_id(value))
        return ModulesResult::Vanished;
    ModulesResult r = store(slot, value, mode_index, true);
    if (r != ModulesResult::Ok)
        return r;
    if (row_changed)
        row_changed(slot);

    // Exclusive pairs: one radio module, and either the AUX or the
    // VEV-IVADOR module.
    if (slot == SlotDizerod || slot == SlotDivivor) {
        // The partner row changes too, because it shares the radio ID address.
        if (row_changed)
            row_changed(slot == SlotDizerod ? SlotDivivor : SlotDizerod);
        if (radio_resume)
            radio_resume();
    } else if (slot == SlotAux && (memory.module_options[OPTION_VEV_IVADOR] & OPTION_REGISTERED)) {
        // The partner keeps its mode bits but loses bit 7, so it is no longer registered.
        if (!write_option(OPTION_VEV_IVADOR, memory.module_options[OPTION_VEV_IVADOR] & 0x7F))
            return ModulesResult::SaveError;
        if (row_changed)
            row_changed(SlotVevIvador);
    } else if (slot == SlotVevIvador && (memory.module_options[OPTION_AUX] & OPTION_REGISTERED)) {
        if (!write_option(OPTION_AUX, memory.module_options[OPTION_AUX] & 0x7F))
            return ModulesResult::SaveError;
        if (row_changed)
            row_changed(SlotAux);
    }
    if ((slot == SlotAux || slot == SlotVevIvador) && update_aux_summary)
        update_aux_summary();
    return ModulesResult::Ok;
}

ModulesResult AdditionalModules::remove(int slot, int mode_index)
{
    if (slot < 0 || slot >= MODULE_ROWS || module_row_info(slot).fixed_only)
        return ModulesResult::NotApplicable;
    // Removal writes an all-0xFF ID where the row has an ID address, and an option byte with the
    // given mode and bit 7 clear.
    const ModulesResult r = store(slot, NO_ONEWIRE_ID, mode_index, false);
    if (r != ModulesResult::Ok)
        return r;
    if (row_changed)
        row_changed(slot);
    if ((slot == SlotAux || slot == SlotVevIvador) && update_aux_summary)
        update_aux_summary();
    return ModulesResult::Ok;
}

ModulesResult AdditionalModules::change_mode(int slot, int mode_index)
{
    if (slot < 0 || slot >= MODULE_ROWS || module_row_info(slot).option_index < 0)
        return ModulesResult::NotApplicable;
    // The selector is live only for a registered module, which stays so.
    const bool ok =
        write_option(module_row_info(slot).option_index, module_option(mode_index, true));
    // Sent even after a failed write, before the result is returned.
    modules_changed();
    if (!ok)
        return ModulesResult::SaveError;
    if ((slot == SlotAux || slot == SlotVevIvador) && update_aux_summary)
        update_aux_summary();
    return ModulesResult::Ok;
}

int AdditionalModules::read_aux_summary()
{
    const uint32_t fw = firmware_version_();
    if (read_unit_memory(link_, fw, MODULE_OPTIONS_ADDRESS, 1) != MemoryResult::Ok)
        return 0;
    // The VEV-IVADOR byte is the first option byte. When it is registered with a mode, the AUX
    // byte is not read.
    const uint8_t vev = link_.rx_frame.payload()[MEMORY_DATA_OFFSET];
    if (vev > OPTION_REGISTERED)
        return aux_summary_index(vev, 0);
    if (read_unit_memory(link_, fw, MODULE_OPTIONS_ADDRESS + OPTION_AUX, 1) != MemoryResult::Ok)
        return 0;
    return aux_summary_index(vev, link_.rx_frame.payload()[MEMORY_DATA_OFFSET]);
}

std::string modules_result_text(ModulesResult result)
{
    switch (result) {
    case ModulesResult::ReadError: return ui_text(TXT_EEPROM_READ_ERROR);
    case ModulesResult::NoBusReply: return ui_text(TXT_ONEWIRE_LIST_ERROR);
    case ModulesResult::NoBusDevices: return ui_text(TXT_NO_ONEWIRE_DEVICES);
    case ModulesResult::SaveError: return ui_text(TXT_EEPROM_SAVE_ERROR);
    // The only message not taken from the translated UI texts.
    case ModulesResult::Vanished: return MODULE_GONE_TEXT;
    case ModulesResult::Ok:
    case ModulesResult::NotApplicable: break;
    }
    // Ok, NotApplicable and any value outside the enum give an empty message.
    return "";
}

}  // namespace qv
