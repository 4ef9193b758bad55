/*
 * Parses firmware file names into version numbers and records them in two bit sets, one bit per
 * version and 32 versions to a word: present_ holds every recognised name and variants_ holds
 * those marked as group variants. change_firmware feeds each listed name through add_name. It then
 * takes a version from versions() or match_unit() and has pick_firmware_file choose that version's
 * file from a fresh listing.
 */
#include "firmware/firmware_catalogue.h"

#include <bit>

#include "platform/directory.h"

namespace qv {

namespace {

constexpr size_t PREFIX_LENGTH = sizeof(FIRMWARE_NAME_PREFIX) - 1;
constexpr size_t VERSION_AT = 8;
constexpr size_t VERSION_DIGITS = 4;

int highest_in_word(int word_index, uint32_t word)
{
    // Adds the word's first version to the bit number of its highest set bit, so the word must be
    // nonzero. Example: word index 3 holding bits 1 and 5 (0x22) has 26 leading zeros, giving 96 +
    // 31 - 26 = 101.
    return word_index * 32 + 31 - std::countl_zero(word);
}

}  // namespace

std::optional<int> firmware_name_version(std::string_view name)
{
    if (name.empty() || name[0] == '.' || name.substr(0, PREFIX_LENGTH) != FIRMWARE_NAME_PREFIX)
        return std::nullopt;
    int value = 0;
    int digits = 0;
    // Reads up to four characters from position 8 and stops at the first non-digit. "0105" gives
    // 105 and "01x5" gives 1; a name of 7 or 8 characters reads no digit and is ignored.
    for (size_t i = VERSION_AT; i < name.size() && i < VERSION_AT + VERSION_DIGITS; ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0 || value > CATALOGUE_MAX_VERSION)
        return std::nullopt;
    return value;
}

bool firmware_name_is_variant(std::string_view name)
{
    return name.size() > GROUP_MARK_AT && name[GROUP_MARK_AT] == '_';
}

bool FirmwareCatalogue::test(const std::array<uint32_t, CATALOGUE_WORDS>& set, int version)
{
    // Versions outside the bit set read as absent instead of indexing past the array.
    if (version < 0 || version >= CATALOGUE_WORDS * 32)
        return false;
    return (set[static_cast<size_t>(version / 32)] >> (version % 32)) & 1u;
}

void FirmwareCatalogue::add_name(std::string_view name)
{
    const std::optional<int> version = firmware_name_version(name);
    if (!version)
        return;
    const size_t word = static_cast<size_t>(*version / 32);
    const uint32_t bit = 1u << (*version % 32);
    present_[word] |= bit;
    if (firmware_name_is_variant(name))
        variants_[word] |= bit;
}

std::vector<int> FirmwareCatalogue::versions() const
{
    std::vector<int> out;
    for (int w = 0; w < CATALOGUE_WORDS; ++w)
        for (int b = 0; b < 32; ++b)
            if ((present_[static_cast<size_t>(w)] >> b) & 1u)
                out.push_back(w * 32 + b);
    return out;
}

std::optional<int> FirmwareCatalogue::match_unit(int unit_version) const
{
    std::optional<int> highest;
    for (int w = 0; w < CATALOGUE_WORDS; ++w) {
        const uint32_t word = present_[static_cast<size_t>(w)];
        if (word == 0)
            continue;
        // Example: a unit at 105 with versions 100 and 140 present. The word of 96..127 tops out
        // at 100, below 105, so 100 is remembered; the word of 128..159 gives 140, which is
        // returned.
        const int v = highest_in_word(w, word);
        if (v >= unit_version)
            return v;
        highest = v;
    }
    return highest;
}

std::optional<std::vector<std::string>> list_firmware_folder(const std::string& folder)
{
    if (folder.empty())
        return std::nullopt;
    Directory dir(folder);
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = dir.next())
        names.emplace_back(entry->d_name);
    return names;
}

std::string firmware_folder_for(const std::string& program_path)
{
    const size_t last = program_path.rfind('/');
    // last == 0 is refused before last - 1 is used. "/x" gives "", while "/bin/x" gives
    // "/firmware/".
    if (last == std::string::npos || last == 0)
        return "";
    const size_t before = program_path.rfind('/', last - 1);
    if (before == std::string::npos)
        return "";
    return program_path.substr(0, before + 1) + "firmware/";
}

std::optional<std::string> pick_firmware_file(const std::vector<std::string>& names, int version,
                                              char letter)
{
    for (const std::string& name : names) {
        const std::optional<int> v = firmware_name_version(name);
        if (!v || *v != version)
            continue;
        // Names that are not exactly 32 characters long match on version alone. A 32-character
        // name with 'A' at position 27 is skipped when letter is 'B'.
        if (name.size() != GROUP_VARIANT_NAME_LENGTH || name[GROUP_LETTER_AT] == letter)
            return name;
    }
    return std::nullopt;
}

}  // namespace qv
