/*
 * Drives the settings pages: builds them for a unit or for a firmware chosen without one, saves
 * them with hooks around the write, and asks before unsaved edits are replaced.
 * register_settings_pages keeps the pages and the feature in the registry, offers the feature
 * under three interfaces, stores what it requires, and wires the tools panel buttons, the Tools
 * menu items and the unit lifecycle callbacks, all at rank 10. A save sets saving_ and save_ended_
 * so that its hooks hear its end exactly once, whether the write finishes or a firmware change
 * takes over during it.
 */
#include "config/config_feature_gtk.h"

#include "config/prepared_firmware.h"
#include "firmware/firmware_catalogue.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

// Fills a catalogue from the file names in `folder`; when the folder cannot be listed the
// catalogue stays empty and the choices are those of an empty catalogue.
std::vector<uint32_t> catalogue_versions(const std::string& folder)
{
    FirmwareCatalogue catalogue;
    if (const auto names = list_firmware_folder(folder))
        for (const std::string& name : *names)
            catalogue.add_name(name);
    return prepared_version_choices(catalogue);
}

// "4.30 A"; the version alone for firmware without a variant.
std::string prepared_firmware_text(const UnitFacts& facts)
{
    // The version text comes first; the variant follows after a space only when firmware_variant
    // is set.
    std::string text = firmware_version_text(facts.firmware_version);
    if (facts.firmware_variant)
        text += std::string(" ") + facts.firmware_variant;
    return text;
}

}  // namespace

void ConfigFeature::prepare_configuration(const std::string& firmware_folder)
{
    // Prepared pages stand in only while no unit is identified; the Tools item is insensitive then
    // too.
    if (s_.session.unit_identified())
        return;
    const std::optional<PreparedChoice> choice =
        run_prepare_dialog(catalogue_versions(firmware_folder), GTK_WINDOW(s_.main_window),
                           s_.dialogs, s_.events, s_.clock);
    // Without a choice nothing changes, and pages prepared before stay.
    if (choice)
        prepare(*choice);
}

void ConfigFeature::prepare(const PreparedChoice& choice)
{
    if (s_.session.unit_identified())
        return;
    // The facts are set first because build takes them; the load and the title note follow once
    // the pages exist.
    prepared_ = prepared_unit_facts(choice.firmware_version, choice.variant);
    pages_.build(s_.shell.content_box(), prepared_, true);
    r_.pages_prepared();
    s_.shell.set_content_height(CONTENT_HEIGHT_WITH_PAGES);
    pages_.load_configuration(LoadPrepared);
    s_.shell.set_title_note(
        format_text(TXT_PREPARED_TITLE_NOTE, {prepared_firmware_text(prepared_)}));
    // Updated last, after the pages exist, since the file items' sensitivity asks whether pages
    // without a unit are shown.
    s_.shell.update_menu();
}

void ConfigFeature::unit_accepted()
{
    // The prepared edits are not written anywhere: the unit's own
    // configuration is loaded once every feature has built.
    s_.shell.set_title_note("");
    // Built without the prepared flag; the configuration itself is loaded by the unit-ready
    // callback.
    pages_.build(s_.shell.content_box(), s_.facts);
}

void ConfigFeature::tear_down()
{
    // Pages prepared without a unit survive a disconnect; only a unit's pages are destroyed.
    if (!pages_.without_unit())
        pages_.destroy();
}

WriteResult ConfigFeature::save()
{
    // Hooks prepare in registration order; end_save later walks them backwards.
    for (ConfigSaveHook* hook : save_hooks)
        hook->before_save(pages_);
    saving_ = true;
    // Reset before the write because hand_over_to_firmware_change may end the save from inside
    // write_configuration.
    save_ended_ = false;
    const WriteResult result = pages_.write_configuration();
    // When a firmware change has already ended the save, the hooks are not told again; save still
    // returns the write's own result.
    if (!save_ended_)
        end_save(result);
    saving_ = false;
    return result;
}

void ConfigFeature::end_save(WriteResult result)
{
    save_ended_ = true;
    const std::vector<ConfigSaveHook*>& hooks = save_hooks.all();
    // Reverse order makes the hooks nest: the first to hear before_save is the last to hear
    // after_save.
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook)
        (*hook)->after_save(result);
}

bool ConfigFeature::hand_over_to_firmware_change(int64_t can_level)
{
    // The save has gone through before the flash starts: its hooks hear
    // its end first.
    if (saving_ && !save_ended_)
        end_save(WriteResult::ChangeFirmware);
    return firmware->change_firmware_for_level(can_level);
}

