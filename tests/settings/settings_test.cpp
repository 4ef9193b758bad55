/*
 * Tests Settings, which loads and saves a binary record made of one update-check byte and then
 * zero-terminated texts: the language, four folders and FILTER_TEXT_COUNT filter texts. The tests
 * fix the exact byte layout and how short or over-long files and values are handled. They also fix
 * the SETTINGS_FILE_MAX bound on both reading and writing, and check that loading falls back to
 * defaults when the file is missing or is not a regular file. cut_utf8, which shortens text to a
 * byte limit without splitting a character, is tested on its own.
 */
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// The file bytes of a fully filled settings record.
std::string full_file()
{
    // Field order: check byte, language, then the last, log, spare and config folders, then every
    // filter text, each text followed by one zero byte.
    std::string f;
    f.push_back(1);
    f += std::string("pl_PL") + '\0';
    f += std::string("/home/u/firmware") + '\0';
    f += std::string("/home/u/logs") + '\0';
    f += std::string("/home/u/spare") + '\0';
    f += std::string("/home/u/configs") + '\0';
    for (int i = 1; i <= FILTER_TEXT_COUNT; ++i)
        f += "tag" + std::to_string(i) + '\0';
    return f;
}

void expect_defaults(const Settings& s)
{
    EXPECT_TRUE(s.update_check);
    EXPECT_EQ(s.language, "");
    EXPECT_EQ(s.last_folder, "");
    EXPECT_EQ(s.log_folder, "");
    EXPECT_EQ(s.spare_folder, "");
    EXPECT_EQ(s.config_folder, "");
    for (const std::string& f : s.filter_texts)
        EXPECT_EQ(f, "");
}

TEST(SettingsFile, MissingFileGivesDefaultsQuietly)
{
    TempDir dir;
    Settings s(dir.file(".quorvelix"));
    // Non-default values are set first, so the test proves that a failed load puts the defaults
    // back rather than leaving old values.
    s.language = "left over";
    s.update_check = false;
    EXPECT_FALSE(s.load_settings());
    expect_defaults(s);
}

TEST(SettingsFile, ShortFiles)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool update_check;
        const char* language;
        const char* last_folder;
    } cases[] = {
        {"empty file", std::string(), true, "", ""},
        {"only the byte 0", std::string(1, '\0'), false, "", ""},
        {"only the byte 1", std::string(1, '\1'), true, "", ""},
        {"any non-zero byte checks", std::string(1, '\x7f'), true, "", ""},
        {"language without terminator", std::string("\0de", 3), false, "de", ""},
        {"one folder, nothing after", std::string("\1cs\0/fw\0", 8), true, "cs", "/fw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::write_bytes(dir.file("s"), c.bytes);
        Settings s(dir.file("s"));
        // The return value is not checked, since short files are only about which fields are
        // filled.
        s.load_settings();
        EXPECT_EQ(s.update_check, c.update_check);
        EXPECT_EQ(s.language, c.language);
        EXPECT_EQ(s.last_folder, c.last_folder);
        EXPECT_EQ(s.log_folder, "");
        EXPECT_EQ(s.config_folder, "");
        for (const std::string& f : s.filter_texts)
            EXPECT_EQ(f, "");
    }
}

TEST(SettingsFile, ReadsEveryField)
{
    TempDir dir;
    test::write_bytes(dir.file("s"), full_file());
    Settings s(dir.file("s"));
    EXPECT_TRUE(s.load_settings());
    EXPECT_TRUE(s.update_check);
    EXPECT_EQ(s.language, "pl_PL");
    EXPECT_EQ(s.last_folder, "/home/u/firmware");
    EXPECT_EQ(s.log_folder, "/home/u/logs");
    EXPECT_EQ(s.spare_folder, "/home/u/spare");
    EXPECT_EQ(s.config_folder, "/home/u/configs");
    for (int i = 0; i < FILTER_TEXT_COUNT; ++i)
        EXPECT_EQ(s.filter_texts[i], "tag" + std::to_string(i + 1));
}

TEST(SettingsFile, SavedBytesAreExact)
{
    TempDir dir;
    Settings s(dir.file("s"));
    s.update_check = true;
    s.language = "pl_PL";
    s.last_folder = "/home/u/firmware";
    s.log_folder = "/home/u/logs";
    s.spare_folder = "/home/u/spare";
    s.config_folder = "/home/u/configs";
    for (int i = 0; i < FILTER_TEXT_COUNT; ++i)
        s.filter_texts[i] = "tag" + std::to_string(i + 1);
    ASSERT_TRUE(s.save_settings());
    EXPECT_EQ(test::read_bytes(dir.file("s")), full_file());

    Settings empty(dir.file("e"));
    empty.update_check = false;
    ASSERT_TRUE(empty.save_settings());
    // All-empty record: a zero check byte, one terminator for the empty language, four for the
    // folders and 25 for the filters, 31 zero bytes in all.
    EXPECT_EQ(test::read_bytes(dir.file("e")), std::string(1 + 1 + 4 + 25, '\0'));
}

