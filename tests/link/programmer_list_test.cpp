// Several programmers on one bus: the list with names, locations, widths
// and kinds; picking one by name or location; the bus that opens only the
// picked one (and the bootloader that comes up in its place); several buses
// as one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/hid_device_server.h"
#include "link/hid_listing.h"
#include "link/link.h"
#include "link/programmer_bus.h"
#include "link/programmer_list.h"
#include "settings/temp_dir.h"

namespace qv::test {
namespace {

// A device that only says which entry it was opened as.
class OpenedDevice final : public HidDevice {
public:
    // Remembers the path of the entry it was opened from. Writes report their full length, and
    // reads return 0.
    explicit OpenedDevice(std::string path) : path(std::move(path)) {}
    // Answers with the product string the link accepts as a programmer, whatever the listing said.
    int product_string(std::wstring& out) override
    {
        out = L"USB HID Progr";
        return 0;
    }
    int write(const uint8_t*, size_t length) override { return static_cast<int>(length); }
    int read_timeout(uint8_t*, size_t, int) override { return 0; }
    int read(uint8_t*, size_t) override { return 0; }
    int set_nonblocking(int) override { return 0; }
    std::string path;
};

// A bus that lists what the test attached, in that order, and opens an
// entry by its path.
class ListedBus final : public HidBus, public HidDeviceLister {
public:
    int init() override { return 0; }
    // Opens the first entry with this vendor and product, as a bus without a pick would.
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override
    {
        for (const HidDeviceInfo& d : devices)
            if (d.vendor == vendor && d.product == product)
                return std::make_unique<OpenedDevice>(d.path);
        return nullptr;
    }
    // Lists entries in attach order, each once for every matching product ID given.
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override
    {
        std::vector<HidDeviceInfo> found;
        for (const HidDeviceInfo& d : devices)
            for (const uint16_t p : products)
                if (d.vendor == vendor && d.product == p)
                    found.push_back(d);
        return found;
    }
    // Opens only an entry with the same path and product. Every call is counted, so a test can see
    // which bus of a set was asked.
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override
    {
        ++opens_by_path;
        for (const HidDeviceInfo& d : devices)
            if (d.path == device.path && d.product == device.product)
                return std::make_unique<OpenedDevice>(d.path);
        return nullptr;
    }
    void attach(std::string path, std::string location, uint16_t product,
                std::string product_string = "USB HID Progr", uint16_t vendor = PROGRAMMER_VENDOR)
    {
        devices.push_back(
            {std::move(path), std::move(location), vendor, product, std::move(product_string)});
    }

