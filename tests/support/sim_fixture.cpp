/*
 * Builds and reads the simulated programmer's HID reports by hand. sim_output_reports cuts a frame
 * text into output reports, sim_poll_report makes the poll request, and sim_parse_input splits an
 * input report into its control byte and text. sim_write_frame and sim_poll_message drive a
 * HidDevice with these: the first writes a frame, the second writes one poll and gathers the texts
 * of the input reports that follow. Output reports carry a report-ID byte at index 0 and are
 * report_size + 1 long, while input reports as read have no ID byte, so their control byte sits at
 * index 0.
 */
#include "support/sim_fixture.h"

#include <algorithm>
#include <cstring>

namespace qv::test {

std::vector<SimReport> sim_output_reports(std::string_view text, size_t report_size)
{
    // Only a report size of 64 uses the wide layout, with its own length byte; every other size is
    // narrow.
    const bool wide = report_size == 64;
    // Text bytes per report: wide loses the control and length bytes (64 gives 62), narrow only
    // the control byte (8 gives 7). An empty text yields no reports at all.
    const size_t room = wide ? report_size - 2 : report_size - 1;
    std::vector<SimReport> reports;
    for (size_t at = 0; at < text.size(); at += room) {
        const size_t n = std::min(room, text.size() - at);
        SimReport report(report_size + 1, 0);
        uint8_t control = 0;
        if (at == 0)
            control |= 0x01;
        // A text that fits in one report gets both marks, so its control byte holds 0xC1 plus any
        // narrow length.
        if (at + n == text.size())
            control |= 0xC0;
        size_t data_at = 2;
        if (wide) {
            report[2] = static_cast<uint8_t>(n);
            data_at = 3;
        } else {
            // The narrow length starts at bit 1: n = 3 gives 0x06, and n of at most 7 stays within
            // bits 1-3.
            control |= static_cast<uint8_t>(n * 2);
        }
        report[1] = control;
        std::memcpy(report.data() + data_at, text.data() + at, n);
        reports.push_back(report);
    }
    return reports;
}

SimReport sim_poll_report(size_t report_size)
{
    SimReport report(report_size + 1, 0);
    report[1] = 0x60;
    return report;
}

SimInput sim_parse_input(const SimReport& report, size_t report_size)
{
    SimInput in;
    if (report.empty())
        return in;
    in.control = report[0];
    size_t n;
    size_t at;
    if (report_size == 64) {
        n = report.size() > 1 ? report[1] : 0;
        at = 2;
    } else {
        // For example, control 0xE6 gives (0xE6 >> 1) & 0x0F = 0x73 & 0x0F = 3 bytes.
        n = (in.control >> 1) & 0x0F;
        at = 1;
    }
    // Clamps the claimed length to the bytes present, so a short read or an oversized length
    // cannot reach past the report.
    n = std::min(n, report.size() > at ? report.size() - at : 0);
    in.text.assign(reinterpret_cast<const char*>(report.data() + at), n);
    return in;
}

bool sim_write_frame(HidDevice& device, std::string_view text, size_t report_size)
{
    for (const SimReport& report : sim_output_reports(text, report_size)) {
        // A short write stops at that report, but the earlier reports of the frame have already
        // gone.
        if (device.write(report.data(), report.size()) != static_cast<int>(report.size()))
            return false;
    }
    return true;
}

std::string sim_poll_message(HidDevice& device, size_t report_size,
                             std::vector<SimReport>* reports_out)
{
    const SimReport poll = sim_poll_report(report_size);
    if (device.write(poll.data(), poll.size()) != static_cast<int>(poll.size()))
        return {};
    std::string text;
    // Bounded: no message of the simulator needs this many reports.
    for (int i = 0; i < 512; ++i) {
        // Input reports have no ID byte, so the buffer is report_size long, not report_size + 1.
        SimReport report(report_size, 0);
        const int n = device.read_timeout(report.data(), report.size(), 25);
        if (n <= 0)
            break;
        report.resize(static_cast<size_t>(n));
        // Reports are recorded before any filtering, so reports_out also holds reports that carry
        // no text.
        if (reports_out)
            reports_out->push_back(report);
        const SimInput in = sim_parse_input(report, report_size);
        // Reports without bit 0x40 add no text but still count toward the 512 reads.
        if (!(in.control & 0x40))
            continue;
        text += in.text;
        // A text report without bit 0x20 ends the message; with it, reading goes on.
        if (!(in.control & 0x20))
            break;
    }
    return text;
}

}  // namespace qv::test
