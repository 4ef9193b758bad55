/*
 * Tests the theme helpers: themes_directory derives a themes folder from the program path,
 * list_themes collects the theme names in a folder, and theme_file_text and write_theme_file
 * produce the file that names a GTK theme. The tests fix which program paths give a folder, the
 * order and hiding of names, and the refusal of names that could break the quoted file format.
 * They also cover the THEME_MAX_COUNT bound and check that a write failing part-way leaves the
 * previous file in place. That check runs in a forked child, so its file size limit affects the
 * child alone.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/temp_dir.h"
#include "settings/themes.h"

namespace qv {
namespace {

using test::TempDir;

TEST(ThemesDirectory, FromTheProgramPath)
{
    struct Case {
        const char* program;
        std::optional<std::string> dir;
    } cases[] = {
        {"/opt/quorvelix/bin/quorvelix", "/opt/quorvelix/share/themes/"},
        {"/usr/bin/quorvelix", "/usr/share/themes/"},
        {"/bin/quorvelix", "/share/themes/"},
        {"X/bin/quorvelix", "X/share/themes/"},
        {"./bin/quorvelix", "./share/themes/"},
        {"bin/quorvelix", std::nullopt},
        {"quorvelix", std::nullopt},
        {"/quorvelix", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(themes_directory(c.program), c.dir) << c.program;
}

TEST(ThemeList, NamesInByteOrderWithoutHiddenOnes)
{
    TempDir dir;
    for (const char* name :
         {"beta", "Alpha", "alpha", "Zeta", ".hidden", "..also", "_under", "10-digits"})
        test::write_bytes(dir.file(name), "");
    mkdir(dir.file("Raleigh").c_str(), 0700);
    ThemeList list = list_themes(dir.path());
    EXPECT_TRUE(list.directory_found);
    // Plain byte order puts digits, then upper case, then the underscore, then lower case. Names
    // starting with a dot are dropped, and the directory Raleigh is listed like a file.
    EXPECT_EQ(list.names, (std::vector<std::string>{"10-digits", "Alpha", "Raleigh", "Zeta",
                                                    "_under", "alpha", "beta"}));
    EXPECT_TRUE(list.refused.empty());
}

TEST(ThemeList, MissingAndEmptyDirectoriesDiffer)
{
    TempDir dir;
    ThemeList missing = list_themes(dir.file("nothing here"));
    EXPECT_FALSE(missing.directory_found);
    EXPECT_TRUE(missing.names.empty());

    mkdir(dir.file("empty").c_str(), 0700);
    test::write_bytes(dir.file("empty/.only-hidden"), "");
    ThemeList empty = list_themes(dir.file("empty"));
    EXPECT_TRUE(empty.directory_found);
    EXPECT_TRUE(empty.names.empty());
}

TEST(ThemeList, NamesThatWouldChangeTheThemeFileAreRefused)
{
    TempDir dir;
    // 99 bytes is the longest accepted name; the quote, newline, backslash, tab and 100-byte names
    // make up the five refused.
    const std::string long_ok(99, 'n');
    const std::string too_long(100, 'n');
    for (const std::string& name :
         {std::string("Good"), std::string("with \"quote"), std::string("two\nlines"),
          std::string("back\\slash"), std::string("tab\there"), long_ok, too_long})
        test::write_bytes(dir.file(name), "");
    ThemeList list = list_themes(dir.path());
    EXPECT_EQ(list.names, (std::vector<std::string>{"Good", long_ok}));
    EXPECT_EQ(list.refused.size(), 5u);
}

TEST(ThemeList, AtMost500Names)
{
    TempDir dir;
    for (int i = 0; i < 510; ++i) {
        char name[16];
        // Zero-padded numbers keep byte order equal to number order, so the first 500 kept are
        // t000 to t499.
        snprintf(name, sizeof name, "t%03d", i);
        test::write_bytes(dir.file(name), "");
    }
    ThemeList list = list_themes(dir.path());
    ASSERT_EQ(list.names.size(), THEME_MAX_COUNT);
    EXPECT_EQ(list.names.front(), "t000");
    EXPECT_EQ(list.names.back(), "t499");
}

TEST(ThemeFile, NamesTheThemeForWidgetsCursorAndIcons)
{
    EXPECT_EQ(theme_file_text("Raleigh"),
              "gtk-theme-name = \"Raleigh\"\n"
              "gtk-cursor-theme-name = \"Raleigh\"\n"
              "gtk-icon-theme-name = \"Raleigh\"\n");
}

TEST(ThemeFile, WritesTheWholeFile)
{
    TempDir dir;
    const std::string path = dir.file(".kqgrc-2.0");
    test::write_bytes(path, std::string(500, 'x'));
    ASSERT_TRUE(write_theme_file(path, "Clearlooks Blue"));
    EXPECT_EQ(test::read_bytes(path), theme_file_text("Clearlooks Blue"));
}

// A write that fails half-way (the file size limit stands in for a full
// disk) leaves the old theme file whole: GTK would read a cut one.
TEST(ThemeFile, AFailedWriteLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file(".kqgrc-2.0");
    const std::string old = theme_file_text("Raleigh");
    test::write_bytes(path, old);
    // Flushes stdio buffers so the child does not write the parent's pending output a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ignoring SIGXFSZ turns a write past the 8-byte limit into a write error instead of
        // killing the child; the new text is longer than 8 bytes.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors in the child, so the child does not remove the TempDir. Exit
        // code 0 means write_theme_file reported the failure.
        _exit(write_theme_file(path, "Clearlooks Blue") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is reported";
    EXPECT_EQ(test::read_bytes(path), old);
}

TEST(ThemeFile, RefusesUnsafeNamesAndLeavesTheFileAlone)
{
    TempDir dir;
    const std::string path = dir.file(".kqgrc-2.0");
    test::write_bytes(path, "before");
    // A quote-and-newline name that would add a second setting line, a trailing backslash, a
    // newline, an empty name, 100 bytes and an embedded zero byte.
    for (const std::string& name : {std::string("x\"\ngtk-theme-name = \"Evil"), std::string("a\\"),
                                    std::string("line\nbreak"), std::string(),
                                    std::string(100, 'n'), std::string("nul\0byte", 8)}) {
        EXPECT_FALSE(theme_name_acceptable(name));
        EXPECT_FALSE(write_theme_file(path, name));
    }
    EXPECT_EQ(test::read_bytes(path), "before");
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(write_theme_file(dir.file("no folder/.kqgrc-2.0"), "Good"));
}

TEST(ThemeFile, PathIsInTheHomeFolder)
{
    std::string p = theme_file_path();
    ASSERT_GT(p.size(), 11u);
    EXPECT_EQ(p.substr(p.size() - 11), "/.kqgrc-2.0");
}

}  // namespace
}  // namespace qv
