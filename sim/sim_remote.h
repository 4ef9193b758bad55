// The simulated remote receiver of the unit, asked with remote_learning
// (0x82): mode / 0x00 / one-wire ID (8 bytes). It answers every request with
// a reply of four bytes b0..b3:
//   monitor (mode 0x00): the next queued reception (b0 transmitter number,
//     bit 4 for a proximity tag; b1 0x01), else all zero
//   programming (0x81, 2..10): (0x00, 0x01, 0x10, 0x00) for each transmitter
//     the person has pressed (`presses`), else all zero
//   erasing (0x80): all zero until `erase_requests` requests came, then
//     b0 = 0x20 (finished)
// The opening (0x30) and closing (0x00 0x01) payloads are taken and counted.
// While the radio module serves remote commands every request gets FE FF.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

class SimRemoteReceiver {
public:
    // Installs command 0x82 on the unit; the unit must outlive the receiver.
    explicit SimRemoteReceiver(SimUnit& unit);
    ~SimRemoteReceiver();
    SimRemoteReceiver(const SimRemoteReceiver&) = delete;
    SimRemoteReceiver& operator=(const SimRemoteReceiver&) = delete;

    // Receptions heard in monitor mode: b0 of each reply.
    std::deque<uint8_t> receptions;
    // Transmitters pressed while programming, each taught by one request.
    unsigned presses = 0;
    unsigned erase_requests = 3;
    bool remote_commands = false;

    // What happened.
    unsigned taught = 0;
    bool erased = false;
    unsigned openings = 0;
    unsigned closings = 0;
    std::vector<uint8_t> modes;  // mode byte of every request

private:
    bool on_request(SimUnit& unit, const SimFrame& frame);

    SimUnit& unit_;
    unsigned erase_seen_ = 0;
};

}  // namespace qv
