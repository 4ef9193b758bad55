/*
 * Checks chooser_start_folder: it returns the first listed path that is an existing folder,
 * skipping empty, missing and plain-file entries, and falls back to the home path when none
 * qualifies, including for an empty list.
 */
#include "ui/chooser_folder.h"

#include <gtest/gtest.h>

#include "settings/temp_dir.h"

namespace qv {
namespace {

TEST(ChooserStartFolder, TakesTheFirstExistingFolderElseHome)
{
    test::TempDir a, b;
    const std::string file = a.file("plain");
    test::write_bytes(file, "x");
    // Named inside a but never written, so this path does not exist on disk.
    const std::string gone = a.file("gone");
    struct Case {
        std::vector<std::string> folders;
        std::string expected;
    } cases[] = {
        {{a.path(), b.path()}, a.path()}, {{"", b.path()}, b.path()},
        {{gone, b.path()}, b.path()},     {{file, b.path()}, b.path()},  // a file is no folder
        {{gone, ""}, "/home/x"},          {{}, "/home/x"},
    };
    // Every case passes the same home, so "/home/x" is expected only where no listed entry
    // qualifies.
    for (const Case& c : cases)
        EXPECT_EQ(chooser_start_folder(c.folders, "/home/x"), c.expected);
}

}  // namespace
}  // namespace qv
