// The catalogue of firmware releases that the installation carries in its
// firmware folder (X/firmware/ beside X/bin/quorvelix).
//
// File names, character positions from 0:
//   0..6   "RU612_v" (other names are ignored, so are names starting with ".")
//   7      not examined
//   8..11  the version, decimal: the leading digits of these characters
//   26     "_" when the file is one of several group variants of its version
//   27     in a name of exactly 32 characters: the CAN level group letter
// Versions are major * 100 + minor of the unit's firmware (1.05 is 105),
// shown as "RU612 version 0105".
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

constexpr char FIRMWARE_NAME_PREFIX[] = "RU612_v";
constexpr int CATALOGUE_WORDS = 313;  // bits for versions 0..10015
constexpr int CATALOGUE_MAX_VERSION = 9999;
constexpr size_t GROUP_VARIANT_NAME_LENGTH = 32;
constexpr size_t GROUP_MARK_AT = 26;
constexpr size_t GROUP_LETTER_AT = 27;

// The version a file name stands for; nothing for names the catalogue
// ignores.
std::optional<int> firmware_name_version(std::string_view name);
// Whether the name marks one of several group variants ("_" at 26).
bool firmware_name_is_variant(std::string_view name);

// Which versions the folder has, and which of them come in group variants.
class FirmwareCatalogue {
public:
    void add_name(std::string_view name);
    bool present(int version) const { return test(present_, version); }
    bool has_variants(int version) const { return test(variants_, version); }
    // Present versions, ascending.
    std::vector<int> versions() const;
    // The version for a unit at `unit_version` (major * 100 + minor): walking
    // the words of 32 versions upward, the highest version of the first
    // word whose highest version is not below the unit's; else the highest
    // version there is. The choice is made per word, not per version.
    std::optional<int> match_unit(int unit_version) const;

    const std::array<uint32_t, CATALOGUE_WORDS>& present_words() const { return present_; }

private:
    static bool test(const std::array<uint32_t, CATALOGUE_WORDS>& set, int version);
    std::array<uint32_t, CATALOGUE_WORDS> present_{};
    std::array<uint32_t, CATALOGUE_WORDS> variants_{};
};

// The folder's entry names in the order the folder lists them (every entry,
// no pattern); nothing when the folder cannot be opened.
std::optional<std::vector<std::string>> list_firmware_folder(const std::string& folder);

// The firmware folder of an installation, from the program's full path:
// the path less its last two components, then "firmware/".
// "/opt/q/bin/quorvelix" gives "/opt/q/firmware/". A path with fewer than
// two "/" names no installation folder and gives "" (no catalogue).
std::string firmware_folder_for(const std::string& program_path);

// The catalogue's catalogue number of the unit's firmware word (major << 8
// | minor).
inline int unit_catalogue_version(uint32_t firmware_version)
{
    return static_cast<int>((firmware_version >> 8) & 0xFF) * 100 +
           static_cast<int>(firmware_version & 0xFF);
}

// The file to flash for a version and group letter: in listing order, the
// first name of that version that is not exactly 32 characters long or has
// the letter at position 27. Nothing when none does.
std::optional<std::string> pick_firmware_file(const std::vector<std::string>& names, int version,
                                              char letter);

enum CatalogueMode : int {
    CatalogueAsk = 0,        // the menu's "Change firmware": the version dialog
    CatalogueMatchUnit = 1,  // the configuration save: from the unit's version
};

}  // namespace qv
