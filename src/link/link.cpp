#include "link/link.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "link/frame_codec.h"
#include "link/report_mask.h"

namespace qv {

namespace {

// The programmer needs a moment after enumeration before it accepts an open.
constexpr uint32_t OPEN_SETTLE_MS = 40;
// A ZIZUD interface loses frames that follow each other too closely.
constexpr uint32_t ZIZUD_FRAME_GAP_MS = 100;
constexpr int RECEIVE_TIMEOUT_MS = 25;
constexpr int ERROR_TEXT_TIMEOUT_MS = 50;
// hid_get_product_string is asked for at most 128 wide characters, NUL included.
constexpr size_t PRODUCT_STRING_MAX = 127;

// Output report (PC to programmer), report_size + 1 bytes:
//   wide:   report ID 0 / control / data length n (1-62) / n bytes of frame text
//   narrow: report ID 0 / control with n in bits 1-3 / n bytes of frame text (1-7)
constexpr uint8_t OUT_FIRST = 0x01;
constexpr uint8_t OUT_LAST = 0xC0;
constexpr uint8_t OUT_POLL = 0x60;

// Input report (programmer to PC), report_size bytes:
//   wide:   control / data length n / n bytes of text
//   narrow: control with n in bits 1-4 / n bytes of text
constexpr uint8_t IN_DATA = 0x40;
constexpr uint8_t IN_MORE = 0x20;
// A report of nothing but this byte announces the programmer's error text.
constexpr uint8_t ERROR_FILL = 0xAA;

constexpr char ERROR_BANNER[] = "\n\n\n!!!ERROR!!!\n";

}  // namespace

Link::Link(HidBus& bus, Clock& clock) : bus_(bus), clock_(clock) {}

OpenResult Link::open_programmer()
{
    if (handle_)
        close_link();
    clock_.sleep_ms(OPEN_SETTLE_MS);

    report_size = 64;
    wide_reports = true;
    handle_ = bus_.open(PROGRAMMER_VENDOR, PRODUCT_WIDE);
    if (!handle_) {
        report_size = 8;
        wide_reports = false;
        for (uint16_t product : PRODUCT_NARROW) {
            handle_ = bus_.open(PROGRAMMER_VENDOR, product);
            if (handle_)
                break;
        }
    }
    if (!handle_)
        return OpenResult::Nothing;

    // The programmer reports plain ASCII; only the low byte of each wide
    // character counts, and the name ends at the first NUL.
    std::wstring wide_name;
    std::string name;
    if (handle_->product_string(wide_name) == 0) {
        for (size_t i = 0; i < wide_name.size() && i < PRODUCT_STRING_MAX; ++i) {
            const char c = static_cast<char>(static_cast<uint32_t>(wide_name[i]) & 0xFF);
            if (c == '\0')
                break;
            name.push_back(c);
        }
    }

    if (name == "USB Bootloader") {
        programmer_kind = KindBootloader;
        return OpenResult::Bootloader;
    }
    if (name == "USB HID Progr") {
        programmer_kind = KindProgrammer;
        return OpenResult::Programmer;
    }
    if (name == "ZIZUD") {
        programmer_kind = KindZizud;
        return OpenResult::Programmer;
    }
    close_link();
    return OpenResult::Nothing;
}

void Link::close_link()
{
    handle_.reset();
    programmer_kind = KindNone;
}

void Link::release_handle()
{
    handle_.reset();
}

int Link::write_report(const uint8_t* report, size_t length)
{
    ++reports_written;
    const int written = handle_->write(report, length);
    if (written > 0)
        show_observers(ReportDirection::Sent, report, length);
    return written;
}

int Link::read_report(uint8_t* report, size_t length, int timeout_ms)
{
    if (!handle_)
        return -1;
    const int n = handle_->read_timeout(report, length, timeout_ms);
    if (n > 0) {
        ++reports_read;
        show_observers(ReportDirection::Received, report, std::min(static_cast<size_t>(n), length));
    }
    return n;
}

void Link::show_observers(ReportDirection direction, const uint8_t* report, size_t length)
{
    if (secret_depth_ == 0) {
        router_.report(direction, report, length);
        return;
    }
    if (!router_.has_observers())
        return;
    const std::vector<uint8_t> masked = masked_report(direction, wide_reports, report, length);
    router_.report(direction, masked.data(), masked.size());
}

void Link::hand_to_console(const uint8_t* text, size_t length)
{
    unit_text.append(text, length);
}

void Link::send_frame(uint8_t command, const uint8_t* payload, unsigned length)
{
    if (!handle_ || report_size < 3)
        return;
    // More than 125 payload bytes do not fit the programmer's frame text;
    // such a frame is not sent at all (a cut frame would fail the unit's
    // length and checksum tests anyway).
    const std::string text = encode_frame(command, payload, length);
    if (text.empty())
        return;

    const size_t room =
        wide_reports ? static_cast<size_t>(report_size) - 2 : static_cast<size_t>(report_size) - 1;
    const size_t report_length = static_cast<size_t>(report_size) + 1;
    std::vector<uint8_t> report(report_length);
    for (size_t at = 0; at < text.size(); at += room) {
        const size_t n = std::min(room, text.size() - at);
        std::fill(report.begin(), report.end(), 0);
        uint8_t control = 0;
        if (at == 0)
            control |= OUT_FIRST;
        if (at + n == text.size())
            control |= OUT_LAST;
        size_t data_at;
        if (wide_reports) {
            report[2] = static_cast<uint8_t>(n);
            data_at = 3;
        } else {
            control |= static_cast<uint8_t>(n * 2);
            data_at = 2;
        }
        report[1] = control;
        std::memcpy(report.data() + data_at, text.data() + at, n);
        const int written = write_report(report.data(), report_length);
        if (written < static_cast<int>(report_length)) {
            // The programmer is gone; the rest of the frame is dropped and
            // the main loop notices the closed link on its next turn.
            close_link();
            return;
        }
    }
    if (programmer_kind == KindZizud)
        clock_.sleep_ms(ZIZUD_FRAME_GAP_MS);
}

PollResult Link::poll_request()
{
    if (!handle_)
        return PollResult::Sent;
    std::vector<uint8_t> report(static_cast<size_t>(report_size) + 1, 0);
    report[1] = OUT_POLL;
    const int written = write_report(report.data(), report.size());
    // The poll counts as sent when report_size bytes went out, one fewer
    // than a frame report needs.
    if (written < report_size) {
        close_link();
        return PollResult::LinkLost;
    }
    return PollResult::Sent;
}

// Decode the frame at the start of the assembled text into rx_frame.
// True: decoded (text after "#" stays buffered with rx_pending set);
// false: bad text, the assembly is emptied.
bool Link::decode_assembly()
{
    // The text ends at its first NUL, as the programmer's reports are padded
    // with zeros.
    std::string_view text(rx_assembly_);
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);

