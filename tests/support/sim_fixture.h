// Talking to the simulated programmer report by report, without the
// program's link code, so the simulator's framing is checked on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_bus.h"

namespace qv::test {

using SimReport = std::vector<uint8_t>;

// The output reports (report ID first, report_size + 1 bytes) that carry a
// frame text: wide (64) control / length / text, narrow (8) control with the
// length in bits 1-3 / text; 0x01 on the first, 0xC0 on the last.
std::vector<SimReport> sim_output_reports(std::string_view text, size_t report_size);
// The poll request: all zero but control 0x60.
SimReport sim_poll_report(size_t report_size);

// One decoded input report.
struct SimInput {
    uint8_t control = 0;
    std::string text;  // the data the report carries
};
// Split an input report by its layout (wide: length in byte 1; narrow:
// length in bits 1-4 of the control byte).
SimInput sim_parse_input(const SimReport& report, size_t report_size);

// Write every report of the frame text; false when a write fell short.
bool sim_write_frame(HidDevice& device, std::string_view text, size_t report_size);
// Poll, then read reports until one without the "more" bit; the text of the
// message, empty when nothing came. reports_out receives the raw reports.
std::string sim_poll_message(HidDevice& device, size_t report_size,
                             std::vector<SimReport>* reports_out = nullptr);

}  // namespace qv::test
