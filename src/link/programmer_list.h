// The programmers attached to one PC, each with a name that picks it: the
// hidraw node ("/dev/hidraw3"), or where it is plugged ("usb-1-1.3", which
// stays the same across replugs into the same socket). Behind a device
// server the name is the server's socket; the simulator's programmer is
// "simulated".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/hid_bus.h"
#include "link/hid_listing.h"

namespace qv {

struct ProgrammerInfo {
    std::string name;      // the device's path on its bus
    std::string location;  // "usb-1-1.3"; empty where the bus has none
    uint16_t product = 0;
    int report_size = 64;  // 64 for the wide product, 8 for the narrow ones
    std::string product_string;
};

// What the device says it is, by its product string, as the link tells
// them apart when it opens one.
enum class AttachedKind {
    Programmer,  // "USB HID Progr"
    Bootloader,  // "USB Bootloader": a unit waiting in its bootloader
    Zizud,       // "ZIZUD"
    Unknown,     // anything else on the programmer's IDs: not worked with
};
AttachedKind attached_kind(const ProgrammerInfo& programmer);
// "programmer", "bootloader", "zizud", "unknown".
const char* attached_kind_name(AttachedKind kind);

// The product IDs of the programmer, wide first.
std::vector<uint16_t> programmer_products();

// Every attached device of the programmer's vendor and products; nothing
// on a bus that keeps no list.
std::vector<ProgrammerInfo> list_programmers(HidBus& bus);

// Whether `name` is the programmer's name or its location.
bool names_programmer(const ProgrammerInfo& programmer, const std::string& name);

enum class ProgrammerChoice {
    Any,      // no name given and at most one attached: the bus as it is
    Named,    // the programmer the name gives
    Several,  // no name given, and more than one is attached
    Unknown,  // the name gives none of the attached ones
};

struct ProgrammerPick {
    ProgrammerChoice choice = ProgrammerChoice::Any;
    std::optional<ProgrammerInfo> programmer;  // with Named
};

// The choice for `name` (empty: none given) among `attached`.
ProgrammerPick pick_programmer(const std::vector<ProgrammerInfo>& attached,
                               const std::string& name);

// The programmer `name` stands for, attached or not yet: the attached one it
// names, else one known only by the name, as a USB location when it reads
// as one ("usb-1-1.3"), else as a path. A window waits for it to appear.
ProgrammerInfo programmer_by_name(const std::vector<ProgrammerInfo>& attached,
                                  const std::string& name);

// The attached ones' names for a message: "/dev/hidraw3 (usb-1-1.3), /dev/hidraw5".
std::string programmer_names_text(const std::vector<ProgrammerInfo>& attached);

}  // namespace qv
