#include <gtest/gtest.h>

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
    };
    const Case cases[] = {
        {{"quorvelix"}, false, false, false, false, ""},
        {{"quorvelix", "--lang", "de", "maximized", "tavisk"}, true, true, false, false, ""},
        // Exact and case-sensitive.
        {{"quorvelix", "Maximized", "TAVISK", "maximized2"}, false, false, false, false, ""},
        // The word after "--lang" is the language, whatever it says; a
        // "--lang" at the end has no value and is ignored.
        {{"quorvelix", "--lang", "maximized"}, true, false, false, false, ""},
        {{"quorvelix", "tavisk", "--lang"}, false, true, false, false, ""},
        {{"quorvelix", "--simulate", "--help"}, false, false, true, true, ""},
        {{"quorvelix", "--device-server", "/tmp/s.sock", "maximized"}, true, false, false, false,
         "/tmp/s.sock"},
        {{"quorvelix", "--device-server"}, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        CommandLine cl = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        SCOPED_TRACE(testing::PrintToString(c.argv));
        EXPECT_EQ(cl.start_maximized, c.maximized);
        EXPECT_EQ(cl.skip_version_check, c.tavisk);
        EXPECT_EQ(cl.simulate, c.simulate);
        EXPECT_EQ(cl.help, c.help);
        EXPECT_EQ(cl.device_server, c.server);
    }
}

TEST(CommandLine, HelpNamesEveryWord)
{
    std::string help = command_line_help("quorvelix");
    for (const char* w : {"--lang", "maximized", "tavisk", "--simulate", "--device-server", "--help"})
        EXPECT_NE(help.find(w), std::string::npos) << w;
}

}  // namespace
}  // namespace qv
