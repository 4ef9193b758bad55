/*
 * Reads the firmware version an installer types, classifies it against the known range, and turns
 * catalogue numbers and a chosen version into offered choices and unit facts.
 * read_firmware_version_text trims blanks and then accepts either a separated "major.minor" form
 * or a bare 3–4 digit major * 100 + minor number. check_prepared_version and
 * prepared_version_choices both test the same inclusive FW_OLDEST_KNOWN..FW_NEWEST_KNOWN range, so
 * every catalogue version offered is also accepted when typed.
 */
#include "config/prepared_firmware.h"

#include "config/firmware_versions.h"
#include "platform/text_utils.h"

namespace qv {

namespace {

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs count as blanks. A text surrounded by other whitespace fails the digit
    // checks later.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

int digits_value(std::string_view digits)
{
    // Assumes every character is a digit; each caller checks this first with digits_of_length. At
    // most four digits are read, so the value stays small.
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

bool digits_of_length(std::string_view text, size_t min, size_t max)
{
    // The length bounds reject empty text and over-long text before the digits are examined.
    return text.size() >= min && text.size() <= max && all_digits(text);
}

uint32_t version_word(int major, int minor)
{
    // The major number goes into the high byte: (4, 30) gives 0x041E. A minor number of at most 99
    // fits in the low byte.
    return static_cast<uint32_t>(major) << 8 | static_cast<uint32_t>(minor);
}

}  // namespace

std::optional<uint32_t> read_firmware_version_text(std::string_view text)
{
    text = trimmed(text);
    // Installers write the decimal separator either way.
    const size_t point = text.find_first_of(".,");
    if (point == std::string_view::npos) {
        // The catalogue's and the status line's form: major * 100 + minor.
        if (!digits_of_length(text, 3, 4))
            return std::nullopt;
        const int number = digits_value(text);
        return version_word(number / 100, number % 100);
    }
    const std::string_view major = text.substr(0, point);
    const std::string_view minor = text.substr(point + 1);
    // Each side needs one or two digits, so "4.", ".30" and "4.300" are all refused.
    if (!digits_of_length(major, 1, 2) || !digits_of_length(minor, 1, 2))
        return std::nullopt;
    // A decimal number: "4.3" is 4.30, not 4.03.
    const int hundredths = minor.size() == 1 ? digits_value(minor) * 10 : digits_value(minor);
    return version_word(digits_value(major), hundredths);
}

PreparedVersionCheck check_prepared_version(std::string_view text)
{
    const std::optional<uint32_t> version = read_firmware_version_text(text);
    if (!version)
        return {PreparedVersion::Unreadable, 0};
    // The range is inclusive at both ends.
    const bool known = *version >= FW_OLDEST_KNOWN && *version <= FW_NEWEST_KNOWN;
    return {known ? PreparedVersion::Known : PreparedVersion::Unknown, *version};
}

std::vector<uint32_t> prepared_version_choices(const FirmwareCatalogue& catalogue)
{
    std::vector<uint32_t> out;
    for (int number : catalogue.versions()) {
        // Catalogue numbers use the typed four-digit form (430 becomes 0x041E). Versions outside
        // the range are dropped and the catalogue's order is kept.
        const uint32_t version = version_word(number / 100, number % 100);
        if (version >= FW_OLDEST_KNOWN && version <= FW_NEWEST_KNOWN)
            out.push_back(version);
    }
    return out;
}

UnitFacts prepared_unit_facts(uint32_t firmware_version, char variant)
{
    UnitFacts facts;
    facts.device_type = DEVICE_TYPE_612;
    facts.firmware_version = firmware_version;
    // A variant is kept only from FW_VARIANT on and only when it is 'A' or 'B'. Otherwise it is 0:
    // 4.24 with 'B' gets 0.
    facts.firmware_variant =
        firmware_version >= FW_VARIANT && (variant == 'A' || variant == 'B') ? variant : 0;
    return facts;
}

}  // namespace qv
