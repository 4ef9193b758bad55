// The firmware catalogue: file names, the CAN level group table, the choice
// of version and file, over temporary firmware folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "firmware/can_level_groups.h"
#include "firmware/firmware_catalogue.h"
#include "firmware/firmware_change.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

// A 32-character name of a group variant: "_" at 26, the letter at 27.
std::string variant_name(int version, char letter)
{
    // The name is 32 characters as long as the version has four digits: "RU612_v_" is 8, the
    // padded version 4, "_CAN_LEVEL_GRP_" 15 and ".bin" 4, so the final "_" lands at 26 and the
    // letter at 27. A version above 9999 widens %04d and shifts both.
    char buf[64];
    std::snprintf(buf, sizeof buf, "RU612_v_%04d_CAN_LEVEL_GRP_%c.bin", version, letter);
    return buf;
}

// A plain release name.
std::string plain_name(int version)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "RU612_v_%04d.bin", version);
    return buf;
}

TEST(FirmwareCatalogueTest, VersionAndVariantAreReadFromTheFileName)
{
    // These checks pin the helper to the layout the parser looks for, so a variant case below
    // cannot pass by accident.
    ASSERT_EQ(variant_name(300, 'B').size(), 32u);
    ASSERT_EQ(variant_name(300, 'B')[26], '_');
    ASSERT_EQ(variant_name(300, 'B')[27], 'B');
    struct Case {
        std::string name;
        std::optional<int> version;
        bool variant;
    };
    // The prefix "RU612_" and the "v" are compared case by case, and position 7 is not. The
    // version is the run of digits from position 8: no digits, a sign or an empty name give
    // nothing. A name is a variant exactly when it has "_" at 26, whatever its length. The last
    // case has 13 x's at 13..25.
    const Case cases[] = {
        {"RU612_v_0105.bin", 105, false},
        {"RU612_vX0105.bin", 105, false},  // position 7 is not examined
        {"RU612_v_9999.bin", 9999, false},
        {"RU612_v_0000.bin", 0, false},
        {"RU612_v_12ab.bin", 12, false},  // the leading digits
        {"RU612_v_7", 7, false},          // a name that ends early
        {"RU612_v_abcd.bin", std::nullopt, false},
        {"RU612_v_", std::nullopt, false},
        {"RU612_v_-105.bin", std::nullopt, false},
        {"RU612_v_+105.bin", std::nullopt, false},
        {"ru612_v_0105.bin", std::nullopt, false},
        {"RU612-v_0105.bin", std::nullopt, false},
        {".RU612_v_0105.bin", std::nullopt, false},
        {"", std::nullopt, false},
        {variant_name(300, 'A'), 300, true},
        {"RU612_v_0300_xxxxxxxxxxxxx_", 300, true},  // "_" at 26 at any length
    };
    // Version and variant are checked separately for every name. The name is streamed so that a
    // failure says which case broke.
    for (const Case& c : cases) {
        EXPECT_EQ(firmware_name_version(c.name), c.version) << c.name;
        EXPECT_EQ(firmware_name_is_variant(c.name), c.variant) << c.name;
    }
}

