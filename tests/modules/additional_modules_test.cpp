// The additional modules: matching the bus list against the rows, the rows'
// sensitivity, the option bytes, the AUX summary, and Activate, Delete and
// the mode change against the simulated unit and its one-wire bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "modules/additional_modules.h"
#include "sim/sim_onewire.h"
#include "support/link_rig.h"

namespace qv {
namespace {

// Builds an ID from a family byte, a subtype byte and a distinguishing last byte, with fixed bytes
// between them.
OnewireId id(uint8_t family, uint8_t subtype, uint8_t tail)
{
    return OnewireId{family, subtype, 0x11, 0x22, 0x33, 0x44, 0x55, tail};
}

TEST(OnewireIdText, HexOrEmpty)
{
    // The text is sixteen uppercase hex digits, two for each byte, in stored order. The erased ID
    // gives an empty string.
    EXPECT_EQ(onewire_id_text(id(0xA7, 0x01, 0x9C)), "A70111223344559C");
    EXPECT_EQ(onewire_id_text(NO_ONEWIRE_ID), "");
    EXPECT_EQ(onewire_id_text(VEV_IVADOR_ID), "A74F5256494C7CCB");
}

TEST(OnewireList, ReplyOfSevenBytesOrMoreGivesItsEntriesUpToTheLimit)
{
    struct Case {
        std::vector<uint8_t> payload;
        bool devices;
        size_t count;
    };
    std::vector<uint8_t> two{2, 0};
    for (int e = 0; e < 2; ++e)
        for (int i = 0; i < 12; ++i)
            two.push_back(static_cast<uint8_t>(i < 8 ? 0xA0 + e : 0));
    // The header claims 30 entries but 21 follow, each filled with its own index. The result is
    // capped at ONEWIRE_LIST_MAX_ENTRIES.
    std::vector<uint8_t> many{30, 0};
    for (int e = 0; e < 21; ++e)
        for (int i = 0; i < 12; ++i)
            many.push_back(static_cast<uint8_t>(e));
    // A payload under 7 bytes, or one with a count of zero, gives no list. The seven-byte case
    // shows that a single entry is accepted from a short payload.
    const Case cases[] = {
        {{}, false, 0},
        {{0, 0}, false, 0},
        {{1, 0, 1, 2, 3, 4}, false, 0},  // 6 bytes: fewer than 7
        {{1, 0, 0xA7, 1, 2, 3, 4}, true, 1},
        {two, true, 2},
        {many, true, ONEWIRE_LIST_MAX_ENTRIES},
    };
    for (const Case& c : cases) {
        auto list = parse_onewire_list(c.payload.data(), c.payload.size());
        ASSERT_EQ(list.has_value(), c.devices) << c.payload.size();
        if (list) {
            EXPECT_EQ(list->size(), c.count) << c.payload.size();
        }
    }
    auto list = parse_onewire_list(two.data(), two.size());
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0][0], 0xA0);
    EXPECT_EQ((*list)[1][7], 0xA1);
}

TEST(ModuleMatching, TwoKq001WithNothingStored)
{
    ModuleMemory memory;
    const OnewireId first = id(0xA7, 0x01, 1), second = id(0xA7, 0x01, 2);
    ModuleMatch m = match_modules(memory, {first, second});
    // With nothing stored, matching devices fill the slots of their kind in list order.
    EXPECT_EQ(m.connected[SlotKQ001_1], first);
    EXPECT_EQ(m.connected[SlotKQ001_2], second);
    EXPECT_TRUE(m.unlisted.empty());
}

