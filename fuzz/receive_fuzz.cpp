// Feeds arbitrary input report sequences to the programmer link.
//
// Input layout: byte 0 chooses the mode, the rest is cut into input reports
// of the report size (the last one may be short, which the link must take
// as a failed read):
//   bit 0  narrow reports (8 bytes) instead of wide ones (64)
//   bit 1  remote access open: text frames are returned too
//   bit 2  call receive_frame directly instead of wait_turn
//   bit 3  after the reports, keep answering with the input from the start
//          (a device that never stops sending)
//   bit 4  the rest is not raw reports but frames: each a count byte k and
//          k bytes, sent as "!" + hex of the bytes + "#" in well-formed
//          reports, so that checksum and length tests are within reach
// The frame decoder also gets the raw input, and its hex form, as text and
// must agree with the encoder on every frame it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "link/frame_codec.h"
#include "link/link.h"
#include "platform/clock.h"

namespace {

using namespace qv;

#define FUZZ_CHECK(cond)  \
    do {                  \
        if (!(cond))      \
            std::abort(); \
    } while (0)

struct Script {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    size_t report_size = 64;
    bool endless = false;
    long reads = 0;
    long writes = 0;
};

class ScriptDevice final : public HidDevice {
public:
    explicit ScriptDevice(Script& s) : s_(s) {}
    int product_string(std::wstring& out) override
    {
        out = L"USB HID Progr";
        return 0;
    }
    int write(const uint8_t*, size_t length) override
    {
        ++s_.writes;
        return static_cast<int>(length);
    }
    int read_timeout(uint8_t* out, size_t length, int) override
    {
        ++s_.reads;
        if (s_.at >= s_.size) {
            if (!s_.endless || s_.size == 0)
                return 0;
            s_.at = 0;
        }
        const size_t n = std::min({s_.report_size, length, s_.size - s_.at});
        std::memcpy(out, s_.data + s_.at, n);
        s_.at += n;
        return static_cast<int>(n);
    }
    int read(uint8_t* out, size_t length) override { return read_timeout(out, length, -1); }
    int set_nonblocking(int) override { return 0; }

private:
    Script& s_;
};

class ScriptBus final : public HidBus {
public:
    ScriptBus(Script& s, bool narrow) : s_(s), narrow_(narrow) {}
    int init() override { return 0; }
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override
    {
        if (vendor != PROGRAMMER_VENDOR)
            return nullptr;
        if (product != (narrow_ ? PRODUCT_NARROW[0] : PRODUCT_WIDE))
            return nullptr;
        return std::make_unique<ScriptDevice>(s_);
    }

private:
    Script& s_;
    bool narrow_;
};

constexpr char HEX[] = "0123456789ABCDEF";

void add_hex(std::string& text, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        text += HEX[data[i] >> 4];
        text += HEX[data[i] & 0x0F];
    }
}

// Input reports carrying text, as the programmer cuts it.
std::vector<uint8_t> programmer_reports(const std::string& text, bool narrow)
{
    const size_t room = narrow ? 7 : 62;
    const size_t size = narrow ? 8 : 64;
    std::vector<uint8_t> out;
    for (size_t at = 0; at < text.size(); at += room) {
        const size_t n = std::min(room, text.size() - at);
        std::vector<uint8_t> report(size, 0);
        uint8_t control = at + n < text.size() ? 0x60 : 0x40;
        if (narrow) {
            report[0] = static_cast<uint8_t>(control | (n << 1));
            std::memcpy(report.data() + 1, text.data() + at, n);
        } else {
            report[0] = control;
            report[1] = static_cast<uint8_t>(n);
            std::memcpy(report.data() + 2, text.data() + at, n);
        }
        out.insert(out.end(), report.begin(), report.end());
    }
    return out;
}

