/*
 * Formats bits 8..15 as the major and bits 0..7 as a two-digit minor, so 0x0105 gives "1.05"; any
 * higher bits are ignored.
 */
#include "link/firmware_version.h"

#include "i18n/text_format.h"

namespace qv {

std::string firmware_version_text(uint32_t firmware_version)
{
    return format_text("%d.%02d", {static_cast<int>((firmware_version >> 8) & 0xFF),
                                   static_cast<int>(firmware_version & 0xFF)});
}

}  // namespace qv