TEST(ModuleMatching, StoredRadioIdOfDivivorFamily)
{
    ModuleMemory memory;
    const OnewireId stored = id(0xA0, 0x05, 1);
    const OnewireId other_a0 = id(0xA0, 0x05, 2), dizerod = id(0xA1, 0x00, 3);
    // The stored radio ID has family 0xA0. It goes to the divivOR row even though it comes last in
    // the list, and the other 0xA0 device falls into unlisted instead of any row.
    memory.radio_onewire_id = stored;
    // The stored one is taken first, wherever it stands in the list.
    ModuleMatch m = match_modules(memory, {other_a0, dizerod, stored});
    EXPECT_EQ(m.connected[SlotDivivor], stored);
    EXPECT_EQ(m.connected[SlotDizerod], dizerod);
    ASSERT_EQ(m.unlisted.size(), 1u);
    EXPECT_EQ(m.unlisted[0], other_a0);
    // Without another 0xA1 device the dizerOD row stays empty.
    m = match_modules(memory, {stored, other_a0});
    EXPECT_EQ(m.connected[SlotDizerod], NO_ONEWIRE_ID);
}

TEST(ModuleMatching, StoredAndFixedIdsAndUnlisted)
{
    ModuleMemory memory;
    const OnewireId kq2 = id(0xA7, 0x02, 7), thermo = id(0x28, 0x00, 9), stranger = id(0x42, 0, 0);
    // cutoff_ids[3] is the fourth cut-off slot, KQ002 module 2. The stored ID is matched there,
    // and KQ002 module 1 stays empty even though it is the only KQ002 on the bus.
    memory.cutoff_ids[3] = kq2;  // KQ002 module 2
    memory.thermometer_ids[0] = thermo;
    ModuleMatch m =
        match_modules(memory, {stranger, kq2, AUX_MODULE_ID, thermo, CABLE_LOOM_ID, NO_ONEWIRE_ID});
    EXPECT_EQ(m.connected[SlotKQ002_2], kq2);
    EXPECT_EQ(m.connected[SlotKQ002_1], NO_ONEWIRE_ID);
    EXPECT_EQ(m.connected[SlotThermometer1], thermo);
    EXPECT_EQ(m.connected[SlotAux], AUX_MODULE_ID);
    EXPECT_EQ(m.connected[SlotCableLoom], CABLE_LOOM_ID);
    EXPECT_EQ(m.connected[SlotVevIvador], NO_ONEWIRE_ID);
    // The erased entry is not listed.
    ASSERT_EQ(m.unlisted.size(), 1u);
    EXPECT_EQ(m.unlisted[0], stranger);
}

