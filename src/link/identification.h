// Identification of the unit behind the programmer: type, firmware version,
// hardware, variant and serial number, and the verdict whether the program
// may work with it.
#pragma once
#include <string>

#include "link/link.h"
#include "link/unit_facts.h"
#include "link/unit_identifier.h"
#include "platform/event_pump.h"

namespace qv {

// Hardware of family 6, by version 1..24: the text number of its name
// (0 for none) and whether the program supports it.
struct HardwareEntry {
    int name_text;
    bool supported;
};
// Versions 0 and above 24 have no name and are not supported.
HardwareEntry hardware_entry(int version);
constexpr int SUPPORTED_HARDWARE_FAMILY = 6;

// The verdict of check_compatibility.
enum class CompatibilityResult {
    Supported,     // the hardware label is set and device_type is 612
    NoReply,       // the unit did not answer command 0xF4
    NotSupported,  // another family, or hardware the program does not support
};

// The unit answers identification's follow-up requests within this many
// receive turns.
constexpr int IDENTIFY_REPLY_TURNS = 99;

// The windows identification touches.
class IdentificationView {
public:
    virtual ~IdentificationView() = default;
    virtual void set_status(const std::string& text) = 0;
    virtual void set_serial(const std::string& text) = 0;
    virtual void set_hardware(const std::string& text) = 0;
    // Blocking firmware dialog (Exit program / Change firmware / Try again).
    virtual void firmware_error_dialog(const std::string& text) = 0;
    // Build the tools panel and settings pages, grow the window to 705
    // pixels and read the configuration silently.
    virtual void unit_accepted() = 0;
};

class UnitIdentification final : public UnitIdentifier {
public:
    UnitIdentification(Link& link, UnitFacts& facts, IdentificationView& view, EventPump& events,
                       const bool& skip_version_check)
        : link_(link),
          facts_(facts),
          view_(view),
          events_(events),
          skip_version_check_(skip_version_check)
    {
    }

    IdentifyResult identify_unit() override;
    CompatibilityResult check_compatibility();

private:
    Link& link_;
    UnitFacts& facts_;
    IdentificationView& view_;
    EventPump& events_;
    const bool& skip_version_check_;
};

}  // namespace qv
