/*
 * Copies a report and replaces every non-zero byte after its header, whose size depends on
 * direction and report width.
 */
#include "link/report_mask.h"

#include <algorithm>

namespace qv {

std::vector<uint8_t> masked_report(ReportDirection direction, bool wide_reports,
                                   const uint8_t* report, size_t length)
{
    std::vector<uint8_t> out(report, report + length);
    size_t header;
    if (direction == ReportDirection::Sent)
        header = wide_reports ? 3 : 2;
    else
        header = wide_reports ? 2 : 1;
    // A report shorter than its header is returned unchanged, for example a 2-byte sent wide
    // report.
    for (size_t i = std::min(header, length); i < length; ++i)
        if (out[i] != 0)
            out[i] = MASKED_BYTE;
    return out;
}

}  // namespace qv
