// What a report observer is shown of a report that belongs to a secret
// exchange (the service PIN): the report with every byte of its frame text
// replaced by '*'. The report ID, control and length bytes stay, and so do
// the zero bytes that pad a report, so a traffic log still shows that
// reports went by, in which direction and how long they were.
//
// Header bytes kept, by direction and report width:
//   sent, wide:       report ID / control / length      (3)
//   sent, narrow:     report ID / control with length  (2)
//   received, wide:   control / length                 (2)
//   received, narrow: control with length              (1)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/frame_routing.h"

namespace qv {

constexpr uint8_t MASKED_BYTE = '*';

std::vector<uint8_t> masked_report(ReportDirection direction, bool wide_reports,
                                   const uint8_t* report, size_t length);

}  // namespace qv
