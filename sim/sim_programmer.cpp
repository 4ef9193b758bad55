/*
 * Simulates the programmer between the host's HID reports and the unit. Output reports carry frame
 * text in pieces, which take_text assembles and decodes before passing the frame to the unit. A
 * poll report runs the unit's poll hooks, gathers its ready replies into one message, and cuts
 * that into input reports that the bus then pops. Replies reach the outbox through the callback
 * registered in on_plugged and removed on unplug or destruction. Wide and narrow products differ
 * in report size and in where a piece's length sits: its own byte on wide, control bits from bit 1
 * on narrow.
 */
#include "sim/sim_programmer.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr uint8_t OUT_FIRST = 0x01;
constexpr uint8_t OUT_LAST = 0xC0;
constexpr uint8_t OUT_POLL = 0x60;
constexpr uint8_t IN_DATA = 0x40;
constexpr uint8_t IN_MORE = 0x20;
constexpr uint8_t ERROR_FILL = 0xAA;

constexpr size_t WIDE_REPORT = 64;
constexpr size_t NARROW_REPORT = 8;

}  // namespace

size_t sim_report_size_for(uint16_t product)
{
    // Any product other than the wide one gets 8-byte reports.
    return product == SIM_PRODUCT_WIDE ? WIDE_REPORT : NARROW_REPORT;
}

SimProgrammer::SimProgrammer(std::shared_ptr<SimUnit> unit, uint16_t product,
                             std::string product_string)
    : SimDevice(SIM_VENDOR, product, std::move(product_string), sim_report_size_for(product)),
      unit_(std::move(unit))
{
}

SimProgrammer::~SimProgrammer()
{
    unit_->detach(this);
}

void SimProgrammer::on_plugged()
{
    unit_->attach(this, [this](SimReply reply) { outbox_.push_back(std::move(reply)); });
}

void SimProgrammer::on_unplugged()
{
    unit_->detach(this);
}

std::shared_ptr<SimDevice> SimProgrammer::replugged() const
{
    auto fresh = std::make_shared<SimProgrammer>(unit_, product_id(), product_string());
    // Only the empty-poll setting carries over; counters, queues and any partial assembly start
    // fresh.
    fresh->empty_poll_reports = empty_poll_reports;
    return fresh;
}

int SimProgrammer::take_output_report(const uint8_t* data, size_t length)
{
    // Bytes the caller did not send count as zero, as in a short USB report.
    std::vector<uint8_t> report(report_size() + 1, 0);
    // Input longer than one report is cut, but the full length is still returned as taken.
    std::memcpy(report.data(), data, std::min(length, report.size()));
    if (report[0] != 0) {
        // The programmer has no numbered reports.
        ++bad_reports;
        return static_cast<int>(length);
    }
    const uint8_t control = report[1];
    if (control == OUT_POLL) {
        answer_poll();
        return static_cast<int>(length);
    }
    size_t n;
    size_t data_at;
    if (wide()) {
        n = report[2];
        data_at = 3;
        // A wide length above 62 (the report minus its control and length bytes) counts as zero,
        // which keeps data_at + n inside the buffer.
        if (n > report_size() - 2)
            n = 0;
    } else {
        // The narrow length is bits 1-3 of the control byte, so at most 7; for example, control
        // 0xC5 gives (0xC5 >> 1) & 7 = 2, marked as both first and last.
        n = (control >> 1) & 0x07;
        data_at = 2;
    }
    // A zero length also drops any frame being assembled, so the next piece must be a first one.
    if (n == 0) {
        ++bad_reports;
        assembling_ = false;
        assembly_.clear();
        return static_cast<int>(length);
    }
    take_text(report.data() + data_at, n, control);
    return static_cast<int>(length);
}