    std::vector<HidDeviceInfo> devices;
    int opens_by_path = 0;
};

std::string opened_path(const std::unique_ptr<HidDevice>& device)
{
    const auto* d = dynamic_cast<const OpenedDevice*>(device.get());
    return d ? d->path : "<none>";
}

// list_programmers keeps only the programmer vendor's entries with programmer product IDs, in bus
// order. The report width follows the product ID, and the kind follows the product string, with
// "USB HID Device" giving Unknown.
TEST(ProgrammerList, EveryProgrammerWithItsNameLocationWidthAndKind)
{
    ListedBus bus;
    bus.attach("/dev/hidraw3", "usb-1-1.3", PRODUCT_WIDE);
    bus.attach("/dev/hidraw5", "usb-1-1.4", PRODUCT_NARROW[0]);
    // An empty location stays empty in the list.
    bus.attach("/dev/hidraw6", "", PRODUCT_NARROW[2], "USB Bootloader");
    bus.attach("/dev/hidraw7", "usb-2-1", PRODUCT_WIDE, "ZIZUD");
    bus.attach("/dev/hidraw8", "usb-2-2", PRODUCT_NARROW[1], "USB HID Device");
    // Listed in the bus's order. Not the programmer's: another vendor,
    // another product of the vendor.
    bus.attach("/dev/hidraw1", "usb-1-2", PRODUCT_WIDE, "USB HID Progr", 0x046D);
    bus.attach("/dev/hidraw2", "usb-1-5", 0x4F58);

    const std::vector<ProgrammerInfo> list = list_programmers(bus);
    const struct {
        const char* name;
        const char* location;
        uint16_t product;
        int report_size;
        AttachedKind kind;
        const char* kind_name;
    } expected[] = {
        {"/dev/hidraw3", "usb-1-1.3", PRODUCT_WIDE, 64, AttachedKind::Programmer, "programmer"},
        {"/dev/hidraw5", "usb-1-1.4", PRODUCT_NARROW[0], 8, AttachedKind::Programmer, "programmer"},
        {"/dev/hidraw6", "", PRODUCT_NARROW[2], 8, AttachedKind::Bootloader, "bootloader"},
        {"/dev/hidraw7", "usb-2-1", PRODUCT_WIDE, 64, AttachedKind::Zizud, "zizud"},
        {"/dev/hidraw8", "usb-2-2", PRODUCT_NARROW[1], 8, AttachedKind::Unknown, "unknown"},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].location, expected[i].location);
        EXPECT_EQ(list[i].product, expected[i].product);
        EXPECT_EQ(list[i].report_size, expected[i].report_size);
        EXPECT_EQ(attached_kind(list[i]), expected[i].kind);
        EXPECT_STREQ(attached_kind_name(attached_kind(list[i])), expected[i].kind_name);
    }
    // Names are joined with ", ", each followed by its location in parentheses when it has one.
    EXPECT_EQ(programmer_names_text({list[0], list[2]}), "/dev/hidraw3 (usb-1-1.3), /dev/hidraw6");
}

// An empty name gives Any when at most one is attached and Several otherwise. A name must equal an
// entry's path or location exactly; a partial or unattached name gives Unknown with no programmer.
TEST(ProgrammerList, PickingByNameOrLocation)
{
    ListedBus bus;
    bus.attach("/dev/hidraw3", "usb-1-1.3", PRODUCT_WIDE);
    bus.attach("/dev/hidraw5", "usb-1-1.4", PRODUCT_WIDE);
    bus.attach("/tmp/unit.sock", "", PRODUCT_NARROW[0]);
    const std::vector<ProgrammerInfo> two = list_programmers(bus);
    const std::vector<ProgrammerInfo> one(two.begin(), two.begin() + 1);

    const struct {
        const std::vector<ProgrammerInfo>* attached;
        const char* name;
        ProgrammerChoice choice;
        const char* picked;
    } cases[] = {
        {&two, "", ProgrammerChoice::Several, ""},
        {&one, "", ProgrammerChoice::Any, ""},
        {nullptr, "", ProgrammerChoice::Any, ""},
        {&two, "/dev/hidraw5", ProgrammerChoice::Named, "/dev/hidraw5"},
        {&two, "usb-1-1.3", ProgrammerChoice::Named, "/dev/hidraw3"},
        {&two, "usb-1-1.4", ProgrammerChoice::Named, "/dev/hidraw5"},
        {&two, "/tmp/unit.sock", ProgrammerChoice::Named, "/tmp/unit.sock"},
        {&one, "usb-1-1.4", ProgrammerChoice::Unknown, ""},
        {&two, "/dev/hidraw4", ProgrammerChoice::Unknown, ""},
        {&two, "hidraw3", ProgrammerChoice::Unknown, ""},
        {&two, "1-1.3", ProgrammerChoice::Unknown, ""},
        {nullptr, "/dev/hidraw3", ProgrammerChoice::Unknown, ""},
    };
    // Rows with a null list run against this empty one.
    const std::vector<ProgrammerInfo> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " +
                     std::to_string(c.attached ? c.attached->size() : 0));
        const ProgrammerPick pick = pick_programmer(c.attached ? *c.attached : none, c.name);
        EXPECT_EQ(pick.choice, c.choice);
        EXPECT_EQ(pick.programmer.has_value(), c.choice == ProgrammerChoice::Named);
        if (pick.programmer) {
            EXPECT_EQ(pick.programmer->name, c.picked);
        }
    }
}