TEST(ModuleRows, StatusAndSensitivity)
{
    const OnewireId kq = id(0xA7, 0x01, 1);
    struct Case {
        const char* what;
        int slot;
        OnewireId stored;
        uint8_t option;
        OnewireId connected;
        bool present;
        ModuleStatus status;
        bool activate, remove, test;
    };
    // Each row reads: stored ID, option byte, connected ID, then expected present, status and
    // enabled actions. Present needs a stored ID of the row's own kind (fixed rows go by bit 7,
    // and the cable loom is always present). Active needs present, bit 7 and a connected ID equal
    // to the registered one. Test is enabled only when Active.
    const Case cases[] = {
        {"nothing", SlotKQ001_1, NO_ONEWIRE_ID, 0x01, NO_ONEWIRE_ID, false, ModuleStatus::Absent,
         false, false, false},
        {"connected only", SlotKQ001_1, NO_ONEWIRE_ID, 0x01, kq, false, ModuleStatus::Absent, true,
         false, false},
        {"registered", SlotKQ001_1, kq, 0x81, kq, true, ModuleStatus::Active, false, true, true},
        {"bit 7 clear", SlotKQ001_1, kq, 0x01, kq, true, ModuleStatus::Mismatch, true, true, false},
        {"other module", SlotKQ001_1, kq, 0x81, id(0xA7, 0x01, 2), true, ModuleStatus::Mismatch,
         true, true, false},
        {"gone", SlotKQ001_1, kq, 0x81, NO_ONEWIRE_ID, true, ModuleStatus::Mismatch, false, true,
         false},
        {"wrong subtype stored", SlotKQ001_1, id(0xA7, 0x02, 1), 0x81, kq, false,
         ModuleStatus::Absent, true, false, false},
        {"cable loom", SlotCableLoom, NO_ONEWIRE_ID, 0, CABLE_LOOM_ID, true, ModuleStatus::Active,
         false, false, true},
        {"cable loom gone", SlotCableLoom, NO_ONEWIRE_ID, 0, NO_ONEWIRE_ID, true,
         ModuleStatus::Mismatch, false, false, false},
        {"aux registered", SlotAux, NO_ONEWIRE_ID, 0x83, AUX_MODULE_ID, true, ModuleStatus::Active,
         false, true, true},
        {"aux not", SlotAux, NO_ONEWIRE_ID, 0x03, AUX_MODULE_ID, false, ModuleStatus::Absent, true,
         false, false},
        {"vev registered", SlotVevIvador, NO_ONEWIRE_ID, 0x81, VEV_IVADOR_ID, true,
         ModuleStatus::Active, false, true, true},
        {"vev not", SlotVevIvador, NO_ONEWIRE_ID, 0x01, VEV_IVADOR_ID, false, ModuleStatus::Absent,
         true, false, false},
    };
    for (const Case& c : cases) {
        ModuleMemory memory;
        const ModuleRowInfo& row_info = module_row_info(c.slot);
        // Only the four cut-off slots take a stored ID in this table. The slot minus SlotKQ001_1
        // gives the cut-off index 0 to 3.
        if (c.slot >= SlotKQ001_1 && c.slot <= SlotKQ002_2)
            memory.cutoff_ids[c.slot - SlotKQ001_1] = c.stored;
        // Rows without an option byte, such as the cable loom, have a negative option_index.
        if (row_info.option_index >= 0)
            memory.module_options[row_info.option_index] = c.option;
        const ModuleRowView v = module_row_view(c.slot, memory, c.connected);
        EXPECT_EQ(v.present, c.present) << c.what;
        EXPECT_EQ(v.status, c.status) << c.what;
        EXPECT_EQ(v.activate, c.activate) << c.what;
        EXPECT_EQ(v.remove, c.remove) << c.what;
        EXPECT_EQ(v.test, c.test) << c.what;
        // Registered shows the row's fixed ID or else the stored ID, and only when present.
        EXPECT_EQ(v.registered,
                  c.present ? (row_info.fixed_id ? *row_info.fixed_id : c.stored) : NO_ONEWIRE_ID)
            << c.what;
    }
}

TEST(ModuleRows, ModeFromOptionByte)
{
    const struct {
        uint8_t option;
        int index;
    } cases[] = {{0x00, 0}, {0x80, 0}, {0x81, 0}, {0x83, 2}, {0x06, 5}, {0x87, 0}, {0xFF, 0}};
    for (auto c : cases) {
        ModuleMemory memory;
        memory.module_options[3] = c.option;  // KQ002 module 1: six modes
        EXPECT_EQ(module_row_view(SlotKQ002_1, memory, NO_ONEWIRE_ID).mode_index, c.index)
            << int(c.option);
    }
    // module_option does the reverse: index plus one, with bit 7 when registered. Index 2
    // registered gives 0x83, and index 0 unregistered gives 0x01.
    EXPECT_EQ(module_option(2, true), 0x83);
    EXPECT_EQ(module_option(0, false), 0x01);
}

TEST(AuxSummary, OptionBytesOfVevIvadorAndAuxChooseTheSummaryText)
{
    const struct {
        uint8_t vev, aux;
        int index;
    } cases[] = {{0x81, 0x00, 16}, {0x82, 0x85, 17}, {0x80, 0x85, 5}, {0x02, 0x8F, 15},
                 {0x02, 0x80, 0},  {0x00, 0x05, 0},  {0xFF, 0x85, 0}, {0x01, 0x92, 0}};
    for (auto c : cases)
        EXPECT_EQ(aux_summary_index(c.vev, c.aux), c.index) << int(c.vev) << " " << int(c.aux);
}

