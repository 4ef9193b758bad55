// The unit's emergency/service PIN: four bytes at 0x4C1-0x4C4, one digit
// value 0-9 each (not a character), first digit first. A new PIN is written
// as five bytes, the four digits and a zero at 0x4C5, then the unit is told
// to take its new configuration (command 9).
//
// The PIN is a secret: it is shown only in its own entry field. Its reads
// and writes run as secret traffic, so the link's report observers (the
// console's traffic log) see their frame text masked, and the bytes are
// wiped from the link's frame buffer and from every buffer of ours as soon
// as they have been used.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/link.h"
#include "link/unit_facts.h"

namespace qv {

constexpr uint16_t SERVICE_PIN_ADDRESS = 0x4C1;
constexpr int SERVICE_PIN_DIGITS = 4;
// The digits and the zero byte after them.
constexpr unsigned SERVICE_PIN_WRITE_LENGTH = 5;
// Firmware 4.18 and later keep a service PIN.
constexpr uint32_t SERVICE_PIN_FIRMWARE = 0x0412;

using PinDigits = std::array<uint8_t, SERVICE_PIN_DIGITS>;

bool has_service_pin(uint32_t firmware_version);

// The entry's text for the stored bytes: each 0-9 as its digit, any other
// byte as "?".
std::string pin_text(const PinDigits& bytes);

// The digit values of a text of exactly four characters "0"-"9"; nothing
// for any other text.
std::optional<PinDigits> parse_pin(std::string_view text);

enum class PinSave {
    Invalid,     // not four digits: nothing was written
    Saved,       // written, verified and the unit told (command 9)
    WriteError,  // the write or its read-back failed
};

class ServicePin {
public:
    ServicePin(Link& link, const UnitFacts& facts) : link_(link), facts_(facts) {}

    // The stored PIN as the entry shows it; nothing when the read failed.
    std::optional<std::string> read_pin();
    // Checks the text, writes it and tells the unit.
    PinSave save_pin(std::string_view text);

private:
    // Overwrites the PIN bytes of the last memory reply in rx_frame.
    void wipe_rx_frame();

    Link& link_;
    const UnitFacts& facts_;
};

}  // namespace qv
