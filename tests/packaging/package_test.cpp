// The Debian package built from this build tree by CPack, inspected with
// dpkg-deb: its files and their places, the udev rule, the control fields,
// and that the command line program needs no toolkit library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "qv_version.h"
#include "settings/temp_dir.h"
#include "support/child_process.h"

namespace qv::test {
namespace {

// Building the package takes seconds (install, strip, dpkg-shlibdeps).
constexpr int CPACK_DEADLINE_MS = 50000;
constexpr int TOOL_DEADLINE_MS = 20000;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The paths of `dpkg-deb -c` ("./usr/bin/x" -> "/usr/bin/x"; a link keeps
// " -> target").
std::vector<std::string> package_paths(const std::string& listing)
{
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(listing)) {
        const size_t at = line.find(" ./");
        if (at != std::string::npos)
            paths.push_back(line.substr(at + 2));
    }
    return paths;
}

bool has(const std::vector<std::string>& paths, const std::string& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The package is built once for the tests of this file.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir();
        const ChildResult built = run_program(QV_CPACK,
                                              {"-G", "DEB", "-B", dir->path(), "--config",
                                               std::string(QV_BINARY_DIR) + "/CPackConfig.cmake"},
                                              CPACK_DEADLINE_MS);
        build_output = built.out + built.err;
        const ChildResult arch =
            run_program("/usr/bin/dpkg", {"--print-architecture"}, TOOL_DEADLINE_MS);
        architecture = arch.out.substr(0, arch.out.find('\n'));
        if (built.code == 0 && arch.code == 0)
            deb = dir->file("quorvelix_" + std::string(VERSION_TEXT) + "_" + architecture + ".deb");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(!deb.empty() && file_exists(deb)) << build_output; }

    std::string dpkg_deb(const std::vector<std::string>& args)
    {
        const ChildResult r = run_program("/usr/bin/dpkg-deb", args, TOOL_DEADLINE_MS);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }

