// The programmer link: finds and opens the programmer over the HID bus, moves
// link frames both ways and keeps the last decoded frame in rx_frame.
//
// Wire frame (ASCII): "!" LEN CMD payload... CHK "#", two upper-case hex
// digits per byte; LEN = payload length + 1; CHK = sum of (b + 0x55) over
// LEN, CMD and payload, mod 256.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/frame_routing.h"
#include "link/hid_bus.h"
#include "link/rx_frame.h"
#include "link/subscription.h"
#include "link/unit_text_buffer.h"
#include "platform/clock.h"

namespace qv {

constexpr uint16_t PROGRAMMER_VENDOR = 0x12AA;
constexpr uint16_t PRODUCT_WIDE = 0xF1C9;
constexpr uint16_t PRODUCT_NARROW[3] = {0xF1F7, 0xF1F5, 0xF1F4};

// Usable fill of the receive assembly; more without a complete frame empties it.
constexpr size_t RX_ASSEMBLY_LIMIT = 1007;
// Bounds on loops driven by the device. With real hardware every read ends
// on its time-out once the programmer has nothing more, so these never bite;
// they only keep a device that streams without pause from holding the one
// thread forever. Each is far above anything a well-behaved programmer sends
// in one go (a 254-byte payload is 74 narrow reports).
constexpr int RECEIVE_READ_LIMIT = 1024;     // reports read by one receive_frame
constexpr int ERROR_TEXT_READ_LIMIT = 1024;  // reports read by one error-text path
constexpr int DRAIN_FRAME_LIMIT = 1024;      // frames discarded by one drain_link

enum ProgrammerKind : int {
    KindRelayClosed = -1,  // the relay has just closed the interfaces
    KindNone = 0,
    KindProgrammer = 1,  // "USB HID Progr"
    KindBootloader = 2,  // "USB Bootloader"
    KindZizud = 3,       // "ZIZUD"
};

// What one poll of the programmer did.
enum class PollResult {
    Sent,      // the poll went out, or no programmer is open (nothing to poll)
    LinkLost,  // the write failed and the link was closed
};

// What receive_frame and wait_turn got.
enum class FrameResult {
    Frame,    // a frame was decoded into rx_frame
    Nothing,  // nothing complete arrived (or the link is closed or was lost)
};

// What open_programmer found.
enum class OpenResult {
    Nothing,     // nothing usable is attached (an unknown device was closed again)
    Programmer,  // a programmer (kind 1) or a ZIZUD interface (kind 3) is open
    Bootloader,  // the unit's bootloader (kind 2) is open
};

class Link {
public:
    Link(HidBus& bus, Clock& clock);

    OpenResult open_programmer();
    // Close the handle if open, forget it, kind 0.
    void close_link();
    // Close and forget the handle without touching the kind (the bootloader
    // dialog hands the device to the flashing routine this way).
    void release_handle();
    bool is_open() const { return handle_ != nullptr; }
    HidDevice* handle() { return handle_.get(); }

    // Encode and write one frame; nothing when closed; a short write closes.
    // A payload over MAX_SEND_PAYLOAD (125) bytes is not sent at all.
    void send_frame(uint8_t command, const uint8_t* payload, unsigned length);
    // Ask the programmer for what it holds.
    PollResult poll_request();
    // Read reports until a frame decodes into rx_frame.
    FrameResult receive_frame();
    // Poll (unless text is already buffered), then receive_frame.
    FrameResult wait_turn();
    // wait_turn until nothing more arrives.
    void drain_link();
    // drain_link, then send_frame.
    void send_command(uint8_t command, const uint8_t* payload, unsigned length);

    // The wait of every request/answer exchange: up to `turns` wait_turn
    // calls until a frame with `command` arrives that `accept` (when given)
    // takes. True: that frame is in rx_frame. Every other frame that arrives
    // meanwhile is routed to its command's subscribers (route_frame), so a
    // frame the unit sends on its own is not lost to someone else's wait.
    using FrameTest = std::function<bool(const RxFrame& frame)>;
    bool wait_for(uint8_t command, int turns, const FrameTest& accept = {});

    // Frames the unit sends without being asked: `handler` gets each routed
    // frame of `command` until the token goes (see frame_routing.h for what a
    // handler may do). Routed are the frames of the main loop's turns and
    // those that a wait_for or drain_link passes over; a poll routine that
    // reads its reply from rx_frame needs no subscription.
    Subscription subscribe(uint8_t command, FrameRouter::FrameHandler handler)
    {
        return router_.subscribe(command, std::move(handler));
    }
    // Every report written or read, both ways, until the token goes.
    Subscription observe(FrameRouter::ReportObserver observer)
    {
        return router_.observe(std::move(observer));
    }
    // While one of these lives, report observers see every report with its
    // frame text masked (report_mask.h): for exchanges that carry a secret,
    // such as the service PIN, which must reach no traffic log.
    class SecretTraffic {
    public:
        explicit SecretTraffic(Link& link) : link_(link) { ++link_.secret_depth_; }
        ~SecretTraffic() { --link_.secret_depth_; }
        SecretTraffic(const SecretTraffic&) = delete;
        SecretTraffic& operator=(const SecretTraffic&) = delete;

    private:
        Link& link_;
    };
    bool secret_traffic() const { return secret_depth_ > 0; }

    // Hand rx_frame to the subscribers of its command.
    void route_frame() { router_.deliver(rx_frame); }

    int programmer_kind = KindNone;
    int report_size = 64;
    bool wide_reports = true;
    RxFrame rx_frame;

    // Unit text frames (command 0xFF) and the programmer's error text, kept
    // until a console attaches.
    UnitTextBuffer unit_text;
    // True while remote access is open: then text frames are returned to the
    // caller too, since the relay wants them.
    std::function<bool()> remote_open;

    // Traffic counters, for benches and tests.
    uint64_t reports_written = 0;
    uint64_t reports_read = 0;

    // Received text waiting in the assembly, for tests and invariants.
    size_t rx_buffered() const { return rx_assembly_.size(); }
    bool rx_pending() const { return rx_pending_; }

private:
    HidBus& bus_;
    Clock& clock_;
    FrameRouter router_;
    int secret_depth_ = 0;
    std::unique_ptr<HidDevice> handle_;
    // Reassembled received text; at most 1007 usable bytes.
    std::string rx_assembly_;
    bool rx_pending_ = false;

    int write_report(const uint8_t* report, size_t length);
    void show_observers(ReportDirection direction, const uint8_t* report, size_t length);
    int read_report(uint8_t* report, size_t length, int timeout_ms);
    bool decode_assembly();
    void error_text_path();
    void hand_to_console(const uint8_t* text, size_t length);
};

}  // namespace qv