// The exchanges against the simulated unit.
struct ModulesRig {
    // The bus attaches to the rig's unit and the modules use its link and clock, so the
    // declaration order has to stay as it is.
    test::SimLinkRig rig;
    SimOnewireBus bus{rig.unit()};
    AdditionalModules modules{rig.link, rig.clock,
                              [this] { return rig.unit().firmware_version(); }};
    int aux_summaries = 0;
    int resumes = 0;

    ModulesRig()
    {
        // A unit with nothing registered: IDs erased, option bytes zero.
        for (int i = 0; i < 8; ++i)
            rig.unit().memory[MODULE_OPTIONS_ADDRESS + i] = 0;
        // Both hooks only count calls, so tests can check when the AUX summary update and the
        // radio resume are triggered.
        modules.update_aux_summary = [this] { ++aux_summaries; };
        modules.radio_resume = [this] { ++resumes; };
    }
    uint8_t at(uint16_t address) { return rig.unit().memory[address]; }
    OnewireId id_at(uint16_t address)
    {
        OnewireId out;
        for (size_t i = 0; i < 8; ++i)
            out[i] = at(static_cast<uint16_t>(address + i));
        return out;
    }
};

TEST(AdditionalModulesSim, RefreshReadsMemoryAndBus)
{
    ModulesRig t;
    const OnewireId kq = id(0xA7, 0x01, 1), radio = id(0xA1, 0x00, 4);
    // The KQ001 ID is stored in the first cut-off slot at 0x38B. Option byte 0x82 at 0x3AC is
    // module_options[1]: registered, mode index 1.
    t.bus.store_id(0x38B, kq);
    t.bus.store_id(RADIO_ID_ADDRESS, radio);
    t.rig.unit().memory[0x3AC] = 0x82;
    t.bus.devices = {radio, kq, id(0x55, 0, 0)};
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    EXPECT_EQ(t.modules.memory.radio_onewire_id, radio);
    EXPECT_EQ(t.modules.memory.cutoff_ids[0], kq);
    EXPECT_EQ(t.modules.memory.module_options[1], 0x82);
    EXPECT_EQ(t.modules.row(SlotDizerod).status, ModuleStatus::Active);
    EXPECT_EQ(t.modules.row(SlotKQ001_1).status, ModuleStatus::Active);
    EXPECT_EQ(t.modules.row(SlotKQ001_1).mode_index, 1);
    // The device of family 0x55 matches no row and is the one unlisted.
    ASSERT_EQ(t.modules.match.unlisted.size(), 1u);
}

TEST(AdditionalModulesSim, RefreshReportsSilentBusEmptyBusAndUnreadableMemory)
{
    {
        ModulesRig t;
        t.bus.list_silent = true;
        EXPECT_EQ(t.modules.refresh(), ModulesResult::NoBusReply);
        // A silent bus is asked again once per cycle, ONEWIRE_LIST_CYCLES times in total, before
        // refresh gives up with NoBusReply.
        EXPECT_EQ(t.bus.list_requests, static_cast<unsigned>(ONEWIRE_LIST_CYCLES));
    }
    {
        // The simulated bus replies with a header and no entries, which refresh reports as
        // NoBusDevices rather than as no reply.
        ModulesRig t;  // nothing on the bus: the header only
        EXPECT_EQ(t.modules.refresh(), ModulesResult::NoBusDevices);
    }
    {
        ModulesRig t;
        t.bus.devices = {AUX_MODULE_ID};
        t.rig.unit().silent = true;
        EXPECT_EQ(t.modules.refresh(), ModulesResult::ReadError);
    }
}

