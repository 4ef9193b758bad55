// The layer order of src/ (docs/architecture.md): a file includes only its
// own floor and the floors below it, folders of one floor never include
// each other in a circle, and only the compositions in app/ and cli/ reach
// the simulator in sim/; cli/ includes nothing of the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// The floors, bottom first.
const std::map<std::string, int> FLOORS = {
    {"platform", 0},
    {"i18n", 1},
    {"settings", 1},
    {"link", 2},
    {"ui", 3},
    {"resources", 3},
    {"config", 4},
    {"firmware", 4},
    {"tools", 4},
    {"console", 4},
    {"modules", 4},
    {"radio", 4},
    {"radio_firmware", 4},
    {"net", 4},
    {"serial", 4},
    {"sound", 4},
    {"safety", 4},
    {"app", 5},
    {"cli", 5},
};

// The compositions: they alone may include the simulator.
const std::set<std::string> COMPOSITIONS = {"app", "cli"};
// Folders whose program runs without a window: no toolkit header, no *_gtk file.
const std::set<std::string> HEADLESS = {"cli"};

// Headers the build generates (no folder): the lowest floor.
const std::set<std::string> GENERATED = {"qv_version.h"};

// A source file as this check sees it: the first segment of path gives the folder, and text is
// read line by line for includes.
struct SourceFile {
    std::string path;  // relative to src/, e.g. "ui/dialogs_gtk.cpp"
    std::string text;
};