void SimProgrammer::take_text(const uint8_t* text, size_t n, uint8_t control)
{
    // A first piece discards any unfinished assembly.
    if (control & OUT_FIRST) {
        assembly_.clear();
        assembling_ = true;
    } else if (!assembling_) {
        // A middle or last report without its first one.
        ++bad_reports;
        return;
    }
    assembly_.append(reinterpret_cast<const char*>(text), n);
    // The limit is checked after each append, so an oversized frame is dropped as soon as it
    // passes the limit, even before its last piece arrives.
    if (assembly_.size() > ASSEMBLY_LIMIT) {
        ++bad_frames;
        assembling_ = false;
        assembly_.clear();
        return;
    }
    // Both bits of OUT_LAST must be set; a piece with only one of them continues the frame.
    if ((control & OUT_LAST) != OUT_LAST)
        return;

    assembling_ = false;
    SimFrame frame;
    const bool valid = sim_decode_frame(assembly_, frame);
    assembly_.clear();
    if (!valid) {
        ++bad_frames;
        return;
    }
    ++frames_taken;
    unit_->receive(frame);
}

void SimProgrammer::answer_poll()
{
    ++polls;
    // The unit's poll hook and poll listeners run before the outbox is read.
    if (unit_->on_poll)
        unit_->on_poll();
    unit_->polled();
    std::string message;
    // Ready replies are packed in order up to MESSAGE_LIMIT. The first one is taken even if it is
    // longer than the limit, and packing stops at the first delayed reply, which keeps replies in
    // order.
    while (!outbox_.empty() && outbox_.front().delay_polls == 0) {
        const std::string& text = outbox_.front().text;
        if (!message.empty() && message.size() + text.size() > MESSAGE_LIMIT)
            break;
        message += text;
        outbox_.pop_front();
    }
    // Replies held back count this poll as one of those they wait for.
    for (SimReply& reply : outbox_) {
        // Sent replies are already gone, so only those still queued count down; a reply with delay
        // 1 goes out at the next poll.
        if (reply.delay_polls > 0)
            --reply.delay_polls;
    }
    if (!message.empty())
        queue_message(message);
    else if (empty_poll_reports)
        queue_report(std::vector<uint8_t>(report_size(), 0));
}

void SimProgrammer::queue_message(const std::string& text)
{
    // Wide: 62 characters per report after control and length; narrow: 7
    // after the control byte, the length in its bits 1-4.
    const size_t room = wide() ? report_size() - 2 : report_size() - 1;
    // For example, 130 wide characters give reports of 62, 62 and 6 characters, the first two
    // marked IN_MORE.
    for (size_t at = 0; at < text.size(); at += room) {
        const size_t n = std::min(room, text.size() - at);
        const bool more = at + n < text.size();
        std::vector<uint8_t> report(report_size(), 0);
        uint8_t control = IN_DATA | (more ? IN_MORE : 0);
        size_t data_at;
        if (wide()) {
            report[1] = static_cast<uint8_t>(n);
            data_at = 2;
        } else {
            // n is at most 7 here, so n << 1 stays within 0x0E and never touches IN_MORE or
            // IN_DATA.
            control |= static_cast<uint8_t>(n << 1);
            data_at = 1;
        }
        report[0] = control;
        std::memcpy(report.data() + data_at, text.data() + at, n);
        queue_report(std::move(report));
    }
}

void SimProgrammer::queue_report(std::vector<uint8_t> report)
{
    // Reports beyond INPUT_QUEUE_LIMIT are counted and lost, which can cut a message partway
    // through.
    if (input_.size() >= INPUT_QUEUE_LIMIT) {
        ++dropped_reports;
        return;
    }
    input_.push_back(std::move(report));
}

void SimProgrammer::inject_error(const std::vector<std::string>& texts)
{
    // A report filled with ERROR_FILL comes first, then each text in raw report-sized, zero-padded
    // pieces with no control byte.
    queue_report(std::vector<uint8_t>(report_size(), ERROR_FILL));
    for (const std::string& text : texts) {
        for (size_t at = 0; at < text.size(); at += report_size()) {
            const size_t n = std::min(report_size(), text.size() - at);
            std::vector<uint8_t> report(report_size(), 0);
            std::memcpy(report.data(), text.data() + at, n);
            queue_report(std::move(report));
        }
    }
}

std::optional<uint64_t> SimProgrammer::next_input_at() const
{
    if (input_.empty())
        return std::nullopt;
    // Queued reports are always ready at once: 0 is a time in the past.
    return 0;
}

std::vector<uint8_t> SimProgrammer::pop_input_report()
{
    if (input_.empty())
        return {};
    std::vector<uint8_t> report = std::move(input_.front());
    input_.pop_front();
    return report;
}

}  // namespace qv