TEST(AdditionalModulesSim, ActivateKq002WithThirdMode)
{
    ModulesRig t;
    const OnewireId kq2 = id(0xA7, 0x02, 3);
    t.bus.devices = {kq2};
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    ASSERT_TRUE(t.modules.row(SlotKQ002_1).activate);
    ASSERT_EQ(t.modules.activate(SlotKQ002_1, 2), ModulesResult::Ok);
    EXPECT_EQ(t.at(0x3AE), 0x83);
    EXPECT_EQ(t.id_at(0x39B), kq2);
    EXPECT_EQ(t.bus.modules_changed, 1u);
    // A KQ002 row is neither AUX nor VEV-IVADOR, so activating it does not update the AUX summary.
    EXPECT_EQ(t.aux_summaries, 0);
    const ModuleRowView v = t.modules.row(SlotKQ002_1);
    EXPECT_EQ(v.status, ModuleStatus::Active);
    EXPECT_FALSE(v.activate);
    EXPECT_TRUE(v.remove);
    EXPECT_TRUE(v.test);

    // Delete: erased ID, the mode without bit 7.
    ASSERT_EQ(t.modules.remove(SlotKQ002_1, 2), ModulesResult::Ok);
    EXPECT_EQ(t.id_at(0x39B), NO_ONEWIRE_ID);
    EXPECT_EQ(t.at(0x3AE), 0x03);
    EXPECT_EQ(t.bus.modules_changed, 2u);
    EXPECT_EQ(t.modules.row(SlotKQ002_1).status, ModuleStatus::Absent);
    EXPECT_TRUE(t.modules.row(SlotKQ002_1).activate);
}

TEST(AdditionalModulesSim, ActivateVevIvadorRegistersAndResetsAux)
{
    ModulesRig t;
    t.bus.devices = {VEV_IVADOR_ID, AUX_MODULE_ID};
    t.rig.unit().memory[0x3B0] = 0x84;  // AUX registered, mode 4
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    EXPECT_EQ(t.modules.row(SlotAux).status, ModuleStatus::Active);
    // VEV-IVADOR and AUX exclude each other. Activating VEV-IVADOR with index 1 writes 0x82 and
    // clears bit 7 of AUX, turning 0x84 into 0x04. The summary read back is 15 + 2 = 17.
    ASSERT_EQ(t.modules.activate(SlotVevIvador, 1), ModulesResult::Ok);
    EXPECT_EQ(t.at(0x3AB), 0x82);  // bit 7 set: the module counts as registered
    EXPECT_EQ(t.at(0x3B0), 0x04);  // the AUX module is no longer
    EXPECT_EQ(t.modules.row(SlotVevIvador).status, ModuleStatus::Active);
    EXPECT_TRUE(t.modules.row(SlotVevIvador).test);
    EXPECT_EQ(t.modules.row(SlotAux).status, ModuleStatus::Absent);
    EXPECT_EQ(t.aux_summaries, 1);
    EXPECT_EQ(t.modules.read_aux_summary(), 17);

    // And the other way round.
    ASSERT_EQ(t.modules.activate(SlotAux, 9), ModulesResult::Ok);
    EXPECT_EQ(t.at(0x3B0), 0x8A);
    EXPECT_EQ(t.at(0x3AB), 0x02);
    EXPECT_EQ(t.modules.read_aux_summary(), 10);
}

TEST(AdditionalModulesSim, OptionByteGivesVevIvadorSummary)
{
    ModulesRig t;
    t.rig.unit().memory[0x3AB] = 0x82;
    // The summary is read from the unit's option bytes, not from a refresh. A silent unit yields
    // 0.
    const int index = t.modules.read_aux_summary();
    EXPECT_EQ(index, 17);
    const int saved_language = lang_index();
    set_language(0);
    EXPECT_STREQ(ui_text(TXT_AUX_MODE_17), "17 - AUTO-START Fortin Datalink + Central door lock");
    set_language(saved_language);
    t.rig.unit().memory[0x3AB] = 0x02;
    t.rig.unit().memory[0x3B0] = 0x8F;
    EXPECT_EQ(t.modules.read_aux_summary(), 15);
    t.rig.unit().silent = true;
    EXPECT_EQ(t.modules.read_aux_summary(), 0);
}