    DecodedFrame frame;
    if (decode_frame(text, frame) != DecodeStatus::Frame) {
        rx_assembly_.clear();
        return false;
    }
    // At most 257 bytes pass the length test; rx_frame holds 1024.
    std::copy(frame.bytes.begin(), frame.bytes.end(), rx_frame.buf.begin());
    rx_frame.count = static_cast<int>(frame.bytes.size());
    rx_assembly_ = std::string(text.substr(frame.consumed));
    rx_pending_ = !rx_assembly_.empty();
    return true;
}

FrameResult Link::receive_frame()
{
    int reads = 0;
    std::vector<uint8_t> report;
    for (;;) {
        if (!handle_)
            return FrameResult::Nothing;
        const size_t size = static_cast<size_t>(std::max(report_size, 2));
        report.assign(size, 0);

        // Collect text until a message is complete and decodes.
        bool decoded = false;
        while (!decoded) {
            if (rx_pending_) {
                rx_pending_ = false;
            } else {
                if (reads >= RECEIVE_READ_LIMIT)
                    return FrameResult::Nothing;
                ++reads;
                const int n = read_report(report.data(), size, RECEIVE_TIMEOUT_MS);
                if (n < static_cast<int>(size))
                    return FrameResult::Nothing;
                if (std::all_of(report.begin(), report.end(),
                                [](uint8_t b) { return b == ERROR_FILL; })) {
                    error_text_path();
                    return FrameResult::Nothing;
                }
                const uint8_t control = report[0];
                if (!(control & IN_DATA))
                    continue;
                // A length beyond the report is clipped to what the report holds.
                size_t n_data;
                size_t data_at;
                if (wide_reports) {
                    n_data = std::min<size_t>(report[1], size - 2);
                    data_at = 2;
                } else {
                    n_data = std::min<size_t>((control >> 1) & 0x0F, size - 1);
                    data_at = 1;
                }
                rx_assembly_.append(reinterpret_cast<const char*>(report.data() + data_at), n_data);
                if (rx_assembly_.size() > RX_ASSEMBLY_LIMIT) {
                    rx_assembly_.clear();
                    return FrameResult::Nothing;
                }
                if (control & IN_MORE)
                    continue;
            }
            decoded = decode_assembly();
        }

        // The relay wants the unit's text frames as well.
        if (remote_open && remote_open())
            return FrameResult::Frame;
        if (rx_frame.command() == cmd::UNIT_TEXT) {
            hand_to_console(rx_frame.payload(), static_cast<size_t>(rx_frame.payload_len()));
            continue;
        }
        return FrameResult::Frame;
    }
}

