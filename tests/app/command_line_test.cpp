#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace qv {
namespace {

TEST(CommandLine, Words)
{
    struct Case {
        std::vector<const char*> argv;
        bool maximized, tavisk, simulate, help;
        const char* server;
        std::optional<std::string> lang;
    };
    const Case cases[] = {
        {{"quorvelix"}, false, false, false, false, "", {}},
        {{"quorvelix", "--lang", "de", "maximized", "tavisk"}, true, true, false, false, "", "de"},
        // Exact and case-sensitive.
        {{"quorvelix", "Maximized", "TAVISK", "maximized2"}, false, false, false, false, "", {}},
        // The word after "--lang" is the language, whatever it says, and
        // still counts as a word; a "--lang" at the end has no value and is
        // ignored; the first "--lang" wins.
        {{"quorvelix", "--lang", "maximized"}, true, false, false, false, "", "maximized"},
        {{"quorvelix", "tavisk", "--lang"}, false, true, false, false, "", {}},
        {{"quorvelix", "--lang", "pl", "--lang", "de"}, false, false, false, false, "", "pl"},
        {{"quorvelix", "--lang", ""}, false, false, false, false, "", ""},
        {{"quorvelix", "--simulate", "--help"}, false, false, true, true, "", {}},
        {{"quorvelix", "--device-server", "/tmp/s.sock", "maximized"}, true, false, false, false,
         "/tmp/s.sock", {}},
        {{"quorvelix", "--device-server"}, false, false, false, false, "", {}},
    };
    for (const Case& c : cases) {
        CommandLine cl = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        SCOPED_TRACE(testing::PrintToString(c.argv));
        EXPECT_EQ(cl.start_maximized, c.maximized);
        EXPECT_EQ(cl.skip_version_check, c.tavisk);
        EXPECT_EQ(cl.simulate, c.simulate);
        EXPECT_EQ(cl.help, c.help);
        EXPECT_EQ(cl.device_server, c.server);
        EXPECT_EQ(cl.lang, c.lang);
        EXPECT_EQ(cl.program, "quorvelix");
    }
}

TEST(CommandLine, HelpNamesEveryWord)
{
    std::string help = command_line_help("quorvelix");
    for (const char* w : {"--lang", "maximized", "tavisk", "--simulate", "--device-server", "--help"})
        EXPECT_NE(help.find(w), std::string::npos) << w;
    // The language codes come from the one language list.
    EXPECT_NE(help.find("(en, pl, de, ru, bg, cs, el)"), std::string::npos) << help;
}

}  // namespace
}  // namespace qv
