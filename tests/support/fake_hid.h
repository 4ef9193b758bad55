// A scripted HID bus for tests: devices answer open() by vendor and product
// ID, record every written report and play back queued input reports.
//
// A test keeps the FakeHidState of a device (shared with the device object
// that the code under test owns) to queue input and inspect what was written.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/hid_bus.h"

namespace qv::test {

using Report = std::vector<uint8_t>;

struct FakeHidState {
    std::wstring product = L"USB HID Progr";
    int product_result = 0;  // what product_string() returns

    // Scripted reads, in order. An entry of n >= 0 bytes is returned as it
    // is (copied up to the caller's length). A read with an empty queue asks
    // `source` for a report (when set), else it times out (returns 0).
    std::deque<Report> input;
    std::deque<int> read_results;  // when non-empty: -1 or 0 replaces the next read
    std::function<bool(Report&)> source;

    // Write results: when non-empty the front is popped and returned instead
    // of the full length (a short write or -1).
    std::deque<int> write_results;
    // Called after each recorded write with the report as written.
    std::function<void(const Report&)> on_write;

    std::vector<Report> written;
    std::vector<int> read_timeouts;  // timeout_ms of every read, in order
    int reads = 0;
    int nonblocking = 0;
    int opens = 0;  // successful opens of this device
    bool open = false;
    bool opened_ever = false;

    void queue(Report report) { input.push_back(std::move(report)); }
    void queue(const std::vector<Report>& reports)
    {
        for (const auto& r : reports)
            input.push_back(r);
    }
};

class FakeHidDevice final : public HidDevice {
public:
    explicit FakeHidDevice(std::shared_ptr<FakeHidState> state);
    ~FakeHidDevice() override;
    int product_string(std::wstring& out) override;
    int write(const uint8_t* data, size_t length) override;
    int read_timeout(uint8_t* data, size_t length, int timeout_ms) override;
    int read(uint8_t* data, size_t length) override;
    int set_nonblocking(int nonblock) override;

private:
    std::shared_ptr<FakeHidState> state_;
};

class FakeHidBus final : public HidBus {
public:
    int init() override { return 0; }
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;

    // Attach a device that answers open(vendor, product).
    std::shared_ptr<FakeHidState> add(uint16_t vendor, uint16_t product,
                                      std::wstring product_string = L"USB HID Progr");
    void remove(uint16_t vendor, uint16_t product) { devices_.erase({vendor, product}); }

    // Every open() call, answered or not, as (vendor, product).
    std::vector<std::pair<uint16_t, uint16_t>> open_attempts;

private:
    std::map<std::pair<uint16_t, uint16_t>, std::shared_ptr<FakeHidState>> devices_;
};

// Input reports as the programmer sends them, for the text of one message:
// wide (report_size 64): control / length / text; narrow (8): control with
// the length in bits 1-4 / text. Every report has the data bit, all but the
// last the "more" bit; reports are zero-padded to report_size.
std::vector<Report> input_reports(std::string_view text, int report_size);
// One input report with the given control byte and text (wide layout when
// report_size is 64, narrow otherwise); length_override replaces the length
// field (wide) or bits 1-4 (narrow) when >= 0.
Report input_report(uint8_t control, std::string_view text, int report_size,
                    int length_override = -1);
// The programmer's error marker: report_size bytes of 0xAA.
Report error_report(int report_size);

// The frame text carried by written output reports, in order (wide layout
// when report_size is 64, narrow otherwise). Poll reports carry none.
std::string written_text(const std::vector<Report>& reports, int report_size);

}  // namespace qv::test