void Link::error_text_path()
{
    constexpr size_t banner_length = sizeof(ERROR_BANNER) - 1;
    std::memcpy(rx_frame.payload(), ERROR_BANNER, banner_length);
    rx_frame.count = static_cast<int>(banner_length) + 3;
    hand_to_console(rx_frame.payload(), banner_length);

    const size_t size = static_cast<size_t>(std::max(report_size, 1));
    std::vector<uint8_t> report(size);
    for (int i = 0; handle_ && i < ERROR_TEXT_READ_LIMIT; ++i) {
        std::fill(report.begin(), report.end(), 0);
        const int n = read_report(report.data(), size, ERROR_TEXT_TIMEOUT_MS);
        if (n < 1)
            return;
        // Further error markers carry no text.
        if (report[0] == ERROR_FILL)
            continue;
        const size_t got = std::min(static_cast<size_t>(n), size);
        const size_t length = static_cast<size_t>(
            std::find(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(got), 0) -
            report.begin());
        std::memcpy(rx_frame.payload(), report.data(), length);
        rx_frame.count = static_cast<int>(length) + 3;
        hand_to_console(rx_frame.payload(), length);
    }
}

FrameResult Link::wait_turn()
{
    // Buffered text is decoded first: the programmer already sent it, so a
    // poll would only ask for more.
    if (!rx_pending_ && poll_request() == PollResult::LinkLost)
        return FrameResult::Nothing;
    return receive_frame();
}

void Link::drain_link()
{
    // Stale replies are dropped; a frame that someone subscribed to is not.
    for (int i = 0; i < DRAIN_FRAME_LIMIT; ++i) {
        if (wait_turn() != FrameResult::Frame)
            return;
        route_frame();
    }
}

bool Link::wait_for(uint8_t command, int turns, const FrameTest& accept)
{
    for (int turn = 0; turn < turns; ++turn) {
        if (wait_turn() != FrameResult::Frame)
            continue;
        if (rx_frame.command() == command && (!accept || accept(rx_frame)))
            return true;
        route_frame();
    }
    return false;
}

void Link::send_command(uint8_t command, const uint8_t* payload, unsigned length)
{
    drain_link();
    send_frame(command, payload, length);
}

}  // namespace qv
