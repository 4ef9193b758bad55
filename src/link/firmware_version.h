// The unit's firmware version (UnitFacts::firmware_version, major << 8 |
// minor) as the program writes it everywhere: status, history, command line.
#pragma once
#include <cstdint>
#include <string>

namespace qv {

// "4.30" for 0x041E: major, a point, the minor in two digits.
std::string firmware_version_text(uint32_t firmware_version);

}  // namespace qv
