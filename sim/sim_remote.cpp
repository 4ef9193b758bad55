/*
 * Answers command RADIO_RECEIVER from fields a test sets beforehand and records each request. The
 * constructor installs the handler and the destructor clears it, after which the unit's built-in
 * answer applies.
 */
#include "sim/sim_remote.h"

#include "link/commands.h"

namespace qv {

SimRemoteReceiver::SimRemoteReceiver(SimUnit& unit) : unit_(unit)
{
    unit_.set_handler(cmd::RADIO_RECEIVER,
                      [this](SimUnit& u, const SimFrame& f) { return on_request(u, f); });
}

SimRemoteReceiver::~SimRemoteReceiver()
{
    unit_.set_handler(cmd::RADIO_RECEIVER, nullptr);
}

bool SimRemoteReceiver::on_request(SimUnit& unit, const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;
    // Returning true even here keeps the unit's built-in acknowledgement from answering.
    if (p.size() != 10) {
        ++unit.malformed_requests;
        return true;
    }
    if (remote_commands) {
        unit.reply(cmd::REPLY, {0xFE, 0xFF});
        return true;
    }
    const uint8_t mode = p[0];
    if (mode == 0x30 && p[1] == 0x00) {
        ++openings;
        unit.reply(cmd::REPLY, {0, 0, 0, 0});
        return true;
    }
    // The closing request is counted but gets no reply, and neither it nor the opening is added to
    // modes.
    if (mode == 0x00 && p[1] == 0x01) {
        ++closings;
        return true;
    }
    modes.push_back(mode);
    std::vector<uint8_t> reply{0, 0, 0, 0};
    if (mode == 0x00) {
        erase_seen_ = 0;
        if (!receptions.empty()) {
            reply = {receptions.front(), 0x01, 0x00, 0x00};
            receptions.pop_front();
        }
    } else if (mode == 0x80) {
        // The count keeps rising. With erase_requests 3, the first two replies are zero and the
        // third and every later one report 0x20.
        if (++erase_seen_ >= erase_requests) {
            reply[0] = 0x20;
            erased = true;
        }
    } else if (presses > 0) {
        --presses;
        ++taught;
        reply = {0x00, 0x01, 0x10, 0x00};
    }
    unit.reply(cmd::REPLY, reply);
    return true;
}

}  // namespace qv
