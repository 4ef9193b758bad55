// src/ against docs/architecture.md: the document reads as a map, and every
// file keeps it, apart from the pending exceptions below.
#include "layers/layer_check.h"
#include "layers/layer_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::layers {
namespace {

// Reaches between features that work under way removes. One line each:
// the file, what it names against the map (an include or a type), and who
// removes it. A line the tree no longer needs fails the test until it is
// struck, so the list only shrinks.
struct Pending {
    const char* file;
    const char* subject;
    const char* removed_by;
};
// None is left; a new one goes in as {file, subject, who removes it}.
const std::vector<Pending> PENDING = {};

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SourceTree, KeepsTheMapOfDocsArchitecture)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(QV_SOURCE_DIR) / "src";
    const fs::path doc = fs::path(QV_SOURCE_DIR) / "docs" / "architecture.md";
    ASSERT_TRUE(fs::is_regular_file(doc)) << doc;
    std::set<std::string> paths;
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = fs::relative(entry.path(), root).generic_string();
        paths.insert(path);
        const std::string ext = entry.path().extension().string();
        if (ext == ".h" || ext == ".cpp")
            files.push_back({path, read_file(entry.path())});
    }
    ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << root;

    const LayerMap map = read_layer_map(read_file(doc), paths);
    for (const std::string& e : map.errors)
        ADD_FAILURE() << "docs/architecture.md: " << e;
    ASSERT_TRUE(map.errors.empty());

    std::vector<Violation> found = check_files(map, files);
    for (Violation& v : check_map_is_used(map, files))
        found.push_back(std::move(v));
    std::set<const Pending*> used;
    for (const Violation& v : found) {
        const Pending* pending = nullptr;
        for (const Pending& p : PENDING)
            if (v.file == p.file && v.subject == p.subject)
                pending = &p;
        if (pending)
            used.insert(pending);
        else
            ADD_FAILURE() << "[" << rule_name(v.rule) << "] " << v.message;
    }
    for (const Pending& p : PENDING)
        if (!used.count(&p))
            ADD_FAILURE() << "the pending exception {" << p.file << ", " << p.subject << ", "
                          << p.removed_by
                          << "} is no longer needed: strike it from tests/layers/"
                             "source_tree_test.cpp";
}

}  // namespace
}  // namespace qv::layers
