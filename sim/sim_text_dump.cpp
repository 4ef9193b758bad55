/*
 * Serves the text dump from lines. Each 0x57 request answers one line, and the start byte rewinds
 * to the first line. Each 0x56 request is counted and acknowledged. The handlers capture this,
 * which is why copying is deleted.
 */
#include "sim/sim_text_dump.h"

#include <algorithm>

#include "link/commands.h"
#include "sim/sim_frame.h"

namespace qv {

SimTextDump::SimTextDump(SimUnit& unit, std::vector<std::string> dump_lines)
    : lines(std::move(dump_lines)), unit_(unit)
{
    unit_.set_handler(cmd::REMOTE_57,
                      [this](SimUnit& u, const SimFrame& f) { return on_dump(u, f); });
    unit_.set_handler(cmd::REMOTE_56,
                      [this](SimUnit& u, const SimFrame& f) { return on_end(u, f); });
}

SimTextDump::~SimTextDump()
{
    unit_.set_handler(cmd::REMOTE_57, nullptr);
    unit_.set_handler(cmd::REMOTE_56, nullptr);
}

bool SimTextDump::on_dump(SimUnit& unit, const SimFrame& frame)
{
    // Only a one-byte payload of 0x00 or 0x01 is taken. True is still returned so the unit does
    // not acknowledge the rest.
    if (frame.payload.size() != 1 || frame.payload[0] > 1) {
        ++unit.malformed_requests;
        return true;
    }
    if (frame.payload[0] == 1) {
        ++starts;
        next_ = 0;
    }
    // Past the last line the length is 0. A line and its three head bytes
    // fit one frame.
    const std::string none;
    const std::string& line = next_ < lines.size() ? lines[next_++] : none;
    // The length travels in one byte, hence the cap of 255, and the three head bytes share the
    // frame limit.
    const size_t n = std::min<size_t>({line.size(), SIM_MAX_PAYLOAD - 3, 255});
    std::vector<uint8_t> payload(3 + n, 0x00);
    payload[1] = static_cast<uint8_t>(n);
    std::copy_n(line.begin(), n, payload.begin() + 3);
    // An empty entry in lines also answers with length 0 and is not counted.
    if (n > 0)
        ++lines_sent;
    unit.reply(cmd::MEMORY_DATA, payload);
    return true;
}

bool SimTextDump::on_end(SimUnit& unit, const SimFrame& frame)
{
    if (frame.payload.size() != 2) {
        ++unit.malformed_requests;
        return true;
    }
    ++ends;
    unit.reply(cmd::REPLY, {cmd::REMOTE_56});
    return true;
}

}  // namespace qv