bool ConfigFeature::edits_may_go()
{
    // No question without a built notebook, for prepared pages, or when the save mark shows
    // nothing unsaved.
    if (!pages_.settings_notebook || pages_.without_unit() || !s_.save_mark.marked())
        return true;
    constexpr int BUTTON_WIDTH = 160;
    constexpr DialogButton buttons[] = {
        {TXT_SAVE, BUTTON_WIDTH}, {TXT_DISCARD, BUTTON_WIDTH}, {TXT_CANCEL, BUTTON_WIDTH}};
    // Index 0 is Save and 1 is Discard, in the order of the buttons array.
    switch (s_.dialogs.run_button_dialog(ui_text(TXT_SAVE_CHANGES_QUESTION), buttons, true)) {
    case 0:
        // A Declined or ChangeFirmware result still lets the caller go on; any other result keeps
        // the edits.
        switch (save()) {
        case WriteResult::Saved:
        case WriteResult::Declined:
        case WriteResult::ChangeFirmware: return true;
        default: return false;  // the write's message says why; the edits stay
        }
    case 1: return true;
    default: return false;  // Cancel, or the question closed from elsewhere
    }
}

void ConfigFeature::refresh_aux_summary()
{
    // The label exists only while the pages are built, so a refresh before then does nothing.
    if (!pages_.aux_summary_label)
        return;
    gtk_label_set_text(GTK_LABEL(pages_.aux_summary_label),
                       ui_text(aux_summary_text(aux_summary->read_aux_summary())));
}

void register_settings_pages(Services& s, FeatureRegistry& r)
{
    // The registry keeps the pages and the feature; the lambdas below hold references to them.
    SettingsPages& pages = r.keep(
        std::make_unique<SettingsPages>(s.link, s.dialogs, s.settings, s.widget_kit, s.save_mark));
    pages.busy_on = [&s] { s.busy.busy_on(); };
    pages.busy_off = [&s] { s.busy.busy_off(); };
    ConfigFeature& feature = r.keep(std::make_unique<ConfigFeature>(s, r, pages));
    r.interfaces.provide<ConfigPages>("config", feature);
    r.interfaces.provide<AuxSummaryRow>("config", feature);
    r.interfaces.provide<CanLevelSource>("config", feature);
    feature.firmware = r.interfaces.require<FirmwareChanges>("config");
    feature.aux_summary = r.interfaces.require<AuxSummarySource>("config");
    feature.save_hooks = r.interfaces.require_all<ConfigSaveHook>("config");
    feature.loaded_hooks = r.interfaces.require_all<ConfigLoadedHook>("config");

    // The pages' request for other firmware goes through the feature so that a running save ends
    // first.
    pages.on_change_firmware = [&feature](int64_t level) {
        return feature.hand_over_to_firmware_change(level);
    };
    pages.update_aux_summary = [&feature] { feature.refresh_aux_summary(); };

    // Only the defaults have something to work on below pages prepared
    // without a unit.
    r.add_tool_button({.rank = 20,
                       .text = TXT_DEFAULT_SETTINGS,
                       .action =
                           [&pages, &feature] {
                               // Each action that replaces the pages' contents asks edits_may_go
                               // first; Save and the save to file do not.
                               if (feature.edits_may_go())
                                   pages.restore_defaults();
                           },
                       .works_without_unit = true});
    r.add_tool_button({.rank = 40, .text = TXT_LOAD, .action = [&pages, &feature] {
                           if (feature.edits_may_go())
                               pages.load_configuration(LoadFromUnit);
                       }});
    r.add_tool_button({.rank = 60,
                       .text = TXT_SAVE,
                       .action = [&feature] { feature.save(); },
                       .carries_save_mark = true});
    // Both work on the pages: a unit's, or pages prepared without one.
    const auto pages_shown = [&pages](bool unit_identified) {
        // True when a unit is identified or prepared pages are shown.
        return unit_identified || pages.without_unit();
    };
    // Offered only while no unit is identified, matching prepare's own guard.
    r.add_menu_item(
        {.menu = TXT_TOOLS,
         .rank = 70,
         .text = TXT_PREPARE_CONFIGURATION,
         .action =
             [&feature] { feature.prepare_configuration(feature.firmware->firmware_folder()); },
         .sensitive = [](bool unit_identified) { return !unit_identified; }});
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 80,
                     .text = TXT_LOAD_CONFIG_FROM_FILE,
                     .action =
                         [&pages, &feature] {
                             if (feature.edits_may_go())
                                 pages.load_configuration_file();
                         },
                     .sensitive = pages_shown});
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 90,
                     .text = TXT_SAVE_CONFIG_TO_FILE,
                     .action = [&pages] { pages.save_configuration_file(); },
                     .sensitive = pages_shown});

    // The pages first (rank 10); the tools panel joins below them.
    r.on_unit_accepted(10, [&feature] { feature.unit_accepted(); });
    // A silent load of the unit's configuration, then each load hook in registration order once
    // the load returns.
    r.on_unit_ready(10, [&pages, &feature] {
        pages.load_configuration(LoadSilent);
        for (ConfigLoadedHook* hook : feature.loaded_hooks)
            hook->unit_config_loaded();
    });
    r.on_tear_down(10, [&feature] { feature.tear_down(); });
    // Leaving goes ahead only when edits_may_go agrees.
    r.on_leave(10, [&feature] { return feature.edits_may_go(); });
}

}  // namespace qv