TEST(AdditionalModulesSim, RadioPairIsExclusive)
{
    ModulesRig t;
    const OnewireId dizerod = id(0xA1, 0, 1), divivor = id(0xA0, 0, 2);
    t.bus.devices = {divivor, dizerod};
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    // Both radio rows share RADIO_ID_ADDRESS, so activating dizerOD overwrites the divivOR ID and
    // the divivOR row drops to Absent. Each activation calls radio_resume once.
    ASSERT_EQ(t.modules.activate(SlotDivivor, 0), ModulesResult::Ok);
    EXPECT_EQ(t.id_at(RADIO_ID_ADDRESS), divivor);
    EXPECT_EQ(t.modules.row(SlotDivivor).status, ModuleStatus::Active);
    EXPECT_EQ(t.modules.row(SlotDizerod).status, ModuleStatus::Absent);
    ASSERT_EQ(t.modules.activate(SlotDizerod, 0), ModulesResult::Ok);
    EXPECT_EQ(t.id_at(RADIO_ID_ADDRESS), dizerod);
    EXPECT_EQ(t.modules.memory.radio_onewire_id, dizerod);
    EXPECT_EQ(t.modules.row(SlotDivivor).status, ModuleStatus::Absent);
    EXPECT_EQ(t.resumes, 2);
}

TEST(AdditionalModulesSim, ModuleLeftTheBusBeforeActivation)
{
    ModulesRig t;
    t.bus.devices = {id(0xA7, 0x01, 1), AUX_MODULE_ID};
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    t.bus.devices = {AUX_MODULE_ID};
    // The bus is read again before anything is written, so a module that has gone leaves memory
    // and the unit untouched.
    EXPECT_EQ(t.modules.activate(SlotKQ001_1, 0), ModulesResult::Vanished);
    EXPECT_EQ(t.id_at(0x38B), NO_ONEWIRE_ID);
    EXPECT_EQ(t.at(0x3AC), 0x00);
    EXPECT_EQ(t.bus.modules_changed, 0u);
}

TEST(AdditionalModulesSim, FailedWriteStopsActivation)
{
    ModulesRig t;
    const OnewireId kq = id(0xA7, 0x01, 1);
    t.bus.devices = {kq};
    ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
    t.bus.fail_write_at = 0x38B;
    EXPECT_EQ(t.modules.activate(SlotKQ001_1, 1), ModulesResult::SaveError);
    EXPECT_GT(t.bus.failed_writes, 0u);
    EXPECT_EQ(t.id_at(0x38B), NO_ONEWIRE_ID);
    EXPECT_EQ(t.at(0x3AC), 0x00);  // the option byte is not written
    EXPECT_EQ(t.bus.modules_changed, 0u);
}

TEST(AdditionalModulesSim, ModeChangeWritesTheOptionByteAndTellsTheUnitEvenWhenItFails)
{
    ModulesRig t;
    t.rig.unit().memory[0x3B0] = 0x81;
    // AUX index 14 is written as 0x80 | 15 = 0x8F because AUX was registered. The change is
    // reported to the unit and the summary hook runs once.
    ASSERT_EQ(t.modules.change_mode(SlotAux, 14), ModulesResult::Ok);
    EXPECT_EQ(t.at(0x3B0), 0x8F);
    EXPECT_EQ(t.bus.modules_changed, 1u);
    EXPECT_EQ(t.aux_summaries, 1);
    // A failed write still tells the unit.
    t.bus.fail_write_at = 0x3AD;
    EXPECT_EQ(t.modules.change_mode(SlotKQ001_2, 1), ModulesResult::SaveError);
    EXPECT_EQ(t.at(0x3AD), 0x00);
    EXPECT_EQ(t.bus.modules_changed, 2u);
}

