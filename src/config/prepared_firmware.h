// The firmware a configuration is prepared for while no unit is attached:
// its version as the installer types or chooses it ("4.30"), the versions
// offered (the firmware catalogue's), and the facts the settings pages are
// built from. Free of the toolkit.
//
// The real UnitFacts are never touched: the prepared facts are a separate
// record, so nothing else believes a unit is there.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_catalogue.h"
#include "link/firmware_version.h"
#include "link/unit_facts.h"

namespace qv {

// A typed version: "4.30", "4.3" (the same: a decimal number), "04.30",
// or the four digits the status line and the catalogue show ("0430", "430").
// Blanks around it are ignored. Nothing for any other text.
std::optional<uint32_t> read_firmware_version_text(std::string_view text);

enum class PreparedVersion {
    Known,       // readable and within the firmware the program knows
    Unreadable,  // not a version
    Unknown,     // a version outside FW_OLDEST_KNOWN .. FW_NEWEST_KNOWN
};

struct PreparedVersionCheck {
    PreparedVersion verdict = PreparedVersion::Unreadable;
    uint32_t firmware_version = 0;  // set when the text was readable
};
PreparedVersionCheck check_prepared_version(std::string_view text);

// The catalogue's versions that the program knows, ascending, as firmware
// versions (major << 8 | minor).
std::vector<uint32_t> prepared_version_choices(const FirmwareCatalogue& catalogue);

// The facts the pages are built from: a 612 with this firmware and variant
// ('A' or 'B'); firmware that does not report a variant gets none, as a
// unit with it would. No serial number, no hardware.
UnitFacts prepared_unit_facts(uint32_t firmware_version, char variant);

}  // namespace qv