void check_decode(std::string_view text)
{
    DecodedFrame frame;
    if (decode_frame(text, frame) != DecodeStatus::Frame)
        return;
    const size_t n = frame.bytes.size();
    FUZZ_CHECK(n >= 3 && n <= MAX_RECV_PAYLOAD + 3);
    FUZZ_CHECK(frame.consumed >= 2 * n + 1 && frame.consumed <= text.size());
    const size_t payload = n - 3;
    if (payload <= MAX_SEND_PAYLOAD) {
        std::string again = encode_frame(frame.bytes[1], frame.bytes.data() + 2, payload);
        std::string seen(text.substr(0, frame.consumed));
        if (seen.back() != '#')
            seen += '#';
        FUZZ_CHECK(again == seen);
    }
}

void check_codec(const uint8_t* data, size_t size)
{
    check_decode(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string hex = "!";
    add_hex(hex, data, size);
    hex += '#';
    check_decode(hex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    check_codec(data + 1, size - 1);

    const uint8_t mode = data[0];
    const bool narrow = mode & 0x01;
    const bool remote = mode & 0x02;
    const bool direct = mode & 0x04;

    const bool framed = mode & 0x10;

    std::vector<uint8_t> framed_reports;
    Script script;
    script.data = data + 1;
    script.size = size - 1;
    if (framed) {
        std::string text;
        for (size_t at = 1; at < size;) {
            const size_t k = std::min<size_t>(data[at], size - at - 1);
            text += '!';
            add_hex(text, data + at + 1, k);
            text += '#';
            at += 1 + k;
        }
        framed_reports = programmer_reports(text, narrow);
        script.data = framed_reports.data();
        script.size = framed_reports.size();
    }
    script.report_size = narrow ? 8 : 64;
    script.endless = mode & 0x08;

    ScriptBus bus(script, narrow);
    VirtualClock clock;
    Link link(bus, clock);
    size_t console_bytes = 0;
    Subscription console = link.unit_text.attach([&](const uint8_t* text, size_t length) {
        FUZZ_CHECK(text != nullptr || length == 0);
        // A text frame payload, the banner, or one error-text report.
        FUZZ_CHECK(length <= MAX_RECV_PAYLOAD);
        console_bytes += length;
    });
    link.remote_open = [remote] { return remote; };
    FUZZ_CHECK(link.open_programmer() == OpenResult::Programmer);
    FUZZ_CHECK(link.report_size == static_cast<int>(script.report_size));

    // Each call reads at least one report or decodes buffered text, so the
    // script runs dry; endless scripts get a few calls, each of which must
    // end by itself.
    const int calls = script.endless ? 4 : 1 << 16;
    for (int call = 0; call < calls; ++call) {
        if (!script.endless && script.at >= script.size && !link.rx_pending())
            break;
        const long reads_before = script.reads;
        const long writes_before = script.writes;
        const FrameResult r = direct ? link.receive_frame() : link.wait_turn();
        FUZZ_CHECK(script.reads - reads_before <= RECEIVE_READ_LIMIT + ERROR_TEXT_READ_LIMIT);
        FUZZ_CHECK(script.writes - writes_before <= 1);
        FUZZ_CHECK(link.rx_buffered() <= RX_ASSEMBLY_LIMIT);
        FUZZ_CHECK(!link.rx_pending() || link.rx_buffered() > 0);
        FUZZ_CHECK(link.reports_read <= static_cast<uint64_t>(script.reads));
        FUZZ_CHECK(link.reports_written == static_cast<uint64_t>(script.writes));
        FUZZ_CHECK(link.is_open());
        if (r == FrameResult::Frame) {
            const RxFrame& rx = link.rx_frame;
            FUZZ_CHECK(rx.count >= 3 && rx.count <= static_cast<int>(MAX_RECV_PAYLOAD) + 3);
            FUZZ_CHECK(rx.length() == rx.count - 2);
            const int len = rx.payload_len();
            FUZZ_CHECK(frame_checksum(rx.length(), rx.command(), rx.payload(),
                                      static_cast<size_t>(len)) == rx.payload()[len]);
            FUZZ_CHECK(remote || rx.command() != cmd::UNIT_TEXT);
        }
    }
    (void)console_bytes;
    return 0;
}