// A write that fails ends the action before the AUX summary is brought up
// to date; the unit is still told of a mode change.
TEST(AdditionalModulesSim, FailedWriteSkipsTheAuxSummary)
{
    enum class Action { Activate, Remove, ChangeMode };
    struct Case {
        const char* name;
        Action action;
        int slot;
        uint8_t vev_option, aux_option;  // before
        uint16_t failing;                // the address whose write fails
        unsigned modules_changed;
    };
    // The cases fail the action's own byte or the byte of the module it excludes. When the failing
    // write is the other module's byte, the unit has already been told once. A mode change always
    // tells the unit.
    const Case cases[] = {
        {"activate AUX", Action::Activate, SlotAux, 0x00, 0x00, 0x3B0, 0},
        {"activate AUX, VEV-IVADOR byte", Action::Activate, SlotAux, 0x81, 0x00, 0x3AB, 1},
        {"activate VEV-IVADOR", Action::Activate, SlotVevIvador, 0x00, 0x00, 0x3AB, 0},
        {"activate VEV-IVADOR, AUX byte", Action::Activate, SlotVevIvador, 0x00, 0x85, 0x3B0, 1},
        {"delete AUX", Action::Remove, SlotAux, 0x00, 0x85, 0x3B0, 0},
        {"delete VEV-IVADOR", Action::Remove, SlotVevIvador, 0x81, 0x00, 0x3AB, 0},
        {"mode of AUX", Action::ChangeMode, SlotAux, 0x00, 0x85, 0x3B0, 1},
        {"mode of VEV-IVADOR", Action::ChangeMode, SlotVevIvador, 0x81, 0x00, 0x3AB, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModulesRig t;
        t.bus.devices = {AUX_MODULE_ID, VEV_IVADOR_ID};
        t.rig.unit().memory[0x3AB] = c.vev_option;
        t.rig.unit().memory[0x3B0] = c.aux_option;
        ASSERT_EQ(t.modules.refresh(), ModulesResult::Ok);
        t.bus.fail_write_at = c.failing;
        ModulesResult r = ModulesResult::Ok;
        switch (c.action) {
        case Action::Activate: r = t.modules.activate(c.slot, 1); break;
        case Action::Remove: r = t.modules.remove(c.slot, 1); break;
        case Action::ChangeMode: r = t.modules.change_mode(c.slot, 1); break;
        }
        EXPECT_EQ(r, ModulesResult::SaveError);
        EXPECT_GT(t.bus.failed_writes, 0u);
        EXPECT_EQ(t.aux_summaries, 0);
        EXPECT_EQ(t.bus.modules_changed, c.modules_changed);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(SimSeedModules, TheSimulatedBusFillsTheRows)
{
    test::SimLinkRig rig;
    SimOnewireBus bus{rig.unit()};
    // The option bytes are zeroed after seeding, so the rows see only the 0x81 set next, which
    // registers KQ001 module 1 in mode index 0.
    sim_seed_modules(bus);
    for (int i = 0; i < 8; ++i)
        rig.unit().memory[MODULE_OPTIONS_ADDRESS + i] = 0;
    rig.unit().memory[0x3AC] = 0x81;
    AdditionalModules modules{rig.link, rig.clock,
                              [&rig] { return rig.unit().firmware_version(); }};
    ASSERT_EQ(modules.refresh(), ModulesResult::Ok);
    EXPECT_EQ(modules.row(SlotDizerod).status, ModuleStatus::Active);
    EXPECT_EQ(modules.row(SlotKQ001_1).status, ModuleStatus::Active);
    EXPECT_TRUE(modules.row(SlotKQ002_1).activate);
    EXPECT_TRUE(modules.row(SlotAux).activate);
    EXPECT_TRUE(modules.row(SlotVevIvador).activate);
    EXPECT_EQ(modules.row(SlotCableLoom).status, ModuleStatus::Active);
    ASSERT_EQ(modules.match.unlisted.size(), 1u);
    // The single unlisted device is the one of family 0x28.
    EXPECT_EQ(modules.match.unlisted[0][0], 0x28);
}

}  // namespace
}  // namespace qv
