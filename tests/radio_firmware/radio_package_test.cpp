/*
 * Checks read_radio_package, which takes a zip archive's bytes and returns the dat and bin entries
 * named in its manifest.json, and parse_manifest, which reads that manifest's application items.
 * Archives are built in memory, either as whole packages or from a ZipPlan whose fields each break
 * one property. Each rejected archive therefore differs from an accepted one by a single change.
 * Size limits, entry methods and flags, CRCs, header agreement, comment length, disk number and
 * manifest contents are covered, as are the fuzz corpus seeds on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "radio_firmware/radio_package.h"
#include "radio_firmware/zip_builder.h"

namespace qv {
namespace {

using test::build_package;
using test::build_zip;
using test::manifest_text;
using test::pattern_bytes;
using test::ZipPlan;

// SizeLimits shows 140 as the smallest dat and 1000 as the smallest bin accepted, so these
// defaults sit on and above the limits.
const std::string DAT = pattern_bytes(140, 1);
const std::string BIN = pattern_bytes(1500, 2);

TEST(RadioPackage, AcceptsEitherOrderOfTheManifest)
{
    for (bool dat_first : {false, true}) {
        const auto package = read_radio_package(build_package(DAT, BIN, dat_first));
        ASSERT_TRUE(package) << dat_first;
        EXPECT_EQ(package->dat, DAT);
        EXPECT_EQ(package->bin, BIN);
    }
}

TEST(RadioPackage, SizeLimits)
{
    struct Case {
        size_t dat, bin;
        bool ok;
    };
    // Each limit is tested on both sides: dat 139 is refused and 140 accepted; bin 999 is refused
    // and 1000 accepted.
    const Case cases[] = {
        {139, 1500, false},
        {140, 1500, true},
        {140, 1000, true},
        {140, 999, false},
    };
    for (const Case& c : cases) {
        const std::string zip = build_package(pattern_bytes(c.dat, 3), pattern_bytes(c.bin, 4));
        EXPECT_EQ(read_radio_package(zip).has_value(), c.ok) << c.dat << " " << c.bin;
    }
}

// Three stored entries with the bin first and the manifest last; RejectsBrokenArchives checks this
// plan is accepted before changing it.
ZipPlan good_plan()
{
    ZipPlan plan;
    plan.entries.push_back({"app.bin", BIN});
    plan.entries.push_back({"app.dat", DAT});
    plan.entries.push_back(
        {"manifest.json", manifest_text("bin_file", "app.bin", "dat_file", "app.dat")});
    return plan;
}

TEST(RadioPackage, RejectsBrokenArchives)
{
    struct Case {
        const char* what;
        void (*change)(ZipPlan&);
    };
    // In zip terms, method 8 is deflate, and flag 0x0008 marks sizes kept in a data descriptor
    // after the data.
    const Case cases[] = {
        {"deflated entry before the manifest", [](ZipPlan& s) { s.entries[0].method = 8; }},
        {"flagged entry", [](ZipPlan& s) { s.entries[1].flags = 0x0008; }},
        {"CRC mismatch", [](ZipPlan& s) { s.entries[1].bad_crc = true; }},
        {"local header size differs", [](ZipPlan& s) { s.entries[0].local_size_differs = true; }},
        {"comment length too long",
         [](ZipPlan& s) {
             s.comment = "hello";
             s.comment_length_delta = 1;
         }},
        {"comment length too short",
         [](ZipPlan& s) {
             s.comment = "hello";
             s.comment_length_delta = -1;
         }},
        {"second disk", [](ZipPlan& s) { s.disk = 1; }},
        {"no manifest", [](ZipPlan& s) { s.entries[2].name = "other.json"; }},
        {"manifest names a missing file",
         [](ZipPlan& s) {
             s.entries[2].data = manifest_text("bin_file", "x.bin", "dat_file", "app.dat");
         }},
        {"manifest with another key",
         [](ZipPlan& s) {
             s.entries[2].data = manifest_text("bin_file", "app.bin", "sig_file", "app.dat");
         }},
    };
    ASSERT_TRUE(read_radio_package(build_zip(good_plan())));
    for (const Case& c : cases) {
        ZipPlan plan = good_plan();
        c.change(plan);
        EXPECT_FALSE(read_radio_package(build_zip(plan))) << c.what;
    }
}

TEST(RadioPackage, CommentOfRightLengthAccepted)
{
    ZipPlan plan = good_plan();
    // A 300-byte comment whose recorded length matches is accepted, unlike the two off-by-one
    // comment cases.
    plan.comment = std::string(300, 'c');
    EXPECT_TRUE(read_radio_package(build_zip(plan)));
}

TEST(RadioPackage, DeflatedEntryAfterTheWantedOnesDoesNotMatter)
{
    ZipPlan plan = good_plan();
    // A deflated entry after the three wanted ones is accepted, while the first rejection case
    // refuses a deflated entry placed before the manifest.
    plan.entries.push_back({"readme.txt", "compressed", 8});
    EXPECT_TRUE(read_radio_package(build_zip(plan)));
}

TEST(RadioPackage, ShortFileRejected)
{
    const std::string zip = build_package(DAT, BIN);
    // A real package cut to 1199 bytes is refused, as are 2000 zero bytes.
    EXPECT_FALSE(read_radio_package(zip.substr(0, 1199)));
    EXPECT_FALSE(read_radio_package(std::string(2000, '\0')));
}

TEST(RadioManifest, ReadsTheApplicationsDatAndBinItemsAndRefusesTheRest)
{
    const auto both = parse_manifest(manifest_text("dat_file", "a.dat", "bin_file", "b.bin"));
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_FALSE((*both)[0].is_bin);
    EXPECT_EQ((*both)[0].name, "a.dat");
    EXPECT_TRUE((*both)[1].is_bin);
    EXPECT_EQ((*both)[1].name, "b.bin");

    // The first item without a comma ends the list, whatever follows.
    const auto one =
        parse_manifest("{\"manifest\":{\"application\":{\"bin_file\":\"x.bin\"}garbage");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);

    // Items outside "application", an unterminated string, a trailing comma and empty text are all
    // refused.
    EXPECT_FALSE(parse_manifest("{\"manifest\":{\"softdevice\":{\"bin_file\":\"x.bin\"}}}"));
    EXPECT_FALSE(parse_manifest("{\"manifest\":{\"application\":{\"bin_file\":\"x.bin"));
    EXPECT_FALSE(parse_manifest("{\"manifest\":{\"application\":{\"bin_file\":\"x.bin\",}"));
    EXPECT_FALSE(parse_manifest(""));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The fuzz seeds are real packages, so that fuzzing starts deep inside.
TEST(RadioPackage, FuzzSeedsAreAccepted)
{
    // QV_SOURCE_DIR comes from the build; each seed is read with a cap of 1 << 20 bytes, that is 1
    // MiB.
    const std::string dir = std::string(QV_SOURCE_DIR) + "/fuzz/corpus/radio_package_fuzz/";
    for (const char* name : {"bin_first.zip", "dat_first.zip"}) {
        std::string bytes;
        ASSERT_EQ(read_regular_file(dir + name, 1 << 20, bytes), FileResult::Ok) << name;
        const auto package = read_radio_package(bytes);
        ASSERT_TRUE(package) << name;
        EXPECT_EQ(package->dat.size(), 140u);
        EXPECT_EQ(package->bin.size(), 1000u);
    }
}

}  // namespace
}  // namespace qv
