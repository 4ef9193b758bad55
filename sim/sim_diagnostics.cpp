/*
 * Packs diagnostic values into frame payloads and sends them through the unit on a clock-driven
 * schedule, checked at each programmer poll. install_sim_diagnostics registers a poll listener
 * that captures a shared_ptr, so the scheduler lives as long as the unit keeps that listener.
 */
#include "sim/sim_diagnostics.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv {

namespace {

void put_float(std::vector<uint8_t>& out, float value)
{
    // Each float goes out as its IEEE bit pattern, least significant byte first; for example, 1.0f
    // (0x3F800000) gives 00 00 80 3F.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> sim_diagnostic_payload(const SimDiagnosticValues& v)
{
    std::vector<uint8_t> out{v.registered, v.csq, v.hdop, 0x00};
    put_float(out, v.longitude);
    put_float(out, v.latitude);
    put_float(out, v.voltage);
    out.push_back(v.status);
    return out;
}

void SimDiagnostics::on_poll(SimUnit& unit)
{
    if (period_ms == 0)
        return;
    const uint64_t now = clock_.now_ms();
    // next_at_ stays empty until the first frame, so the first poll always sends.
    if (next_at_ && now < *next_at_)
        return;
    send_now(unit);
    // A late poll does not bunch the frames that follow.
    next_at_ = now + period_ms;
}

void SimDiagnostics::send_now(SimUnit& unit)
{
    std::vector<uint8_t> payload = sim_diagnostic_payload(values);
    // This only truncates and never pads, so a frame_length above 17 still sends 17 bytes.
    payload.resize(std::min(frame_length, payload.size()));
    unit.emit(SIM_DIAGNOSTIC_COMMAND, payload);
    ++frames_sent;
}

std::shared_ptr<SimDiagnostics> install_sim_diagnostics(SimUnit& unit, Clock& clock)
{
    auto diagnostics = std::make_shared<SimDiagnostics>(clock);
    unit.add_poll_listener([diagnostics](SimUnit& u) { diagnostics->on_poll(u); });
    return diagnostics;
}

}  // namespace qv
