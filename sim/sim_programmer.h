// The simulated programmer box: a USB HID device that carries link frames
// between the PC and the alarm unit.
//
// Output report (PC to programmer), report_size + 1 bytes:
//   wide (64):  report ID 0 / control / data length n (1-62) / n bytes of frame text
//   narrow (8): report ID 0 / control with n in bits 1-3 / n bytes of frame text (1-7)
//   control 0x01 marks the first report of a frame, 0xC0 the last; a report
//   whose control is exactly 0x60 is a poll request.
// Input report (programmer to PC), report_size bytes:
//   wide:   control / data length n (1-62) / n bytes of text
//   narrow: control with n in bits 1-4 / n bytes of text (1-7)
//   control 0x40 marks a data report, 0x20 that more reports of the same
//   message follow.
// Error report: report_size bytes of 0xAA, then reports of plain text padded
// with NUL.
//
// The programmer reassembles the text of a frame, decodes it and hands valid
// frames to the unit; text that is not a valid frame is counted and dropped.
// It collects the unit's frames and answers each poll request with the ones
// ready, whole frames packed into one message of at most MESSAGE_LIMIT
// characters (at least one frame). A poll with nothing ready gets no report,
// unless empty_poll_reports asks for a report without the data bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "sim/sim_unit.h"

namespace qv {

constexpr uint16_t SIM_PRODUCT_WIDE = 0xF1C9;
constexpr uint16_t SIM_PRODUCT_NARROW[3] = {0xF1F7, 0xF1F5, 0xF1F4};
constexpr char SIM_NAME_PROGRAMMER[] = "USB HID Progr";
constexpr char SIM_NAME_ZIZUD[] = "ZIZUD";
constexpr char SIM_NAME_BOOTLOADER[] = "USB Bootloader";

// The programmer's report width follows its product ID: 0xF1C9 has 64-byte
// reports, every other ID 8-byte ones.
size_t sim_report_size_for(uint16_t product);

class SimProgrammer final : public SimDevice {
public:
    static constexpr size_t MESSAGE_LIMIT = 512;
    // Frame text longer than this without an end is dropped; the longest
    // frame has 2 * 254 + 8 characters.
    static constexpr size_t ASSEMBLY_LIMIT = 1024;
    // Input reports waiting to be read; more are dropped, as the kernel's
    // report buffer overflows.
    static constexpr size_t INPUT_QUEUE_LIMIT = 4096;

    SimProgrammer(std::shared_ptr<SimUnit> unit, uint16_t product = SIM_PRODUCT_WIDE,
                  std::string product_string = SIM_NAME_PROGRAMMER);
    ~SimProgrammer() override;

    bool wide() const { return report_size() == 64; }
    SimUnit& unit() { return *unit_; }

    int take_output_report(const uint8_t* data, size_t length) override;
    std::optional<uint64_t> next_input_at() const override;
    std::vector<uint8_t> pop_input_report() override;
    std::shared_ptr<SimDevice> replugged() const override;

    // The programmer's error: an all-0xAA report, then each text in plain
    // text reports (a text longer than a report is cut over several). Ready
    // at once, without a poll request.
    void inject_error(const std::vector<std::string>& texts);

    bool empty_poll_reports = false;

    // What happened, for tests and benches.
    uint64_t polls = 0;
    uint64_t frames_taken = 0;     // valid frames handed to the unit
    uint64_t bad_frames = 0;       // reassembled text that was no valid frame
    uint64_t bad_reports = 0;      // reports with an impossible length or out of order
    uint64_t dropped_reports = 0;  // input reports lost to a full queue

    size_t pending_replies() const { return outbox_.size(); }
    size_t queued_reports() const { return input_.size(); }

protected:
    void on_plugged() override;
    void on_unplugged() override;

private:
    void take_text(const uint8_t* text, size_t n, uint8_t control);
    void answer_poll();
    void queue_message(const std::string& text);
    void queue_report(std::vector<uint8_t> report);

    std::shared_ptr<SimUnit> unit_;
    std::string assembly_;
    bool assembling_ = false;
    std::deque<SimReply> outbox_;
    std::deque<std::vector<uint8_t>> input_;
};

}  // namespace qv