// programmer_by_name returns a matching attached entry with its location. Otherwise a name shaped
// like a USB port path becomes both name and location, and anything else is a bare path.
TEST(ProgrammerList, ANameNotAttachedYetStandsForItsPlaceOrPath)
{
    ListedBus bus;
    bus.attach("/dev/hidraw3", "usb-1-1.3", PRODUCT_WIDE);
    const std::vector<ProgrammerInfo> list = list_programmers(bus);
    const struct {
        const char* name;
        const char* picked_name;
        const char* location;
    } cases[] = {
        {"/dev/hidraw3", "/dev/hidraw3", "usb-1-1.3"},  // attached: with its location
        {"usb-1-1.3", "/dev/hidraw3", "usb-1-1.3"},
        {"usb-2-4.1", "usb-2-4.1", "usb-2-4.1"},  // a place to wait at
        {"/dev/hidraw9", "/dev/hidraw9", ""},     // a path
        {"usb-x", "usb-x", ""},                   // not a port path: a path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgrammerInfo p = programmer_by_name(list, c.name);
        EXPECT_EQ(p.name, c.picked_name);
        EXPECT_EQ(p.location, c.location);
    }
}

TEST(PickedProgrammerBus, OpensOnlyThePickedOneAndWhatComesUpInItsPlace)
{
    ListedBus bus;
    bus.attach("/dev/hidraw3", "usb-1-1.3", PRODUCT_WIDE);
    bus.attach("/dev/hidraw5", "usb-1-1.4", PRODUCT_WIDE);
    const std::vector<ProgrammerInfo> list = list_programmers(bus);
    // The pick is the entry at usb-1-1.4, which is /dev/hidraw5.
    PickedProgrammerBus picked(bus, *pick_programmer(list, "usb-1-1.4").programmer);

    // The plain bus opens the first of the product; the picked bus its own.
    EXPECT_EQ(opened_path(bus.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/dev/hidraw3");
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/dev/hidraw5");
    // Only an entry at the picked location opens, and it must match the product asked for.
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_NARROW[0])), "<none>");
    // Listing through the picked bus shows only the picked entry.
    ASSERT_EQ(picked.enumerate(PROGRAMMER_VENDOR, programmer_products()).size(), 1u);

    // The unit restarts into its bootloader: the programmer goes, the
    // bootloader comes up in the same socket as another node; the other
    // programmer stays.
    bus.devices.erase(bus.devices.begin() + 1);
    bus.attach("/dev/hidraw9", "usb-1-1.4", PRODUCT_WIDE, "USB Bootloader");
    // The pick follows the location: a new path in the same socket opens, though its product
    // string is a bootloader's.
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/dev/hidraw9");

    // Unplugged altogether: nothing, not the other programmer.
    bus.devices.pop_back();
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "<none>");
    EXPECT_TRUE(picked.enumerate(PROGRAMMER_VENDOR, programmer_products()).empty());

    // The link opens through it as through any bus.
    bus.attach("/dev/hidraw10", "usb-1-1.4", PRODUCT_NARROW[0]);
    VirtualClock clock;
    Link link(picked, clock);
    // The wide probe finds nothing at the location, so the link goes on to the narrow ID and opens
    // with 8-byte reports.
    EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
    EXPECT_FALSE(link.wide_reports);
    EXPECT_EQ(dynamic_cast<OpenedDevice*>(link.handle())->path, "/dev/hidraw10");
}

