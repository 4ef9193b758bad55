#include "firmware/firmware_change.h"

#include "firmware/can_level_groups.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

int change_firmware(const FirmwareChangeRequest& request, FirmwareChangeView& view)
{
    std::string folder = request.folder;
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    const std::optional<std::vector<std::string>> first = list_firmware_folder(folder);
    if (!first)
        return 1;
    FirmwareCatalogue catalogue;
    for (const std::string& name : *first)
        catalogue.add_name(name);

    std::optional<int> version;
    if (request.mode == CATALOGUE_ASK) {
        const std::vector<int> versions = catalogue.versions();
        const std::optional<int> row = view.choose_version_row(versions);
        if (!row || *row < 0 || *row >= static_cast<int>(versions.size()))
            return 1;
        version = versions[static_cast<size_t>(*row)];
    } else {
        version = catalogue.match_unit(unit_catalogue_version(request.unit_firmware));
    }
    if (!version)
        return 1;

    char letter = 'A';
    if (catalogue.has_variants(*version)) {
        const char group = request.group_letter ? request.group_letter(request.can_level)
                                                : can_level_group_letter(request.can_level);
        if (group == '-') {
            view.show_message(ui_text(TXT_NO_FIRMWARE_FOR_LEVEL));
            return 1;
        }
        if (group != ' ')
            letter = group;
    }

    const std::optional<std::vector<std::string>> second = list_firmware_folder(folder);
    if (!second)
        return 1;
    const std::optional<std::string> name = pick_firmware_file(*second, *version, letter);
    if (!name)
        return 1;
    view.flash_given_file(folder + *name);
    return 1;
}

}  // namespace qv
