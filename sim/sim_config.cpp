#include "sim/sim_config.h"

#include <algorithm>

namespace qv {

const std::vector<SimFactoryBytes>& sim_factory_config()
{
    // The unit's own record, written here as it stands in a new unit rather
    // than taken from the program, so that the program's defaults are
    // checked against it and not against themselves.
    static const std::vector<SimFactoryBytes> bytes = {
        // main block: operating mode, CAN level code, options
        {0x200, {0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        // second block; its byte at 0x210 is the CAN level extension's low byte
        {0x20C, {0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        // low battery detection and threshold
        {0x21C, {0x01, 0x00, 0x00, 0x00}},
        // vehicle block
        {0x2C6, {0xFF, 0x00, 0xFF, 0xFF, 0x00}},
        {0x3DE, {0x00, 0x00, 0x00}},
        // the CAN level extension's high byte
        {0x217, {0x00}},
    };
    return bytes;
}

void sim_seed_config(SimUnit& unit)
{
    for (const SimFactoryBytes& s : sim_factory_config())
        std::copy(s.bytes.begin(), s.bytes.end(), unit.memory.begin() + s.address);
}

}  // namespace qv