// Entries with no location are matched by path alone, so the other socket never opens, not even
// through open_device.
TEST(PickedProgrammerBus, WithoutALocationThePathAloneCounts)
{
    ListedBus bus;
    bus.attach("/tmp/a.sock", "", PRODUCT_WIDE);
    bus.attach("/tmp/b.sock", "", PRODUCT_WIDE);
    PickedProgrammerBus picked(bus, programmer_by_name(list_programmers(bus), "/tmp/b.sock"));
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/tmp/b.sock");
    EXPECT_EQ(picked.open_device(bus.devices[0]), nullptr);
    EXPECT_EQ(opened_path(picked.open_device(bus.devices[1])), "/tmp/b.sock");
}

// A set lists its buses' entries in bus order and opens a picked entry through the bus that listed
// it; a plain open takes the first bus that has the product.
TEST(HidBusSet, ListsEveryBusAndOpensThroughTheOneThatListed)
{
    auto a = std::make_unique<ListedBus>();
    auto b = std::make_unique<ListedBus>();
    a->attach("/tmp/a.sock", "", PRODUCT_NARROW[0]);
    b->attach("/tmp/b.sock", "", PRODUCT_WIDE);
    // Kept before ownership moves into the set, so the bus's counter can be read afterwards.
    ListedBus* b_raw = b.get();
    std::vector<std::unique_ptr<HidBus>> buses;
    buses.push_back(std::move(a));
    buses.push_back(std::move(b));
    HidBusSet set(std::move(buses));
    ASSERT_EQ(set.init(), 0);

    const std::vector<ProgrammerInfo> list = list_programmers(set);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "/tmp/a.sock");
    EXPECT_EQ(list[1].name, "/tmp/b.sock");
    EXPECT_EQ(pick_programmer(list, "").choice, ProgrammerChoice::Several);

    PickedProgrammerBus picked(set, *pick_programmer(list, "/tmp/b.sock").programmer);
    EXPECT_EQ(opened_path(picked.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/tmp/b.sock");
    // Only the listing bus was asked to open by path.
    EXPECT_EQ(b_raw->opens_by_path, 1);
    // Without a pick, the first bus that has the product.
    EXPECT_EQ(opened_path(set.open(PROGRAMMER_VENDOR, PRODUCT_NARROW[0])), "/tmp/a.sock");
    EXPECT_EQ(opened_path(set.open(PROGRAMMER_VENDOR, PRODUCT_WIDE)), "/tmp/b.sock");
    EXPECT_EQ(opened_path(set.open(PROGRAMMER_VENDOR, PRODUCT_NARROW[1])), "<none>");
}

// A device server whose socket is not there names itself as the reason,
// through a set of buses and a picked bus too; one that answered does not.
TEST(DeviceServerBus, ASocketNobodyListensOnIsNamedAsUnreachable)
{
    TempDir dir;
    // A socket path in a fresh temporary directory, where nothing listens.
    const std::string missing = dir.file("none.sock");
    auto server = std::make_unique<DeviceServerBus>(missing);
    server->reply_grace_ms = 200;
    DeviceServerBus* raw = server.get();
    EXPECT_TRUE(raw->unreachable_servers().empty()) << "nothing tried yet";
    std::vector<std::unique_ptr<HidBus>> buses;
    buses.push_back(std::make_unique<ListedBus>());
    buses.push_back(std::move(server));
    HidBusSet set(std::move(buses));
    EXPECT_TRUE(list_programmers(set).empty());
    // After listing finds nothing, the set names the unreachable server.
    EXPECT_EQ(set.unreachable_servers(), std::vector<std::string>{missing});
    // A direct open fails too and still names the path only once.
    EXPECT_EQ(raw->open(PROGRAMMER_VENDOR, PRODUCT_WIDE), nullptr);
    EXPECT_EQ(raw->unreachable_servers(), std::vector<std::string>{missing});
    ProgrammerInfo someone;
    someone.name = missing;
    PickedProgrammerBus picked(set, someone);
    // The picked bus passes the question through to the set it wraps.
    EXPECT_EQ(picked.unreachable_servers(), std::vector<std::string>{missing});
}

}  // namespace
}  // namespace qv::test