    static inline TempDir* dir = nullptr;
    static inline std::string build_output;
    static inline std::string architecture;
    static inline std::string deb;
};

TEST_F(PackageTest, HoldsTheProgramsAndTheirFilesInTheirPlaces)
{
    const std::vector<std::string> paths = package_paths(dpkg_deb({"-c", deb}));
    std::vector<std::string> programs = {"quorvelix-cli", "unitsim"};
#ifdef QV_GUI_BUILT
    programs.push_back("quorvelix");
#endif
    for (const std::string& p : programs) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(has(paths, "/opt/quorvelix/bin/" + p));
        EXPECT_TRUE(has(paths, "/usr/bin/" + p + " -> /opt/quorvelix/bin/" + p));
    }
    // The folders the program reads beside its own.
    EXPECT_TRUE(has(paths, "/opt/quorvelix/firmware/"));
    EXPECT_TRUE(has(paths, "/opt/quorvelix/share/themes/"));
    // The udev rule where udev reads the rules of packages, and nowhere else.
    EXPECT_TRUE(has(paths, "/lib/udev/rules.d/60-quorvelix.rules"));
    EXPECT_EQ(
        std::count_if(paths.begin(), paths.end(),
                      [](const std::string& p) { return p.find(".rules") != std::string::npos; }),
        1);
    EXPECT_TRUE(has(paths, "/usr/share/man/man1/quorvelix.1"));
    EXPECT_TRUE(has(paths, "/usr/share/man/man1/quorvelix-cli.1"));
    EXPECT_TRUE(has(paths, "/usr/share/man/man1/unitsim.1"));
    // Its own folder under /opt, but not /opt itself, which is the system's.
    EXPECT_TRUE(has(paths, "/opt/quorvelix/"));
    EXPECT_FALSE(has(paths, "/opt/"));
#ifdef QV_GUI_BUILT
    EXPECT_TRUE(has(paths, "/usr/share/applications/quorvelix.desktop"));
    for (const char* size :
         {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(
            has(paths, std::string("/usr/share/icons/hicolor/") + size + "/apps/quorvelix.png"))
            << size;
#endif
    // Nothing of the build or the tests.
    for (const std::string& p : paths) {
        EXPECT_EQ(p.find("qv_tests"), std::string::npos) << p;
        EXPECT_EQ(p.find("bench"), std::string::npos) << p;
        EXPECT_EQ(p.find("make_icons"), std::string::npos) << p;
    }

    // The files are those of the source tree.
    const std::string root = dir->file("root");
    dpkg_deb({"-x", deb, root});
    EXPECT_EQ(read_bytes(root + "/lib/udev/rules.d/60-quorvelix.rules"),
              read_bytes(std::string(QV_SOURCE_DIR) + "/packaging/60-quorvelix.rules"));
    EXPECT_EQ(read_bytes(root + "/usr/share/man/man1/quorvelix-cli.1"),
              read_bytes(std::string(QV_SOURCE_DIR) + "/packaging/quorvelix-cli.1"));
    EXPECT_EQ(read_bytes(root + "/usr/share/man/man1/unitsim.1"),
              read_bytes(std::string(QV_SOURCE_DIR) + "/packaging/unitsim.1"));
    const ChildResult unitsim =
        run_program(root + "/opt/quorvelix/bin/unitsim", {"--version"}, TOOL_DEADLINE_MS);
    EXPECT_EQ(unitsim.code, 0);
    EXPECT_EQ(unitsim.out, std::string("unitsim ") + VERSION_TEXT + "\n");
    // The packaged command line runs, and links no toolkit.
    const ChildResult help =
        run_program(root + "/opt/quorvelix/bin/quorvelix-cli", {"--version"}, TOOL_DEADLINE_MS);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, std::string("quorvelix-cli ") + VERSION_TEXT + "\n");
    const ChildResult needed = run_program(
        "/usr/bin/readelf", {"-d", root + "/opt/quorvelix/bin/quorvelix-cli"}, TOOL_DEADLINE_MS);
    ASSERT_EQ(needed.code, 0) << needed.err;
    EXPECT_NE(needed.out.find("libhidapi-hidraw"), std::string::npos);
    EXPECT_EQ(needed.out.find("libgtk"), std::string::npos);
    EXPECT_EQ(needed.out.find("libgdk"), std::string::npos);
}

// dpkg itself, on a root of the test's own: a fresh database and an /opt
// that holds another program's folder, as /opt does on an installer's
// machine. Installing and removing leave that folder and /opt alone, and
// removing says nothing about /opt.
TEST_F(PackageTest, InstallsAndRemovesBesideOtherProgramsInOpt)
{
    const std::string root = dir->file("system");
    for (const char* folder : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/opt/other/bin"})
        ASSERT_EQ(run_program("/bin/mkdir", {"-p", root + folder}, TOOL_DEADLINE_MS).code, 0);
    write_bytes(root + "/var/lib/dpkg/status", "");
    write_bytes(root + "/opt/other/bin/tool", "another program");
    // As root dpkg runs alone; anyone else runs it under fakeroot.
    auto dpkg = [&](const std::vector<std::string>& args) {
        std::vector<std::string> line = {"--root=" + root, "--force-script-chrootless",
                                         "--force-depends"};
        line.insert(line.end(), args.begin(), args.end());
        if (geteuid() == 0)
            return run_program("/usr/bin/dpkg", line, CPACK_DEADLINE_MS);
        line.insert(line.begin(), "/usr/bin/dpkg");
        return run_program("/usr/bin/fakeroot", line, CPACK_DEADLINE_MS);
    };
    const ChildResult installed = dpkg({"--install", deb});
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
    EXPECT_TRUE(file_exists(root + "/opt/quorvelix/bin/unitsim"));
    const ChildResult removed = dpkg({"--remove", "quorvelix"});
    EXPECT_EQ(removed.code, 0) << removed.out << removed.err;
    const std::string said = removed.out + removed.err;
    EXPECT_EQ(said.find("/opt'"), std::string::npos) << said;
    EXPECT_EQ(said.find("not empty"), std::string::npos) << said;
    EXPECT_FALSE(file_exists(root + "/opt/quorvelix/bin/unitsim"));
    EXPECT_FALSE(file_exists(root + "/opt/quorvelix"));
    EXPECT_EQ(read_bytes(root + "/opt/other/bin/tool"), "another program");
}

TEST_F(PackageTest, ControlFieldsNameThePackageAndItsLibraries)
{
    auto field = [&](const char* name) {
        std::string value = dpkg_deb({"-f", deb, name});
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    };
    EXPECT_EQ(field("Package"), "quorvelix");
    EXPECT_EQ(field("Version"), VERSION_TEXT);
    EXPECT_EQ(field("Architecture"), architecture);
    EXPECT_EQ(field("Section"), "electronics");
    EXPECT_FALSE(field("Maintainer").empty());
    EXPECT_NE(field("Description").find("RU612"), std::string::npos);
    // Dependencies come from the libraries the programs link.
    const std::string depends = field("Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libhidapi-hidraw0"), std::string::npos) << depends;
    EXPECT_EQ(field("Recommends"), "udev");
#ifdef QV_GUI_BUILT
    EXPECT_NE(depends.find("libgtk2.0-0"), std::string::npos) << depends;
    // The fonts the window asks for.
    EXPECT_NE(depends.find("fonts-liberation2"), std::string::npos) << depends;
    EXPECT_NE(depends.find("fonts-dejavu-core"), std::string::npos) << depends;
#else
    EXPECT_EQ(depends.find("libgtk"), std::string::npos) << depends;
#endif
}

}  // namespace
}  // namespace qv::test