TEST(FirmwareCatalogueTest, CanLevelGroupTable)
{
    // The ranges as the releases define them.
    const int b_ranges[][2] = {
        {136, 136}, {138, 139}, {142, 143}, {148, 148}, {151, 155}, {161, 162}, {164, 164},
        {166, 169}, {172, 173}, {175, 175}, {177, 182}, {184, 186}, {188, 189}, {191, 191},
        {193, 194}, {198, 199}, {202, 203}, {209, 210}, {214, 214}, {221, 223}, {225, 225},
        {228, 231}, {235, 235}, {237, 237}, {239, 242}, {245, 247}, {249, 251}, {257, 258},
        {260, 262}, {266, 266}, {269, 269}, {274, 277}, {281, 286}, {288, 288}, {290, 291},
        {294, 294}, {296, 301}, {305, 305}, {307, 307}};
    // These levels lie inside 1..307 but belong to no group. They are applied last, so they
    // override the "A" fill.
    const int blank_levels[] = {3, 12, 84, 85, 86, 87, 149, 215, 252, 287, 304};
    std::array<char, 1024> want{};
    // Level 0 and every level above 307 stay blank. Levels 1..307 start as "A", the B ranges
    // overwrite them, and the blanks overwrite again.
    want.fill(' ');
    for (int l = 1; l <= 307; ++l)
        want[static_cast<size_t>(l)] = 'A';
    for (const auto& r : b_ranges)
        for (int l = r[0]; l <= r[1]; ++l)
            want[static_cast<size_t>(l)] = 'B';
    for (int l : blank_levels)
        want[static_cast<size_t>(l)] = ' ';

    const std::array<char, CAN_LEVEL_TABLE_SIZE>& table = can_level_group_table();
    int b_count = 0;
    int a_count = 0;
    for (int l = 0; l < 1024; ++l) {
        EXPECT_EQ(table[static_cast<size_t>(l)], want[static_cast<size_t>(l)]) << "level " << l;
        // The table and the single-level lookup must agree at every index.
        EXPECT_EQ(can_level_group_letter(l), want[static_cast<size_t>(l)]) << "level " << l;
        b_count += table[static_cast<size_t>(l)] == 'B';
        a_count += table[static_cast<size_t>(l)] == 'A';
    }
    // The 39 B ranges cover 91 levels in all, from 136..136 through 305..305 and 307..307.
    EXPECT_EQ(b_count, 91);
    // With 11 blanks this leaves 205 "A" levels. It also means no letter appears anywhere outside
    // 1..307.
    EXPECT_EQ(b_count + a_count + 11, 307);
    // A few levels by hand, and levels outside the table.
    struct Case {
        // The level is 64-bit so that -1, 1024 and 2^40 can be passed. Each of them must give a
        // blank rather than reach outside the table.
        int64_t level;
        char letter;
    };
    for (Case c : {Case{0, ' '}, Case{1, 'A'}, Case{2, 'A'}, Case{3, ' '}, Case{135, 'A'},
                   Case{136, 'B'}, Case{137, 'A'}, Case{149, ' '}, Case{150, 'A'}, Case{287, ' '},
                   Case{306, 'A'}, Case{307, 'B'}, Case{308, ' '}, Case{500, ' '}, Case{1023, ' '},
                   Case{1024, ' '}, Case{-1, ' '}, Case{int64_t{1} << 40, ' '}})
        EXPECT_EQ(can_level_group_letter(c.level), c.letter) << c.level;
}