// Returns the part before the first slash, so "ui/dialogs_gtk.cpp" gives "ui", while a top-level
// "qv_version.h" gives an empty string, which is no key of FLOORS.
std::string folder_of(const std::string& path)
{
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Every quoted include of the files that runs against the order, as
// "file: reason" lines; none for a tree that keeps it.
std::vector<std::string> include_violations(const std::vector<SourceFile>& files)
{
    // Only quoted includes match, with spaces allowed around '#' as in "  #  include";
    // angle-bracket includes never reach the floor rules.
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // Catches both bracket kinds: targets starting with gtk/, gdk/ or glib, and any header ending
    // in _gtk.h.
    static const std::regex headless_forbidden(
        R"re(^\s*#\s*include\s*[<"](gtk/|gdk/|glib|[^">]*_gtk\.h))re");
    std::vector<std::string> out;
    // Sideways edges between different folders of one floor, kept for the circle search after
    // every file is read.
    std::map<std::string, std::set<std::string>> same_floor;  // folder -> folders it includes
    for (const SourceFile& f : files) {
        const std::string from = folder_of(f.path);
        const auto from_floor = FLOORS.find(from);
        // A file in an unknown folder gets one violation and no further checks, because its floor
        // is needed below.
        if (from_floor == FLOORS.end()) {
            out.push_back(f.path + ": folder '" + from + "' has no floor");
            continue;
        }
        if (HEADLESS.count(from) && f.path.find("_gtk") != std::string::npos)
            out.push_back(f.path + ": a toolkit file in a headless folder");
        std::istringstream lines(f.text);
        std::string line;
        while (std::getline(lines, line)) {
            // One include can count twice, once here and once below. From cli/, "ui/dialogs_gtk.h"
            // fails only here, since ui/ (floor 3) lies below cli/ (floor 5).
            if (HEADLESS.count(from) && std::regex_search(line, headless_forbidden))
                out.push_back(f.path + ": includes the toolkit in a headless folder");
            std::smatch m;
            if (!std::regex_search(line, m, include_line))
                continue;
            const std::string target = m[1];
            // The generated header has no folder and would otherwise be reported as an include of
            // no floor.
            if (GENERATED.count(target))
                continue;
            const std::string to = folder_of(target);
            // sim/ has no floor: it is allowed from the compositions and never checked against the
            // floors.
            if (to == "sim") {
                if (!COMPOSITIONS.count(from))
                    out.push_back(f.path + ": includes the simulator (" + target + ")");
                continue;
            }
            const auto to_floor = FLOORS.find(to);
            if (to_floor == FLOORS.end()) {
                out.push_back(f.path + ": includes '" + target + "' of no floor");
                continue;
            }
            // Lower floors are always allowed. An equal floor in another folder is no error by
            // itself, but it becomes an edge for the circle search.
            if (to_floor->second > from_floor->second)
                out.push_back(f.path + ": climbs from " + from + " to " + target);
            else if (to_floor->second == from_floor->second && to != from)
                same_floor[from].insert(to);
        }
    }
    // Folders of one floor may use each other only one way round.
    std::set<std::string> done, on_path;
    // Depth-first search: on_path holds the folders of the current walk and done holds those fully
    // explored. Reaching a folder already on the path reports the circle from its first
    // occurrence; the three-folder test case gives "circle: config -> firmware -> tools ->
    // config".
    std::function<void(const std::string&, std::vector<std::string>&)> visit =
        [&](const std::string& folder, std::vector<std::string>& path) {
            if (on_path.count(folder)) {
                std::string circle;
                auto start = std::find(path.begin(), path.end(), folder);
                for (auto it = start; it != path.end(); ++it)
                    circle += *it + " -> ";
                out.push_back("circle: " + circle + folder);
                return;
            }
            // A finished folder is not walked again, so folders shared by several paths are
            // explored once.
            if (done.count(folder))
                return;
            on_path.insert(folder);
            path.push_back(folder);
            // operator[] adds an empty set for folders without edges; the sets are ordered, so the
            // walk and its messages come out the same on every run.
            for (const std::string& next : same_floor[folder])
                visit(next, path);
            path.pop_back();
            on_path.erase(folder);
            done.insert(folder);
        };
    // Every folder of FLOORS is a starting point, so circles that cannot be reached from the first
    // folder are still found.
    for (const auto& [folder, floor] : FLOORS) {
        std::vector<std::string> path;
        visit(folder, path);
    }
    return out;
}

TEST(IncludeOrder, TheRuleFindsEveryKindOfViolation)
{
    const struct {
        const char* name;
        std::vector<SourceFile> files;
        std::size_t violations;
    } cases[] = {
        {"down and sideways in a folder",
         {{"ui/a.cpp", "#include \"ui/b.h\"\n#include \"link/c.h\"\n"}},
         0},
        {"a feature uses another one way", {{"config/a.cpp", "#include \"firmware/b.h\"\n"}}, 0},
        {"system headers are not looked at", {{"platform/a.cpp", "#include <gtk/gtk.h>\n"}}, 0},
        {"a generated header", {{"app/a.cpp", "#include \"qv_version.h\"\n"}}, 0},
        {"ui climbs to config", {{"ui/a.cpp", "#include \"config/decimal_text.h\"\n"}}, 1},
        {"link climbs to app", {{"link/a.h", "  #  include \"app/main_loop.h\"\n"}}, 1},
        {"i18n and settings in a circle",
         {{"i18n/a.cpp", "#include \"settings/s.h\"\n"},
          {"settings/s.cpp", "#include \"i18n/a.h\"\n"}},
         1},
        {"features in a circle",
         {{"config/a.cpp", "#include \"firmware/b.h\"\n"},
          {"firmware/b.cpp", "#include \"tools/c.h\"\n"},
          {"tools/c.cpp", "#include \"config/a.h\"\n"}},
         1},
        {"the simulator from a feature", {{"firmware/a.cpp", "#include \"sim/sim_bus.h\"\n"}}, 1},
        {"the simulator from the composition",
         {{"app/main.cpp", "#include \"sim/sim_bus.h\"\n"}},
         0},
        {"the simulator from the command line",
         {{"cli/main.cpp", "#include \"sim/sim_demo.h\"\n"}},
         0},
        {"the command line uses the loop", {{"cli/a.cpp", "#include \"app/main_loop.h\"\n"}}, 0},
        {"the command line includes the toolkit", {{"cli/a.cpp", "#include <gtk/gtk.h>\n"}}, 1},
        {"the command line includes a window",
         {{"cli/a.cpp", "#include \"ui/dialogs_gtk.h\"\n"}},
         1},
        {"a window file in the command line", {{"cli/a_gtk.cpp", ""}}, 1},
        {"a folder without a floor", {{"misc/a.cpp", ""}}, 1},
        {"an include of no floor", {{"app/a.cpp", "#include \"tests/x.h\"\n"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case states the exact number, so an extra report fails as much as a missing one.
        EXPECT_EQ(include_violations(c.files).size(), c.violations);
    }
}

TEST(IncludeOrder, NoIncludeUnderSrcRunsAgainstTheLayers)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(QV_SOURCE_DIR) / "src";
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The stored path is relative to src/ with forward slashes, the form that folder_of and
        // the messages expect.
        files.push_back({fs::relative(entry.path(), root).generic_string(), text.str()});
    }
    // ASSERT stops here when the tree is missing or tiny, so an empty file list cannot pass as a
    // clean tree.
    ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << root;
    const std::vector<std::string> violations = include_violations(files);
    for (const std::string& v : violations)
        ADD_FAILURE() << v;
}

}  // namespace
}  // namespace qv
