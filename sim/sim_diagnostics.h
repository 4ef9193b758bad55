// The simulated unit's diagnostic frames: the unit sends command 15 on its
// own, at a rate of its choosing, whether or not anybody asked.
//
// Frame layout (payload, little-endian, 17 bytes):
//   0 GSM registered (0/1) / 1 GSM CSQ / 2 GNSS HDOP / 3 unused /
//   4 longitude float32 / 8 latitude float32 / 12 supply voltage float32 /
//   16 connection status (0 fail, 1-2 waiting, 3 ok)
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "sim/sim_unit.h"

namespace qv {

constexpr uint8_t SIM_DIAGNOSTIC_COMMAND = 0x0F;
constexpr size_t SIM_DIAGNOSTIC_LENGTH = 17;

struct SimDiagnosticValues {
    uint8_t registered = 1;
    uint8_t csq = 23;
    uint8_t hdop = 12;
    float longitude = 19.5f;
    float latitude = 50.0625f;
    float voltage = 12.6f;
    uint8_t status = 3;
};

// The 17-byte payload of a diagnostic frame carrying `values`.
std::vector<uint8_t> sim_diagnostic_payload(const SimDiagnosticValues& values);

class SimDiagnostics {
public:
    explicit SimDiagnostics(Clock& clock) : clock_(clock) {}

    SimDiagnosticValues values;
    // Clock milliseconds between two frames; 0 stops the frames.
    uint32_t period_ms = 1000;
    // Payload bytes actually sent: fewer than 17 sends a cut frame, as a
    // unit with older firmware or a damaged line might.
    size_t frame_length = SIM_DIAGNOSTIC_LENGTH;

    uint64_t frames_sent = 0;

    // Called at every poll of the programmer: sends a frame when one is due.
    // The first frame goes out at the first poll.
    void on_poll(SimUnit& unit);
    // Send a frame now, off the schedule.
    void send_now(SimUnit& unit);

private:
    Clock& clock_;
    std::optional<uint64_t> next_at_;
};

// A SimDiagnostics that sends through `unit` for as long as the unit lives.
std::shared_ptr<SimDiagnostics> install_sim_diagnostics(SimUnit& unit, Clock& clock);

}  // namespace qv