TEST(FirmwareCatalogueTest, FirmwareFolderBesideTheInstallation)
{
    struct Case {
        std::string program;
        std::string folder;
    };
    // The expected folder is the path up to the second-to-last "/", followed by "firmware/". For
    // example, "/usr/bin/quorvelix" keeps "/usr/". A name with fewer than two "/" gives an empty
    // folder, as "/quorvelix" and "bin/quorvelix" show.
    const Case cases[] = {
        {"/opt/quorvelix/bin/quorvelix", "/opt/quorvelix/firmware/"},
        {"/usr/bin/quorvelix", "/usr/firmware/"},
        {"/bin/quorvelix", "/firmware/"},
        {"/quorvelix", ""},
        {"quorvelix", ""},
        {"bin/quorvelix", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware_folder_for(c.program), c.folder) << c.program;
}

TEST(FirmwareCatalogueTest, MatchUnitChoosesPerGroupOf32)
{
    struct Case {
        std::vector<int> versions;
        int unit;
        std::optional<int> chosen;
    };
    // The expectations read as follows: take the lowest version not below the unit's, then the
    // highest version in that version's block of 32 (v/32). For example, unit 101 with {100,130}
    // skips 100 and takes 130, in block 4 (128..159). Unit 90 takes 100, because 100 is in block 3
    // and 130 is not. When no version reaches the unit, as with 131, the highest overall is taken.
    // An empty catalogue gives nothing.
    const Case cases[] = {
        {{101, 102}, 101, 102},                          // same word: its highest
        {{101, 102}, 102, 102}, {{96, 127}, 96, 127},    // 96..127 is one word
        {{100, 130}, 101, 130},                          // 100 is below, 130's word is next
        {{100, 130}, 90, 100},  {{100, 130}, 131, 130},  // nothing high enough: the highest
        {{5, 9999}, 430, 9999}, {{}, 101, std::nullopt},
    };
    for (const Case& c : cases) {
        FirmwareCatalogue cat;
        for (int v : c.versions)
            cat.add_name(plain_name(v));
        // The versions come back exactly as added. Every case here adds them in ascending order.
        EXPECT_EQ(cat.versions(), c.versions);
        EXPECT_EQ(cat.match_unit(c.unit), c.chosen) << c.unit;
    }
    // The unit's version word reads as the high byte times 100 plus the low byte. So 0x041E is
    // 4*100 + 30 = 430, and 0x0101 is 101.
    EXPECT_EQ(unit_catalogue_version(0x0101), 101);
    EXPECT_EQ(unit_catalogue_version(0x041E), 430);
}

struct RecordingChangeView final : FirmwareChangeView {
    // The row the user leaves active on "Program" (-2: the preselected
    // last row), or nothing for "Cancel".
    std::optional<int> row = -2;
    // Counts the dialogs, so a test can require that none opened in unit-matching mode or when
    // nothing was found.
    int dialogs = 0;
    std::vector<int> listed;
    std::vector<std::string> messages;
    std::vector<std::string> flashed;
    std::optional<int> choose_version_row(const std::vector<int>& versions) override
    {
        ++dialogs;
        listed = versions;
        // The -2 sentinel becomes the last index of the list that was shown. Any other value,
        // including nothing for "Cancel", is returned as given.
        if (row && *row == -2)
            return static_cast<int>(versions.size()) - 1;
        return row;
    }
    void show_message(const std::string& text) override { messages.push_back(text); }
    void flash_given_file(const std::string& path) override { flashed.push_back(path); }
};

TEST(FirmwareCatalogueTest, ChangeListsTheCataloguesVersionsAndFlashesTheChosenFile)
{
    using R = FirmwareChangeResult;
    struct Case {
        const char* name;
        std::vector<std::string> files;
        CatalogueMode mode;
        int64_t can_level;
        uint32_t unit_firmware;
        std::optional<int> row;           // the user's row (-2 the preselected one)
        std::vector<int> listed;          // what the dialog lists
        std::optional<std::string> file;  // what is flashed
        R result = R::FlashStarted;
        // With -1 the expected count follows from the mode in the check below. "no files" and
        // "other files only" set 0, because no dialog opens when the folder holds no firmware.
        int dialogs = -1;  // -1: one in CatalogueAsk mode, else none
    };
    // Across these cases: the dialog lists versions in ascending order whatever the file order,
    // and names that do not start with "RU612_" are ignored. A blank group letter (levels 3, 137
    // and 500) takes the "A" variant. A "B" level with only an "A" file finds nothing, even after
    // the dialog. A plain name of the chosen version wins over its variants.
    const std::vector<Case> cases = {
        {"versions 104 and 210",
         {plain_name(104), plain_name(210)},
         CatalogueAsk,
         1,
         0,
         -2,
         {104, 210},
         plain_name(210)},
        {"first row",
         {plain_name(210), plain_name(104)},
         CatalogueAsk,
         1,
         0,
         0,
         {104, 210},
         plain_name(104)},
        {"cancel",
         {plain_name(104)},
         CatalogueAsk,
         1,
         0,
         std::nullopt,
         {104},
         std::nullopt,
         R::Stopped},
        {"no files", {}, CatalogueAsk, 1, 0, -2, {}, std::nullopt, R::NoneFound, 0},
        {"no files, matching the unit",
         {},
         CatalogueMatchUnit,
         3,
         0x0300,
         std::nullopt,
         {},
         std::nullopt,
         R::NoneFound},
        {"other files only",
         {"readme.txt", ".RU612_v_0105.bin", "KQ612_v_0105.bin"},
         CatalogueAsk,
         1,
         0,
         -2,
         {},
         std::nullopt,
         R::NoneFound,
         0},
        {"unit at 1.01",
         {plain_name(101), plain_name(102)},
         CatalogueMatchUnit,
         1,
         0x0101,
         std::nullopt,
         {},
         plain_name(102)},
        {"level 136 takes B",
         {variant_name(300, 'A'), variant_name(300, 'B'), plain_name(104)},
         CatalogueMatchUnit,
         136,
         0x0300,
         std::nullopt,
         {},
         variant_name(300, 'B')},
        {"level 3 takes A",
         {variant_name(300, 'B'), variant_name(300, 'A')},
         CatalogueMatchUnit,
         3,
         0x0300,
         std::nullopt,
         {},
         variant_name(300, 'A')},
        {"level 500 takes A",
         {variant_name(300, 'B'), variant_name(300, 'A')},
         CatalogueAsk,
         500,
         0,
         -2,
         {300},
         variant_name(300, 'A')},
        {"level 137 takes A",
         {variant_name(300, 'B'), variant_name(300, 'A')},
         CatalogueAsk,
         137,
         0,
         -2,
         {300},
         variant_name(300, 'A')},
        {"no variant of the group",
         {variant_name(300, 'A')},
         CatalogueAsk,
         136,
         0,
         -2,
         {300},
         std::nullopt,
         R::NoneFound},
        {"no variant of the group, matching the unit",
         {variant_name(300, 'A')},
         CatalogueMatchUnit,
         136,
         0x0300,
         std::nullopt,
         {},
         std::nullopt,
         R::NoneFound},
        {"a short name whatever its letter",
         {variant_name(105, 'A'), "RU612_v_0105.bin"},
         CatalogueAsk,
         136,
         0,
         -2,
         {105},
         "RU612_v_0105.bin"},
        {"without variants the letter is A",
         {"RU612_v_0200_CAN_LEVEL_GRPxB.bin", "RU612_v_0200_CAN_LEVEL_GRPxA.bin"},
         CatalogueAsk,
         136,
         0,
         -2,
         {200},
         "RU612_v_0200_CAN_LEVEL_GRPxA.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so files from one case never reach the next.
        test::TempDir dir;
        for (const std::string& f : c.files)
            test::write_bytes(dir.file(f), "x");
        RecordingChangeView view;
        // Replaces the default -2, so a case can pick the first row or cancel.
        view.row = c.row;
        FirmwareChangeRequest request;
        request.mode = c.mode;
        request.can_level = c.can_level;
        request.unit_firmware = c.unit_firmware;
        // The expected paths add the "/" themselves, so the code under test must insert it between
        // the folder and the file name.
        request.folder = dir.path();  // without the final "/"
        EXPECT_EQ(change_firmware(request, view), c.result);
        EXPECT_EQ(view.dialogs, c.dialogs >= 0 ? c.dialogs : c.mode == CatalogueAsk ? 1 : 0);
        EXPECT_EQ(view.listed, c.listed);
        if (c.file) {
            EXPECT_EQ(view.flashed, std::vector<std::string>{dir.path() + "/" + *c.file});
        } else {
            EXPECT_TRUE(view.flashed.empty());
        }
        if (c.result == R::NoneFound) {
            // The installer learns where the program looked.
            EXPECT_EQ(view.messages, std::vector<std::string>{format_text(TXT_NO_FIRMWARE_IN_FOLDER,
                                                                          {dir.path() + "/"})});
            // A non-empty text ensures that the message comparison above cannot pass with two
            // empty strings.
            EXPECT_NE(ui_text(TXT_NO_FIRMWARE_IN_FOLDER), std::string());
        } else {
            EXPECT_TRUE(view.messages.empty());
        }
    }
}

TEST(FirmwareCatalogueTest, LevelWithoutFirmwareSaysSoForVariantVersionsOnly)
{
    // A level whose group is "-" has no firmware; it matters only for a
    // version that comes in group variants.
    struct Case {
        std::vector<std::string> files;
        bool message;
        bool flashed;
    };
    const Case cases[] = {
        {{variant_name(300, 'A'), variant_name(300, 'B')}, true, false},
        {{plain_name(300)}, false, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (const std::string& f : c.files)
            test::write_bytes(dir.file(f), "x");
        RecordingChangeView view;
        FirmwareChangeRequest request;
        request.folder = dir.path();
        request.can_level = 700;
        // Starts at -1, so that the check below proves the hook was actually called with the
        // request's level.
        int asked = -1;
        // The hook takes the place of the table lookup. "-" marks a level that has no firmware.
        request.group_letter = [&](int64_t level) {
            asked = static_cast<int>(level);
            return '-';
        };
        // For the plain file the "-" letter is ignored and the flash goes ahead. Both variants of
        // version 300 present stops the change with the level message.
        EXPECT_EQ(change_firmware(request, view),
                  c.flashed ? FirmwareChangeResult::FlashStarted : FirmwareChangeResult::Stopped);
        EXPECT_EQ(view.messages.empty(), !c.message);
        if (c.message) {
            EXPECT_EQ(view.messages, std::vector<std::string>{ui_text(TXT_NO_FIRMWARE_FOR_LEVEL)});
            EXPECT_EQ(asked, 700);
        }
        EXPECT_EQ(view.flashed.size(), c.flashed ? 1u : 0u);
    }
}

TEST(FirmwareCatalogueTest, MissingFolderSaysWhereItLooked)
{
    // Both modes must fail the same way before any dialog opens.
    for (CatalogueMode mode : {CatalogueAsk, CatalogueMatchUnit}) {
        RecordingChangeView view;
        FirmwareChangeRequest request;
        request.mode = mode;
        request.folder = "/nonexistent/firmware/";
        EXPECT_EQ(change_firmware(request, view), FirmwareChangeResult::NoneFound);
        EXPECT_EQ(view.dialogs, 0);
        EXPECT_TRUE(view.flashed.empty());
        ASSERT_EQ(view.messages.size(), 1u);
        // Only a substring is checked, so the exact wording of the message is free.
        EXPECT_NE(view.messages[0].find("/nonexistent/firmware/"), std::string::npos);
    }
}

}  // namespace
}  // namespace qv
