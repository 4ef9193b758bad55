// The radio tunnel through the alarm unit: the radio module is reached only
// with radio_write (0x86) and radio_read (0x87), framed as link frames.
//
// radio_write payload: tag / channel / n / 0xFF / n data bytes
//   reply (command 1):  tag / channel / n / status (0x01 accepted)
// radio_read payload:  tag / channel / maximum length
//   reply (command 1):  tag / channel / maximum / status (0x01 ok, 0xFF
//                       refused) / count / count data bytes
// A reply FE FF means the module is serving remote commands.
//
// Every wait is a bounded count of link turns; the sleeps go through the
// clock. A send drains the link first only when a reply to an earlier
// exchange may still be on its way (reply_guard.h). Exchanges run on the one thread and let the
// user interface handle its events in between, so a window closed meanwhile ends the exchange at
// its next check.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "radio/radio_requests.h"
#include "radio/reply_guard.h"

namespace qv {

// State the radio windows share.
struct RadioShared {
    // Set while a radio window negotiates with the unit.
    bool radio_busy = false;
    // The radio module's one-wire ID, loaded from unit memory at 0x264 by
    // the additional-modules window; byte 0 = 0xFF means none.
    std::array<uint8_t, 8> radio_onewire_id{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// Bounds and waits of the exchanges.
constexpr int RADIO_ATTEMPTS = 10;
constexpr int RADIO_ACK_TURNS = 14;
constexpr int RADIO_BUSY_FATAL_TURN = 13;  // a busy reply from this turn on fails
constexpr int RADIO_FETCH_CYCLES = 9;
constexpr int RADIO_FETCH_TURNS = 4;
constexpr int RADIO_SEND_TURNS = 49;
constexpr int RADIO_SUSPEND_CYCLES = 10;
constexpr int RADIO_VERSION_CYCLES = 3;
constexpr int RADIO_VERSION_TURNS = 14;
constexpr uint32_t RADIO_WRITE_WAIT_MS = 100;
constexpr uint32_t RADIO_BUSY_WAIT_MS = 1000;
constexpr uint32_t RADIO_SUSPENDED_WAIT_MS = 50;

class RadioTunnel final : public RadioRequests {
public:
    RadioTunnel(Link& link, Clock& clock, EventPump& events)
        : link_(link), clock_(clock), events_(events)
    {
    }

    // May an exchange go on? True while the radio module window is open or
    // being opened, or remote access runs. An exchange asks before every
    // attempt and every wait, and also fails once the programmer is gone.
    std::function<bool()> exchange_allowed;

    // RadioRequests
    bool radio_request(uint8_t code, std::string_view argument, std::string& answer) override;
    bool radio_send(uint8_t code, std::string_view argument) override;
    bool radio_suspend_handshake() override;
    void radio_resume() override;
    bool read_onewire_version(std::array<uint8_t, 16>& block) override;
    // Restart the module three times over without waiting (the reset button).
    void reset_module();

    // Set when the module said it serves remote commands; the failure
    // message reads it and clears it.
    bool radio_in_use = false;

    // Counters for benches and tests.
    uint64_t requests = 0;
    uint64_t attempts = 0;
    uint64_t drains() const { return guard_.drains; }

private:
    // How a step of an exchange ended.
    enum class Step {
        Failed,   // the whole request fails
        Nothing,  // no result: the next attempt
        Done,
    };
    bool allowed() const;
    void send(uint8_t command, const std::vector<uint8_t>& payload);
    // Up to RADIO_ACK_TURNS turns for the acknowledge of `payload`.
    Step wait_acknowledge(const std::vector<uint8_t>& payload);
    // Up to RADIO_FETCH_CYCLES reads of the answer text; DONE with the
    // data in `data`.
    Step fetch_answer(std::string& data);

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    ReplyGuard guard_{link_};
};

}  // namespace qv
