// What the radio feature offers others of the radio module behind the
// unit: the exchanges through its tunnel (the console's radio mode, remote
// access, the radio firmware update), and what a feature tells it back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The exchanges with the radio module. They go through while the radio
// module window is open or a RadioTunnelUser uses the tunnel, and fail
// once the programmer is gone.
class RadioRequests {
public:
    static constexpr std::string_view interface_name = "radio requests";
    virtual ~RadioRequests() = default;

    // Full exchange of text command `code` with its argument (already
    // text). True with the answer line (less CRC and line feed) in
    // `answer`; for radio_cmd::RAW the received bytes as they came.
    virtual bool radio_request(uint8_t code, std::string_view argument, std::string& answer) = 0;
    // Send-only exchange: true when the module acknowledged the text.
    virtual bool radio_send(uint8_t code, std::string_view argument) = 0;
    // Takes the module out of normal operation. True when it refused
    // (it answered busy up to the tenth cycle).
    virtual bool radio_suspend_handshake() = 0;
    // Restart the module and give it back to normal operation.
    virtual void radio_resume() = 0;
    // The 16-byte one-wire version block; false when it did not come.
    virtual bool read_onewire_version(std::array<uint8_t, 16>& block) = 0;
};

// A feature that asks the radio module while the radio module window is
// closed (remote access): the tunnel lets exchanges through while one of
// them uses it.
class RadioTunnelUser {
public:
    static constexpr std::string_view interface_name = "radio tunnel user";
    static constexpr bool several_providers = true;
    virtual ~RadioTunnelUser() = default;
    virtual bool using_radio_tunnel() const = 0;
};

}  // namespace qv