TEST(SettingsFile, SavingAfterChangingOneFolderKeepsTheRest)
{
    TempDir dir;
    test::write_bytes(dir.file("s"), full_file());
    Settings s(dir.file("s"));
    s.load_settings();
    s.log_folder = "/media/usb/new logs";
    ASSERT_TRUE(s.save_settings());

    Settings r(dir.file("s"));
    r.load_settings();
    EXPECT_TRUE(r.update_check);
    EXPECT_EQ(r.language, "pl_PL");
    EXPECT_EQ(r.last_folder, "/home/u/firmware");
    EXPECT_EQ(r.log_folder, "/media/usb/new logs");
    EXPECT_EQ(r.spare_folder, "/home/u/spare");
    EXPECT_EQ(r.config_folder, "/home/u/configs");
    for (int i = 0; i < FILTER_TEXT_COUNT; ++i)
        EXPECT_EQ(r.filter_texts[i], "tag" + std::to_string(i + 1));
}

TEST(SettingsFile, TheTwentyFifthFilterSurvives)
{
    TempDir dir;
    Settings s(dir.file("s"));
    // Index 24 is the last slot, so this checks that no filter is lost at the end of the record.
    s.filter_texts[24] = "last slot";
    ASSERT_TRUE(s.save_settings());
    Settings r(dir.file("s"));
    r.load_settings();
    EXPECT_EQ(r.filter_texts[24], "last slot");
    EXPECT_EQ(r.filter_texts[23], "");
}

TEST(SettingsFile, OverLongValuesAreCutToTheirFields)
{
    TempDir dir;
    Settings s(dir.file("s"));
    // Language keeps at most 19 bytes and each filter at most 49: 48 b's plus the two-byte ł would
    // need 50, so ł is dropped whole, while 47 c's plus ł is exactly 49 and stays and the ! after
    // it goes.
    s.language = std::string(25, 'x');
    s.filter_texts[0] = std::string(60, 'a');
    s.filter_texts[1] = std::string(48, 'b') + "łę";  // "ł" would straddle byte 49
    s.filter_texts[2] = std::string(47, 'c') + "ł!";  // "ł" ends exactly at byte 49
    ASSERT_TRUE(s.save_settings());

    Settings r(dir.file("s"));
    r.load_settings();
    EXPECT_EQ(r.language, std::string(19, 'x'));
    EXPECT_EQ(r.filter_texts[0], std::string(49, 'a'));
    EXPECT_EQ(r.filter_texts[1], std::string(48, 'b'));
    EXPECT_EQ(r.filter_texts[2], std::string(47, 'c') + "ł");
    // Saving never changes the values in memory.
    EXPECT_EQ(s.language, std::string(25, 'x'));
}

TEST(SettingsFile, OverLongFieldsInTheFileAreCutOnLoading)
{
    TempDir dir;
    // Check byte, a 30-byte language, four empty folders, then a 70-byte first filter; loading
    // cuts them to 19 and 49 bytes.
    std::string f(1, '\1');
    f += std::string(30, 'L') + '\0';
    f += std::string(4, '\0');
    f += std::string(70, 'F') + '\0';
    test::write_bytes(dir.file("s"), f);
    Settings s(dir.file("s"));
    s.load_settings();
    EXPECT_EQ(s.language, std::string(19, 'L'));
    EXPECT_EQ(s.filter_texts[0], std::string(49, 'F'));
}

TEST(SettingsFile, TheFileStaysWithin4995BytesDroppingLongestFoldersWhole)
{
    TempDir dir;
    Settings s(dir.file("s"));
    s.language = "de";
    // Full record: 1 + 3 + 1502 + 2002 + 1002 + 902 + 25 × 50 = 6662 bytes. Dropping only the
    // 2002-byte log folder leaves 6662 − 2002 + 1 = 4661, which fits.
    s.last_folder = "/" + std::string(1500, 'f');
    s.log_folder = "/" + std::string(2000, 'l');
    s.spare_folder = "/" + std::string(1000, 's');
    s.config_folder = "/" + std::string(900, 'c');
    for (std::string& t : s.filter_texts)
        t = std::string(49, 't');
    ASSERT_TRUE(s.save_settings());
    std::string bytes = test::read_bytes(dir.file("s"));
    EXPECT_LE(bytes.size(), SETTINGS_FILE_MAX);

    Settings r(dir.file("s"));
    r.load_settings();
    EXPECT_EQ(r.language, "de");
    EXPECT_EQ(r.log_folder, "");  // the longest one goes
    EXPECT_EQ(r.last_folder, s.last_folder);
    EXPECT_EQ(r.spare_folder, s.spare_folder);
    EXPECT_EQ(r.config_folder, s.config_folder);
    for (const std::string& t : r.filter_texts)
        EXPECT_EQ(t, std::string(49, 't'));
    // The dropped folder is only missing from the file; memory still holds all 2001 bytes.
    EXPECT_EQ(s.log_folder.size(), 2001u);
}

