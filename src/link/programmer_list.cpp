/*
 * Turns a bus's list of devices on the programmer's vendor and product IDs into ProgrammerInfo
 * entries, and sorts them by product string. It also resolves a name the user gave to an attached
 * entry, or to a placeholder for one that has not appeared yet. pick_programmer and
 * programmer_by_name match through names_programmer, which accepts either the path or a non-empty
 * location.
 */
#include "link/programmer_list.h"

#include "link/link.h"
#include "link/usb_location.h"

namespace qv {

AttachedKind attached_kind(const ProgrammerInfo& programmer)
{
    if (programmer.product_string == "USB HID Progr")
        return AttachedKind::Programmer;
    if (programmer.product_string == "USB Bootloader")
        return AttachedKind::Bootloader;
    if (programmer.product_string == "ZIZUD")
        return AttachedKind::Zizud;
    return AttachedKind::Unknown;
}

const char* attached_kind_name(AttachedKind kind)
{
    switch (kind) {
    case AttachedKind::Programmer: return "programmer";
    case AttachedKind::Bootloader: return "bootloader";
    case AttachedKind::Zizud: return "zizud";
    case AttachedKind::Unknown: return "unknown";
    }
    // This is reached only for a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

std::vector<uint16_t> programmer_products()
{
    std::vector<uint16_t> products{PRODUCT_WIDE};
    for (const uint16_t narrow : PRODUCT_NARROW)
        products.push_back(narrow);
    return products;
}

std::vector<ProgrammerInfo> list_programmers(HidBus& bus)
{
    std::vector<ProgrammerInfo> list;
    HidDeviceLister* lister = device_lister(bus);
    if (!lister)
        return list;
    for (HidDeviceInfo& d : lister->enumerate(PROGRAMMER_VENDOR, programmer_products())) {
        ProgrammerInfo p;
        p.name = std::move(d.path);
        p.location = std::move(d.location);
        p.product = d.product;
        // Only the wide product uses 64-byte reports; all three narrow IDs get 8.
        p.report_size = d.product == PRODUCT_WIDE ? 64 : 8;
        p.product_string = std::move(d.product_string);
        list.push_back(std::move(p));
    }
    return list;
}

bool names_programmer(const ProgrammerInfo& programmer, const std::string& name)
{
    // An empty name never matches. "usb-1-1.3" picks whatever device sits in that socket,
    // whichever hidraw node it has now.
    return !name.empty() && (name == programmer.name ||
                             (!programmer.location.empty() && name == programmer.location));
}

ProgrammerPick pick_programmer(const std::vector<ProgrammerInfo>& attached, const std::string& name)
{
    ProgrammerPick pick;
    if (name.empty()) {
        // Without a name, zero or one attached device gives Any, while two or more give Several so
        // the caller must ask which.
        pick.choice = attached.size() > 1 ? ProgrammerChoice::Several : ProgrammerChoice::Any;
        return pick;
    }
    for (const ProgrammerInfo& p : attached) {
        // When several entries match, the first one in list order wins.
        if (names_programmer(p, name)) {
            pick.choice = ProgrammerChoice::Named;
            pick.programmer = p;
            return pick;
        }
    }
    pick.choice = ProgrammerChoice::Unknown;
    return pick;
}

ProgrammerInfo programmer_by_name(const std::vector<ProgrammerInfo>& attached,
                                  const std::string& name)
{
    for (const ProgrammerInfo& p : attached)
        if (names_programmer(p, name))
            return p;
    ProgrammerInfo p;
    p.name = name;
    // For "usb-1-1.3", the prefix is checked at position 0 and "1-1.3" goes to is_usb_port_path.
    // The location is set only when that accepts it, so PickedProgrammerBus later matches by
    // socket rather than by path.
    if (name.rfind("usb-", 0) == 0 && is_usb_port_path(name.substr(4)))
        p.location = name;
    return p;
}

std::string programmer_names_text(const std::vector<ProgrammerInfo>& attached)
{
    std::string text;
    for (const ProgrammerInfo& p : attached) {
        // The separator goes only between entries, so an empty list gives an empty string.
        if (!text.empty())
            text += ", ";
        text += p.name;
        if (!p.location.empty())
            text += " (" + p.location + ")";
    }
    return text;
}

}  // namespace qv
