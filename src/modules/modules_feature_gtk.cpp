/*
 * Joins the additional modules window to the program by keeping the VEV-IVADOR window, the module
 * test windows, the modules window and a ModulesFeature in the registry, and by trading interfaces
 * with the radio feature. The modules window asks to open or close a row's window by slot, and the
 * lambdas set here route that slot to the VEV-IVADOR window, to the radio feature's module or
 * monitor window, or through test_window_of to a test window. Two polls drive the VEV-IVADOR and
 * test windows, each gated by while_running on the session and on its window being open.
 */
#include "modules/modules_feature_gtk.h"

#include "modules/additional_modules_window_gtk.h"
#include "modules/test_windows_gtk.h"
#include "modules/vev_ivador_window_gtk.h"
#include "radio/radio_requests.h"

namespace qv {

namespace {

// The test window of a row: kind and index, or kind -1 for none.
std::pair<int, int> test_window_of(int slot)
{
    // Maps module rows to test windows. For example, SlotKQ002_2 gives {TestKQ002, 1}, which
    // test_slot turns into 2 * 2 + 1 = 5. Any row without a test window gives kind -1, and the
    // callers check for that with kind >= 0.
    switch (slot) {
    case SlotAux: return {TestAuxLoom, 0};
    case SlotCableLoom: return {TestAuxLoom, 1};
    case SlotKQ001_1: return {TestKQ001, 0};
    case SlotKQ001_2: return {TestKQ001, 1};
    case SlotKQ002_1: return {TestKQ002, 0};
    case SlotKQ002_2: return {TestKQ002, 1};
    default: return {-1, 0};
    }
}

}  // namespace

AuxSummary ModulesFeature::read_aux_summary()
{
    // Reads through the modules window's module logic each time it is called, so the summary
    // reflects what the unit reports now.
    return AuxSummary{modules_.modules.read_aux_summary()};
}

void ModulesFeature::radio_window_building()
{
    // The VEV-IVADOR window is shut before the radio module window is built, so the two are not
    // open together.
    vev_ivador_.close_vev_ivador_window();
}

void register_additional_modules(Services& s, FeatureRegistry& r)
{
    // The modules window closes the windows its rows opened when it goes:
    // kept after them, it goes first.
    VevIvadorWindow& vev_ivador = r.keep(std::make_unique<VevIvadorWindow>(s.link));
    // The heading font is fetched through s each time a test window is opened, so s must outlive
    // the test windows.
    TestWindows& tests = r.keep(std::make_unique<TestWindows>(
        s.link, s.clock, s.dialogs, [&s] { return s.fonts.sans10_bold; }));
    // The firmware version is read from facts at each call, not copied at registration.
    UnitFacts& facts = s.facts;
    AdditionalModulesWindow& w = r.keep(std::make_unique<AdditionalModulesWindow>(
        s.link, s.clock, s.dialogs, s.busy, [&facts] { return facts.firmware_version; }));
    ModulesFeature& feature = r.keep(std::make_unique<ModulesFeature>(w, vev_ivador));
    r.interfaces.provide<AuxSummarySource>("modules", feature);
    r.interfaces.provide<RadioWindowNeighbour>("modules", feature);
    // These Required handles are captured by value in the lambdas below, so each lambda keeps its
    // own handle.
    const Required<RadioWindowControl> radio = r.interfaces.require<RadioWindowControl>("modules");
    const Required<RadioRequests> radio_requests = r.interfaces.require<RadioRequests>("modules");
    const Required<AuxSummaryRow> aux_summary = r.interfaces.require<AuxSummaryRow>("modules");

    // The VEV-IVADOR window counts as blocked while either the radio module window or the monitor
    // window is open.
    vev_ivador.blocked = [radio] {
        return radio->module_window_open() || radio->monitor_window_open();
    };
    w.modules.radio_id_changed = [radio](const OnewireId& id) { radio->set_radio_onewire_id(id); };
    w.modules.radio_resume = [radio_requests] { radio_requests->radio_resume(); };
    w.modules.update_aux_summary = [aux_summary] { aux_summary->refresh_aux_summary(); };
    // Rows that match no branch and have no test window are ignored.
    w.open_module_window = [radio, &vev_ivador, &tests, &w](int slot) {
        if (slot == SlotVevIvador) {
            vev_ivador.open_vev_ivador_window();
        } else if (slot == SlotDizerod) {
            radio->open_module_window();
        } else if (slot == SlotDivivor) {
            radio->open_monitor_window();
        } else if (auto [kind, index] = test_window_of(slot); kind >= 0) {
            // The fixed ID for the AUX and cable loom modules, the
            // connected one for the cut-off modules.
            const ModuleRowInfo& row_info = module_row_info(slot);
            // A row with a fixed ID uses that ID in the title. Any other row uses the ID the
            // modules window has matched as connected in that slot.
            const OnewireId id =
                row_info.fixed_id ? *row_info.fixed_id : w.modules.match.connected[slot];
            tests.open_test_window(kind, index, onewire_id_text(id));
        }
    };
    w.close_module_window = [radio, &vev_ivador, &tests](int slot) {
        if (slot == SlotVevIvador) {
            vev_ivador.close_vev_ivador_window();
        } else if (slot == SlotDizerod) {
            radio->close_module_window();
        } else if (slot == SlotDivivor) {
            radio->close_monitor_window();
        } else if (auto [kind, index] = test_window_of(slot); kind >= 0) {
            // Test windows are closed by their test slot number, not by the modules window's row
            // slot.
            tests.close_test_window(test_slot(kind, index));
        }
    };
    w.close_test_windows = [&tests] { tests.close_all(); };

    // The only tool panel button added here opens the modules window.
    r.add_tool_button(
        {.rank = 70, .text = TXT_ADDITIONAL_MODULES, .action = [&w] { w.open_modules_window(); }});
    // Each tool window entry gives a closer for one window group: the modules window, all test
    // windows, and the VEV-IVADOR window.
    r.add_tool_window({30, "additional modules", [&w] { w.close(); }});
    r.add_tool_window({40, "module tests", [&tests] { tests.close_all(); }});
    r.add_tool_window({70, "VEV-IVADOR", [&vev_ivador] { vev_ivador.close_vev_ivador_window(); }});
    r.add_poll({60, "vev_ivador_poll",
                while_running(s.session, [&vev_ivador] { return vev_ivador.is_open(); }),
                [&vev_ivador] { vev_ivador.vev_ivador_window_poll(); }});
    // The test poll runs only while some test window is open, so ModuleTests::poll never runs with
    // no windows.
    r.add_poll({70, "module_tests_poll",
                while_running(s.session, [&tests] { return tests.any_open(); }),
                [&tests] { tests.test_windows_poll(); }});
}

}  // namespace qv