TEST(SettingsFile, OnlyTheFirst4995BytesAreRead)
{
    TempDir dir;
    std::string f(1, '\1');
    f += std::string("en") + '\0';
    // Reading stops at 4995 bytes: one check byte and the three bytes of en and its terminator
    // leave 4991 p's for the folder. The folder has no terminator within the limit and still
    // counts, as in the short-file cases.
    f += std::string(4995, 'p');  // the firmware folder runs past the limit
    f += '\0';
    f += std::string("beyond") + '\0';
    test::write_bytes(dir.file("s"), f);
    Settings s(dir.file("s"));
    s.load_settings();
    EXPECT_EQ(s.last_folder, std::string(SETTINGS_FILE_MAX - 4, 'p'));
    EXPECT_EQ(s.log_folder, "");
}

TEST(SettingsFile, ANulInsideAValueCannotShiftTheFields)
{
    TempDir dir;
    Settings s(dir.file("s"));
    // A value is cut at its first zero byte when saved, so the following fields stay aligned:
    // last_folder reads back as /fw and log_folder as /logs.
    s.last_folder = std::string("/fw\0/evil", 9);
    s.log_folder = "/logs";
    s.filter_texts[0] = std::string("a\0b", 3);
    ASSERT_TRUE(s.save_settings());
    Settings r(dir.file("s"));
    r.load_settings();
    EXPECT_EQ(r.last_folder, "/fw");
    EXPECT_EQ(r.log_folder, "/logs");
    EXPECT_EQ(r.filter_texts[0], "a");
    EXPECT_EQ(r.filter_texts[1], "");
}

TEST(SettingsFile, NonRegularFilesReadAsMissing)
{
    TempDir dir;
    // A directory at the settings path loads as a missing file: false and defaults.
    mkdir(dir.file("a dir").c_str(), 0700);
    Settings d(dir.file("a dir"));
    EXPECT_FALSE(d.load_settings());
    expect_defaults(d);

    // A FIFO must not block the start-up.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    Settings f(dir.file("fifo"));
    EXPECT_FALSE(f.load_settings());
    expect_defaults(f);
}

TEST(SettingsFile, UnwritablePlacesFailQuietly)
{
    TempDir dir;
    // The parent folder does not exist, so the save cannot create the file; an empty path fails
    // both save and load.
    Settings s(dir.file("no such folder/.quorvelix"));
    EXPECT_FALSE(s.save_settings());
    Settings none("");
    EXPECT_FALSE(none.save_settings());
    EXPECT_FALSE(none.load_settings());
}

TEST(SettingsFile, SavingReplacesTheOldFileWhole)
{
    TempDir dir;
    // The old file is 4000 bytes long; after saving, the file equals the new record exactly, so
    // none of the old tail is left.
    test::write_bytes(dir.file("s"), std::string(4000, 'z'));
    Settings s(dir.file("s"));
    s.language = "cs";
    ASSERT_TRUE(s.save_settings());
    EXPECT_EQ(test::read_bytes(dir.file("s")), s.to_bytes());
    // 1 check byte + 3 for cs and its terminator + 4 empty folders + 25 empty filters = 33.
    EXPECT_EQ(s.to_bytes().size(), 1 + 3 + 4 + 25u);
}

TEST(CutUtf8, CutsAtTheLimitWithoutSplittingACharacterAndStopsAtNul)
{
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab\xc5\x82", 3, "ab"},  // ł: two bytes
        {"ab\xc5\x82", 4, "ab\xc5\x82"},
        {"a\xe2\x82\xac", 3, "a"},  // €: three bytes
        {"a\xe2\x82\xac", 2, "a"},
        {"\xf0\x9f\x98\x80x", 4, "\xf0\x9f\x98\x80"},  // four bytes
        {"\xf0\x9f\x98\x80x", 3, ""},
        {std::string("ab\0cd", 5), 10, "ab"},
        {"", 0, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_utf8(c.text, c.max), c.cut) << c.text << " / " << c.max;
}

TEST(SettingsFile, DefaultPathIsInTheHomeFolder)
{
    // The settings path must start with the home folder and end in the settings file name.
    std::string home = home_folder();
    ASSERT_FALSE(home.empty());
    std::string p = default_settings_path();
    EXPECT_EQ(p.substr(p.size() - 11), "/.quorvelix");
    EXPECT_EQ(p.compare(0, home.size(), home), 0);
}

}  // namespace
}  // namespace qv
