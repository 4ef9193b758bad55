// The radio monitor's logic: teaching remote transmitters, erasing them and
// watching what the unit's radio receiver hears, with remote_learning
// (0x82): mode / 0x00 / one-wire ID (8 bytes). The receiver answers with
// four bytes b0..b3 (command 1):
//   monitor:      b0 transmitter number (bit 4: a proximity tag, number in
//                 bits 0-3), b1 0x01 or 0x02 for a reception
//   programming:  (b1, b2) = (0x01, 0x10) or (0x02, 0x02) for one taught
//   erasing:      b0 above 0x1F when done
// Everything the window shows lives here as plain data; the window
// (remote_monitor_window_gtk) draws it and forwards its buttons.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "radio/radio_tunnel.h"
#include "radio/reply_guard.h"

namespace qv {

class RemoteMonitorView {
public:
    virtual ~RemoteMonitorView() = default;
    virtual void show_message(const std::string& text) = 0;
    virtual void busy_on() = 0;
    virtual void busy_off() = 0;
    virtual void build() = 0;
    virtual void destroy() = 0;
    virtual void present() {}
    virtual void refresh() = 0;
};

enum class IndicatorColour { Theme, Red, Blue };

// remote_mode values.
constexpr int REMOTE_MONITOR = 0;
constexpr int REMOTE_PROGRAMMING = 1;
constexpr int REMOTE_ERASING = 2;
// set_remote_mode requests beyond the modes.
constexpr int REMOTE_TENTH_TAUGHT = 0;
constexpr int REMOTE_ERASE_FINISHED = 3;
constexpr int REMOTE_MOST = 10;

// The mode byte of remote_learning for a mode and the next transmitter.
uint8_t remote_mode_byte(int remote_mode, int next_remote);
// The ten-byte remote_learning payload.
std::array<uint8_t, 10> remote_learning_payload(uint8_t mode, uint8_t second,
                                                const std::array<uint8_t, 8>& id);

class RemoteMonitor {
public:
    RemoteMonitor(Link& link, Clock& clock, EventPump& events, RadioShared& shared,
                  RemoteMonitorView& view);

    void open_radio_monitor();
    void close_radio_monitor();
    void set_remote_mode(int request);
    // Called by the main loop once per turn while the window is open; reads
    // the frame the loop received this turn.
    void radio_monitor_poll();
    bool is_open() const { return open_; }

    // The radio module window, closed through its own path before opening.
    std::function<bool()> radio_window_open;
    std::function<void()> close_radio_window;

    // "%02X" eight times.
    std::string onewire_id_text() const;

    RadioShared& shared;
    int remote_mode = REMOTE_MONITOR;
    int next_remote = 0;
    unsigned poll_counter = 0;

    // What the window shows.
    std::string first_button;
    bool erase_visible = true;
    bool status_visible = false;
    std::string status_text;
    std::string indicator_text;
    IndicatorColour colour = IndicatorColour::Theme;

private:
    void send_learning(uint8_t mode, uint8_t second);

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    RemoteMonitorView& view_;
    bool open_ = false;
    // The opening's sends after a pass that took every waiting frame go
    // out without a drain; every other send drains first (reply_guard.h).
    ReplyGuard guard_{link_};
};

}  // namespace qv
