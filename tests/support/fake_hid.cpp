/*
 * Implements the scripted HID bus and devices, plus helpers that build and decode report bytes.
 * FakeHidBus maps a (vendor, product) pair to a shared FakeHidState, and each open() gives the
 * code under test a new FakeHidDevice over that same state, so a test holding the state queues
 * input and inspects writes. input_report, input_reports and written_text encode and decode the
 * wide 64-byte and the narrow report layouts.
 */
#include "support/fake_hid.h"

#include <algorithm>
#include <cstring>

namespace qv::test {

FakeHidDevice::FakeHidDevice(std::shared_ptr<FakeHidState> state) : state_(std::move(state))
{
    // opened_ever and opens outlive the device; the destructor clears only `open`.
    state_->open = true;
    state_->opened_ever = true;
    ++state_->opens;
}

FakeHidDevice::~FakeHidDevice()
{
    state_->open = false;
}

int FakeHidDevice::product_string(std::wstring& out)
{
    // A nonzero product_result is returned without touching `out`.
    if (state_->product_result != 0)
        return state_->product_result;
    out = state_->product;
    return 0;
}

int FakeHidDevice::write(const uint8_t* data, size_t length)
{
    // The report is recorded before the scripted result is chosen, so a failed or short write
    // still appears in `written`.
    Report report(data, data + length);
    state_->written.push_back(report);
    int result = static_cast<int>(length);
    if (!state_->write_results.empty()) {
        result = state_->write_results.front();
        state_->write_results.pop_front();
    }
    // on_write runs after recording, so it can queue a reply that the next read returns.
    if (state_->on_write)
        state_->on_write(report);
    return result;
}

int FakeHidDevice::read_timeout(uint8_t* data, size_t length, int timeout_ms)
{
    // The count and timeout are recorded for every read, including those a scripted result
    // replaces.
    ++state_->reads;
    state_->read_timeouts.push_back(timeout_ms);
    // Scripted results take priority over queued input.
    if (!state_->read_results.empty()) {
        const int r = state_->read_results.front();
        state_->read_results.pop_front();
        return r;
    }
    Report report;
    if (!state_->input.empty()) {
        report = std::move(state_->input.front());
        state_->input.pop_front();
    } else if (!state_->source || !state_->source(report)) {
        return 0;
    }
    // A longer report is cut to the caller's length and the rest dropped: a 64-byte report read
    // into 8 bytes returns 8.
    const size_t n = std::min(length, report.size());
    if (n > 0)
        std::memcpy(data, report.data(), n);
    return static_cast<int>(n);
}

int FakeHidDevice::read(uint8_t* data, size_t length)
{
    // Nonblocking maps to timeout 0, blocking to -1, so read_timeouts shows which mode each read
    // used.
    return read_timeout(data, length, state_->nonblocking ? 0 : -1);
}

int FakeHidDevice::set_nonblocking(int nonblock)
{
    state_->nonblocking = nonblock;
    return 0;
}

std::unique_ptr<HidDevice> FakeHidBus::open(uint16_t vendor, uint16_t product)
{
    // Recorded before the lookup, so unanswered opens are listed too.
    open_attempts.emplace_back(vendor, product);
    auto it = devices_.find({vendor, product});
    if (it == devices_.end())
        return nullptr;
    // Devices already opened hold the state through their shared_ptr, so remove() leaves them
    // working.
    return std::make_unique<FakeHidDevice>(it->second);
}

std::shared_ptr<FakeHidState> FakeHidBus::add(uint16_t vendor, uint16_t product,
                                              std::wstring product_string)
{
    auto state = std::make_shared<FakeHidState>();
    state->product = std::move(product_string);
    // Adding the same IDs again replaces the state for later opens only.
    devices_[{vendor, product}] = state;
    return state;
}

Report input_report(uint8_t control, std::string_view text, int report_size, int length_override)
{
    Report report(static_cast<size_t>(report_size), 0);
    // Wide layout: control in byte 0, length in byte 1, text from byte 2, cut to fit.
    if (report_size == 64) {
        report[0] = control;
        report[1] = static_cast<uint8_t>(length_override >= 0 ? length_override
                                                              : static_cast<int>(text.size()));
        std::memcpy(report.data() + 2, text.data(), std::min(text.size(), report.size() - 2));
    } else {
        const int n = length_override >= 0 ? length_override : static_cast<int>(text.size());
        // Narrow layout: the length's low four bits go into bits 1-4 of the control byte, e.g.
        // control 0x40 with "abc" gives 0x46.
        report[0] = static_cast<uint8_t>(control | ((n & 0x0F) << 1));
        std::memcpy(report.data() + 1, text.data(), std::min(text.size(), report.size() - 1));
    }
    return report;
}

std::vector<Report> input_reports(std::string_view text, int report_size)
{
    // Room after the header: 64 - 2 for wide, 8 - 1 for narrow (narrow reports are taken as 8
    // bytes).
    const size_t room = report_size == 64 ? 62 : 7;
    std::vector<Report> reports;
    size_t at = 0;
    // do/while so empty text still yields one report of length 0. For 130 characters wide: 62, 62,
    // 6, with controls 0x60, 0x60, 0x40.
    do {
        const size_t n = std::min(room, text.size() - at);
        const bool last = at + n >= text.size();
        reports.push_back(input_report(static_cast<uint8_t>(0x40 | (last ? 0 : 0x20)),
                                       text.substr(at, n), report_size));
        at += n;
    } while (at < text.size());
    return reports;
}

Report error_report(int report_size)
{
    return Report(static_cast<size_t>(report_size), 0xAA);
}

std::string written_text(const std::vector<Report>& reports, int report_size)
{
    std::string text;
    for (const Report& r : reports) {
        // Reports with 0x60 in byte 1 are skipped as carrying no frame text.
        if (r.size() < 3 || r[1] == 0x60)
            continue;
        // Written reports are one byte further on than input: wide length in byte 2 with text from
        // byte 3; narrow length in bits 1-3 of byte 1 with text from byte 2.
        if (report_size == 64)
            text.append(reinterpret_cast<const char*>(r.data() + 3),
                        std::min<size_t>(r[2], r.size() - 3));
        else
            text.append(reinterpret_cast<const char*>(r.data() + 2),
                        std::min<size_t>((r[1] >> 1) & 0x07, r.size() - 2));
    }
    return text;
}

}  // namespace qv::test
