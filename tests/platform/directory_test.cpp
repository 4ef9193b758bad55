// The directory handle: every entry of an open folder once, nothing for a
// folder that cannot be opened, and the descriptor for the *at() calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

// next() returns every entry once, "." and ".." included, in no fixed order, hence the sort. After
// the last entry it keeps returning null, and fd() gives a descriptor that works with fstatat.
TEST(Directory, ListsEveryEntryOnce)
{
    test::TempDir dir;
    std::ofstream(dir.file("b.bin")) << "x";
    std::ofstream(dir.file("a.txt")) << "y";
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);

    Directory d(dir.path());
    ASSERT_TRUE(d);
    std::vector<std::string> names;
    while (const dirent* e = d.next())
        names.emplace_back(e->d_name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "b.bin", "sub"}));
    EXPECT_EQ(d.next(), nullptr) << "the end stays the end";

    struct stat st {};
    ASSERT_GE(d.fd(), 0);
    EXPECT_EQ(fstatat(d.fd(), "b.bin", &st, 0), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Directory, AFolderThatCannotBeOpened)
{
    test::TempDir dir;
    std::ofstream(dir.file("plain")) << "x";
    // A missing path, a plain file and an empty path all give a handle that tests false, whose
    // next() is null and whose fd() is −1.
    for (const std::string& path : {dir.file("missing"), dir.file("plain"), std::string()}) {
        SCOPED_TRACE(path);
        Directory d(path);
        EXPECT_FALSE(d);
        EXPECT_EQ(d.next(), nullptr);
        EXPECT_EQ(d.fd(), -1);
    }
}

TEST(Directory, ClosesItsDescriptorWhenItGoes)
{
    test::TempDir dir;
    int fd = -1;
    {
        Directory d(dir.path());
        ASSERT_TRUE(d);
        fd = d.fd();
        ASSERT_GE(fd, 0);
        EXPECT_NE(fcntl(fd, F_GETFD), -1);
    }
    // The number taken inside the scope is checked after it ends: fcntl fails because the
    // destructor closed the descriptor.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the folder's descriptor is closed";
}

}  // namespace
}  // namespace qv
