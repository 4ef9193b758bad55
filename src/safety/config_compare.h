// Comparing the unit's configuration with another one (a ".cfg" file or
// the built-in defaults) row by row, in the settings pages' order and
// numbering, as the pages would show each side. Free of the toolkit.
//
// Each side is a ValueControls for the unit's firmware: the unit's side is
// read fresh from the unit, the defaults' side is what "Default settings"
// gives, and a file's side is the unit's side with the file's lines
// applied, which is what "Load configuration from file" makes of pages that
// hold the unit's configuration (a file without some lines leaves those
// rows as the unit has them).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_io.h"
#include "config/config_rows.h"
#include "link/link.h"
#include "link/unit_facts.h"

namespace qv {

struct CompareRow {
    int number = 0;  // the row's number on the unit's firmware, 0 for none
    std::string caption;
    std::string unit_text;   // as the pages show the unit's value
    std::string other_text;  // as they would show the file's or the defaults'
    bool differs = false;    // the values differ (never set for an absent row)
    bool absent = false;     // the unit's firmware has no such row
};

struct Comparison {
    std::vector<CompareRow> rows;
    int differences = 0;  // rows that differ; absent rows are not counted
};

// A side with nothing in it yet, for a unit with this firmware.
std::unique_ptr<ValueControls> new_config_side(uint32_t firmware_version);

// Read the unit's configuration into `side` (every block, silently). False
// when a read failed; `side` then holds part of it.
bool read_unit_side(Link& link, const UnitFacts& facts, ValueControls& side);
// The built-in defaults in `side`; the unit is not read.
void load_defaults_side(Link& link, const UnitFacts& facts, ValueControls& side);
// `unit`'s values with a file's lines applied on top, in `side`. Returns the
// number of the file's lines applied: 0 means no usable line.
int load_file_side(ValueControls& unit, std::string_view file_bytes, uint32_t firmware_version,
                   ValueControls& side);

// The rows of the pages for this firmware that hold a value of the record
// (every row but the AUX summary), each side's text, and the count.
Comparison compare_sides(ValueControls& unit, ValueControls& other, uint32_t firmware_version);

// One row's text for a side, as the pages show it: the option text of the
// chosen position (empty for none), the CAN level or ignore code as typed,
// make and model of the vehicle, the power status with the supply voltage
// while the low-battery detection is chosen.
std::string side_text(const ConfigRow& row, ValueControls& side, uint32_t firmware_version);

}  // namespace qv
