/*
 * Runs "Change firmware" against a view. It lists the folder into a FirmwareCatalogue and takes a
 * version from the user's dialog row or from match_unit on the unit's firmware word. When that
 * version has variants it resolves the group letter, then lists the folder again and hands the
 * picked file's full path to the view for flashing. A missing folder, version or file all show the
 * same message naming the folder searched.
 */
#include "firmware/firmware_change.h"

#include "firmware/can_level_groups.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

// A missing folder and one without a usable file look the same to the
// installer: the folder that was searched holds no firmware for the unit.
FirmwareChangeResult none_found(const std::string& folder, FirmwareChangeView& view)
{
    view.show_message(format_text(TXT_NO_FIRMWARE_IN_FOLDER, {folder}));
    return FirmwareChangeResult::NoneFound;
}

}  // namespace

FirmwareChangeResult change_firmware(const FirmwareChangeRequest& request, FirmwareChangeView& view)
{
    using R = FirmwareChangeResult;
    std::string folder = request.folder;
    // The file name is later appended to folder, so a trailing separator is ensured here.
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    const std::optional<std::vector<std::string>> first = list_firmware_folder(folder);
    if (!first)
        return none_found(folder, view);
    FirmwareCatalogue catalogue;
    for (const std::string& name : *first)
        catalogue.add_name(name);
    if (catalogue.versions().empty())
        return none_found(folder, view);

    std::optional<int> version;
    if (request.mode == CatalogueAsk) {
        const std::vector<int> versions = catalogue.versions();
        const std::optional<int> row = view.choose_version_row(versions);
        // A -1 from the dialog (no active row) or any row past the list stops the change like a
        // cancel.
        if (!row || *row < 0 || *row >= static_cast<int>(versions.size()))
            return R::Stopped;
        version = versions[static_cast<size_t>(*row)];
    } else {
        version = catalogue.match_unit(unit_catalogue_version(request.unit_firmware));
    }
    if (!version)
        return none_found(folder, view);

    // 'A' stays when the version has no variants or the level's group is blank. A name that is not
    // 32 characters long is picked whatever the letter.
    char letter = 'A';
    if (catalogue.has_variants(*version)) {
        const char group = request.group_letter ? request.group_letter(request.can_level)
                                                : can_level_group_letter(request.can_level);
        if (group == '-') {
            view.show_message(ui_text(TXT_NO_FIRMWARE_FOR_LEVEL));
            return R::Stopped;
        }
        if (group != ' ')
            letter = group;
    }

    // The folder is listed again after the choice, which may have waited on the dialog, and the
    // file is picked from this newer listing.
    const std::optional<std::vector<std::string>> second = list_firmware_folder(folder);
    if (!second)
        return none_found(folder, view);
    const std::optional<std::string> name = pick_firmware_file(*second, *version, letter);
    if (!name)
        return none_found(folder, view);
    view.flash_given_file(folder + *name);
    return R::FlashStarted;
}

}  // namespace qv
