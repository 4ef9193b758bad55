// The unitsim program's own words: --version and --help end at once, a bad
// line says how to get help, and its manual page describes every option
// --help lists.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qv_version.h"
#include "settings/temp_dir.h"
#include "support/child_process.h"

namespace qv::test {
namespace {

// Each child run gets this many milliseconds before it is killed and counted as timed out.
const std::string UNITSIM = std::string(QV_BINARY_DIR) + "/unitsim";
constexpr int RUN_DEADLINE_MS = 20000;

// An empty out_starts means standard output must be empty as a whole, not merely start with
// nothing.
struct LineCase {
    std::vector<std::string> args;
    int code;
    std::string out_starts;  // what standard output starts with
    std::string err;         // standard error, whole
};

TEST(UnitsimCommandLine, AnswersWithoutServing)
{
    // A --version after --socket still ends at once without serving. A bad option or value exits
    // with 2, prints nothing on standard output, and points to --help on standard error.
    const std::vector<LineCase> cases = {
        {{"--version"}, 0, std::string("unitsim ") + VERSION_TEXT + "\n", ""},
        {{"--help"}, 0, "Usage: unitsim [OPTION]...\n", ""},
        {{"--socket", "/tmp/x.sock", "--version"}, 0, std::string("unitsim ") + VERSION_TEXT, ""},
        {{"--frobnicate", "1"},
         2,
         "",
         "unitsim: unknown option: --frobnicate\nTry 'unitsim --help'.\n"},
        {{"--variant", "C"},
         2,
         "",
         "unitsim: variant must be A, B or none: C\nTry 'unitsim --help'.\n"},
    };
    for (const LineCase& c : cases) {
        // The argument list is rebuilt as text so a failure names its case: {"--variant", "C"}
        // traces as "unitsim --variant C".
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE("unitsim" + line);
        const ChildResult r = run_program(UNITSIM, c.args, RUN_DEADLINE_MS);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, c.code);
        // substr of the expected length compares only the prefix; output shorter than the prefix
        // yields a shorter string and fails.
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << r.out;
        if (c.out_starts.empty())
            EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // --version prints one line and nothing else.
    const ChildResult v = run_program(UNITSIM, {"--version"}, RUN_DEADLINE_MS);
    // The case table checks only a prefix, so this checks that nothing follows the version line.
    EXPECT_EQ(v.out, std::string("unitsim ") + VERSION_TEXT + "\n");
}

TEST(UnitsimCommandLine, ManualPageDescribesEveryOption)
{
    const ChildResult help = run_program(UNITSIM, {"--help"}, RUN_DEADLINE_MS);
    ASSERT_EQ(help.code, 0);
    std::set<std::string> options;
    // An option is "--" followed by lowercase letters and hyphens, at the start of the text or
    // after whitespace; group 2 is the option itself, and the set drops repeats.
    const std::regex option("(^|\\s)(--[a-z-]+)");
    for (std::sregex_iterator i(help.out.begin(), help.out.end(), option), end; i != end; ++i)
        options.insert((*i)[2]);
    EXPECT_GE(options.size(), 15u) << help.out;
    EXPECT_EQ(options.count("--version"), 1u);
    const std::string page = read_bytes(std::string(QV_SOURCE_DIR) + "/packaging/unitsim.1");
    ASSERT_FALSE(page.empty());
    for (const std::string& o : options) {
        // In roff each "-" of an option is written "\-".
        std::string roff;
        // For example, "--erase-ms" becomes "\-\-erase\-ms".
        for (char ch : o)
            roff += ch == '-' ? std::string("\\-") : std::string(1, ch);
        // An entry is ".BI" followed by the option and a space (an option with an argument), or
        // ".B" with the option ending the line.
        const bool described = page.find(".BI " + roff + " ") != std::string::npos ||
                               page.find(".B " + roff + "\n") != std::string::npos;
        EXPECT_TRUE(described) << o << " has no entry in packaging/unitsim.1";
    }
}

}  // namespace
}  // namespace qv::test
