// The fuzz targets' seeds and input limits: every target has seeds, the
// firmware seeds hold a file that passes every check, and the limits let
// inputs grow past the sizes where the parsers change course.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "firmware/firmware_file.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Seeds and limits come from the fuzz folder of the source tree, found through the QV_SOURCE_DIR
// macro fixed at build time, so the tests read the checked-in files rather than copies in the
// build folder.
const fs::path FUZZ_DIR = fs::path(QV_SOURCE_DIR) / "fuzz";

// A file that cannot be opened gives an empty vector, because the stream iterator starts at its
// end.
std::vector<uint8_t> bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each line of max_len.txt is read as "target length"; blank and #-lines are skipped, a line
// without a number after the name is dropped, and a later line for the same target overwrites the
// earlier one. A missing file gives an empty map, and every target then fails at the count check
// below.
std::map<std::string, size_t> max_lengths()
{
    std::map<std::string, size_t> out;
    std::ifstream in(FUZZ_DIR / "max_len.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string target;
        size_t length = 0;
        if (words >> target >> length)
            out[target] = length;
    }
    return out;
}

// A target is any file ending in "_fuzz.cpp", named by its stem: "config_file_fuzz.cpp" gives
// "config_file_fuzz", which is also its corpus folder and its key in max_len.txt. The length test
// skips a file named exactly "_fuzz.cpp".
std::vector<std::string> targets()
{
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(FUZZ_DIR)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".cpp" && name.size() > 9 &&
            name.compare(name.size() - 9, 9, "_fuzz.cpp") == 0)
            out.push_back(e.path().stem().string());
    }
    return out;
}

TEST(FuzzSeeds, EveryTargetHasSeedsAndALimit)
{
    const std::map<std::string, size_t> limits = max_lengths();
    const std::vector<std::string> all = targets();
    // At least six, so a scan that finds no targets cannot pass with an empty loop.
    EXPECT_GE(all.size(), 6u);
    for (const std::string& t : all) {
        SCOPED_TRACE(t);
        const fs::path seeds = FUZZ_DIR / "corpus" / t;
        ASSERT_TRUE(fs::is_directory(seeds));
        size_t count = 0;
        size_t longest = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(seeds)) {
            ++count;
            longest = std::max<size_t>(longest, fs::file_size(e.path()));
        }
        EXPECT_GT(count, 0u);
        ASSERT_TRUE(limits.count(t)) << "no line in fuzz/max_len.txt";
        // A seed longer than the limit would be cut before it reached the target.
        EXPECT_GE(limits.at(t), longest) << "a seed longer than the target's inputs may grow";
    }
}

TEST(FuzzSeeds, FirmwareSeedsReachEveryVerdict)
{
    std::map<FirmwareCheck, int> verdicts;
    for (const fs::directory_entry& e :
         fs::directory_iterator(FUZZ_DIR / "corpus" / "firmware_file_fuzz"))
        ++verdicts[check_firmware(bytes_of(e.path()))];
    EXPECT_GE(verdicts[FirmwareCheck::Good], 1) << "a valid firmware file among the seeds";
    EXPECT_GE(verdicts[FirmwareCheck::Corrupted], 1);
    EXPECT_GE(verdicts[FirmwareCheck::TooShort], 1);
    // The limit must lie strictly above FIRMWARE_MIN_SIZE, so inputs can grow past that size.
    EXPECT_GT(max_lengths().at("firmware_file_fuzz"), FIRMWARE_MIN_SIZE);
}

TEST(FuzzSeeds, ConfigurationSeedsReachTheCut)
{
    size_t longest = 0;
    for (const fs::directory_entry& e :
         fs::directory_iterator(FUZZ_DIR / "corpus" / "config_file_fuzz"))
        longest = std::max<size_t>(longest, fs::file_size(e.path()));
    // At least one seed, and the limit, lie past CONFIG_FILE_MAX, so inputs above the cut are both
    // seeded and allowed.
    EXPECT_GT(longest, CONFIG_FILE_MAX);
    EXPECT_GT(max_lengths().at("config_file_fuzz"), CONFIG_FILE_MAX);
}

}  // namespace
}  // namespace qv
