/*
 * Sets up the two link rigs. Both send each unit text into their console vector. Opening the
 * programmer is checked with non-fatal gtest expectations.
 */
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace qv::test {

namespace {

Subscription collect_console(Link& link, std::vector<std::string>& console)
{
    return link.unit_text.attach([&console](const uint8_t* text, size_t n) {
        console.emplace_back(reinterpret_cast<const char*>(text), n);
    });
}

}  // namespace

SimLinkRig::SimLinkRig(uint16_t product) : console_attached(collect_console(link, console))
{
    bus.plug_programmer(product);
    EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
}

FakeLinkRig::FakeLinkRig() : console_attached(collect_console(link, console)) {}

std::shared_ptr<FakeHidState> FakeLinkRig::open(int report_size, const wchar_t* product)
{
    // Report size 64 picks the wide product ID, and any other size picks the first narrow one.
    dev = bus.add(PROGRAMMER_VENDOR, report_size == 64 ? PRODUCT_WIDE : PRODUCT_NARROW[0], product);
    EXPECT_NE(link.open_programmer(), OpenResult::Nothing);
    EXPECT_EQ(link.report_size, report_size);
    return dev;
}

size_t FakeLinkRig::polls() const
{
    size_t n = 0;
    // Counts written reports whose second byte is 0x60; reports of one byte or none are skipped.
    if (dev)
        for (const Report& r : dev->written)
            if (r.size() > 1 && r[1] == 0x60)
                ++n;
    return n;
}

}  // namespace qv::test
