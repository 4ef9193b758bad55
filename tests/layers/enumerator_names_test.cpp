// Enumerators are written one way across the program and the simulator.
#include "layers/enumerator_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::layers {
namespace {

// The text plants decoys beside the real enums: an enum in a line comment, one inside a string
// literal, and an opaque `enum class Ahead : int;` with no body. The expected list keeps only real
// enumerators, in source order, including those of an enum nested in a struct.
TEST(EnumeratorNames, ReadsTheEnumeratorsOfEveryKindOfEnum)
{
    const std::string text = R"(
        enum class Light { Red, Yellow = 2, Green };  // enum class Comment { no }
        enum Slot : int { SlotAux = (1 << 2), SlotKQ001_1, SlotCount };
        const char* s = "enum class Quoted { no }";
        struct X { enum Inner { One, Two }; };
        enum class Ahead : int;
    )";
    std::vector<std::string> seen;
    for (const EnumeratorName& e : enumerators_in(text))
        seen.push_back(e.enum_name + "::" + e.enumerator);
    // Initializers such as "= 2" or "= (1 << 2)" must not show up: each entry joins the enum's
    // name and the bare enumerator name.
    EXPECT_EQ(seen, (std::vector<std::string>{"Light::Red", "Light::Yellow", "Light::Green",
                                              "Slot::SlotAux", "Slot::SlotKQ001_1",
                                              "Slot::SlotCount", "Inner::One", "Inner::Two"}));
}

TEST(EnumeratorNames, PascalCaseRule)
{
    // The table fixes the rule by example: an underscore between digits passes, as in SlotKQ001_1,
    // while one between words or at the end fails, and so do all capitals (RED, KQ001), a
    // lowercase start and the empty name.
    const struct {
        const char* name;
        bool pascal;
    } cases[] = {
        {"Red", true},           {"SessionRunning", true}, {"SlotKQ001_1", true},
        {"Type1Variant2", true}, {"red", false},           {"RED", false},
        {"SLOT_AUX", false},     {"write_error", false},   {"Slot_Aux", false},
        {"KQ001", false},        {"Trailing_", false},     {"", false},
    };
    // Streaming the name tags a failed expectation with the case that broke it.
    for (const auto& c : cases)
        EXPECT_EQ(is_pascal_case(c.name), c.pascal) << c.name;
}

std::string read_file(const std::filesystem::path& path)
{
    // Binary mode hands the bytes over unchanged, so line endings are not translated before
    // scanning.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program and the simulator keep the rule; a planted "enum class
// Light { red }" in any file of src/ or sim/ fails here with its file.
TEST(EnumeratorNames, ProgramAndSimulatorWriteEnumeratorsInPascalCase)
{
    namespace fs = std::filesystem;
    size_t files = 0, enumerators = 0;
    for (const char* folder : {"src", "sim"}) {
        const fs::path root = fs::path(QV_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            // Only regular .h and .cpp files are scanned and counted; directories and other files
            // are skipped.
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            ++files;
            for (const EnumeratorName& e : enumerators_in(read_file(entry.path()))) {
                ++enumerators;
                EXPECT_TRUE(is_pascal_case(e.enumerator))
                    << fs::relative(entry.path(), QV_SOURCE_DIR).generic_string() << ": "
                    << e.enum_name << "::" << e.enumerator;
            }
        }
    }
    // The lower bounds turn a walk that found almost nothing into a failure, instead of a pass
    // with no enumerators checked.
    EXPECT_GT(files, 100u);
    EXPECT_GT(enumerators, 200u);
}

}  // namespace
}  // namespace qv::layers
