/*
 * Maps a hidraw node to the USB port path of the device it sits on. The node's name is put under
 * the sysfs hidraw class folder, that link is resolved to a real path, and the path is cut back
 * one folder at a time until a folder name passes is_usb_port_path.
 */
#include "link/usb_location.h"

#include <climits>
#include <cstdlib>

namespace qv {

namespace {

// Decimal digits, at least one.
bool digits_at(const std::string& s, size_t& i)
{
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i > start;
}

}  // namespace

bool is_usb_port_path(const std::string& name)
{
    size_t i = 0;
    // A digit run and then '-': "1-1.3" passes here, while "usb1" fails on its first character.
    if (!digits_at(name, i) || i >= name.size() || name[i] != '-')
        return false;
    ++i;
    if (!digits_at(name, i))
        return false;
    while (i < name.size()) {
        // Any other character ends the test, so "1-1.3:1.0" fails at ':'.
        if (name[i] != '.')
            return false;
        ++i;
        if (!digits_at(name, i))
            return false;
    }
    return true;
}

std::string usb_location_of_hidraw(const std::string& sysfs_root, const std::string& hidraw_path)
{
    const size_t slash = hidraw_path.rfind('/');
    const std::string node =
        slash == std::string::npos ? hidraw_path : hidraw_path.substr(slash + 1);
    // Only the last component is used, so "/dev/hidraw3" and "hidraw3" give the same link.
    if (node.empty() || node == "." || node == "..")
        return {};
    const std::string link = sysfs_root + "/class/hidraw/" + node;
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved))
        return {};
    // Walk up from the hidraw folder: .../1-1/1-1.3/1-1.3:1.0/0003:12AA:F1C9.0004/hidraw/hidraw3
    std::string path = resolved;
    // The deepest qualifying folder wins, so the device itself is found before any hub above it.
    while (!path.empty()) {
        const size_t cut = path.rfind('/');
        if (cut == std::string::npos)
            break;
        const std::string folder = path.substr(cut + 1);
        if (is_usb_port_path(folder))
            return "usb-" + folder;
        path.resize(cut);
    }
    return {};
}

}  // namespace qv
