// The words of quorvelix-cli: what each command takes, and a table of bad
// command lines with their exit status and message.
#include <gtest/gtest.h>

#include "cli/cli_options.h"
#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

// The command may stand anywhere among the options, and option values are checked as they are
// parsed.
TEST(CliOptions, CommandsTheirFilesAndOptionsAnywhere)
{
    const struct {
        std::vector<std::string> words;
        CliCommand command;
        std::string file;
        bool json;
        char variant;
        bool erase;
    } cases[] = {
        {{"identify"}, CliCommand::Identify, "", false, 0, false},
        {{"--json", "read-config", "a.cfg"}, CliCommand::ReadConfig, "a.cfg", true, 0, false},
        {{"write-config", "b.cfg", "--variant", "B"},
         CliCommand::WriteConfig,
         "b.cfg",
         false,
         'B',
         false},
        {{"--variant", "a", "defaults", "--json"}, CliCommand::Defaults, "", true, 'A', false},
        {{"events", "--erase"}, CliCommand::Events, "", false, 0, true},
        {{"flash", "x.bin", "--simulate"}, CliCommand::Flash, "x.bin", false, 0, false},
    };
    for (const auto& c : cases) {
        // Each word list is parsed on its own; an empty error and a set command mean the line was
        // accepted.
        const CliParse p = parse_cli_options(c.words);
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(p.error, "");
        ASSERT_TRUE(p.options.command);
        EXPECT_EQ(*p.options.command, c.command);
        EXPECT_EQ(p.options.file, c.file);
        EXPECT_EQ(p.options.json, c.json);
        // A lowercase 'a' is stored as 'A', and 0 stands for no --variant given.
        EXPECT_EQ(p.options.variant, c.variant);
        EXPECT_EQ(p.options.erase, c.erase);
    }
    // --device-server takes the following word as its value and collects it into a list.
    const CliParse d = parse_cli_options({"--device-server", "/tmp/s", "identify"});
    EXPECT_EQ(d.options.device_servers, std::vector<std::string>{"/tmp/s"});
    EXPECT_TRUE(parse_cli_options({"--help"}).options.help);
    // -h after a command still asks for help instead of being an unexpected word.
    EXPECT_TRUE(parse_cli_options({"flash", "-h"}).options.help);
}

// Bad command lines end with status 2 and say what is wrong, on stderr for
// a person and in the JSON object with --json; no device is looked at.
TEST_F(CliTest, BadCommandLinesAreRefusedWithStatus2)
{
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "no command given"},
        {{"identity"}, "unknown command 'identity'"},
        {{"read-config"}, "read-config needs a file"},
        {{"write-config"}, "write-config needs a file"},
        {{"flash"}, "flash needs a file"},
        {{"identify", "extra"}, "unexpected word 'extra' after identify"},
        {{"flash", "a.bin", "b.bin"}, "unexpected word 'b.bin' after flash"},
        {{"--variant", "C", "defaults"}, "--variant takes A or B, not 'C'"},
        {{"defaults", "--variant"}, "--variant needs a value"},
        {{"identify", "--erase"}, "--erase belongs to events"},
        {{"--simulate", "--device-server", "/tmp/s", "identify"},
         "--simulate and --device-server exclude each other"},
        {{"--device-server"}, "--device-server needs a value"},
        {{"--lang", "xx", "identify"}, "unknown language 'xx'"},
        {{"--colour", "identify"}, "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        std::string line;
        // The words are joined only to label the trace, so a failing case can be found in the
        // output.
        for (const auto& w : c.words)
            line += w + " ";
        SCOPED_TRACE(line);
        const uint64_t opens = bus.opens;
        const CliRun h = run(c.words);
        EXPECT_EQ(h.code, 2);
        // The human form prefixes the message with the program name on stderr and also points to
        // --help.
        EXPECT_EQ(h.err.rfind(std::string("quorvelix-cli: ") + c.message, 0), 0u) << h.err;
        EXPECT_NE(h.err.find("--help"), std::string::npos);

        std::vector<std::string> json_words = c.words;
        // The same words are run again with --json in front, so both output forms are checked for
        // every case.
        json_words.insert(json_words.begin(), "--json");
        const CliRun j = run(json_words);
        ASSERT_TRUE(j.json_ok) << j.out;
        EXPECT_EQ(j.code, 2);
        EXPECT_EQ(j.text("result"), "usage");
        EXPECT_EQ(j.text("message").rfind(c.message, 0), 0u) << j.text("message");
        // The open count covers both runs, showing a bad command line never reaches the device.
        EXPECT_EQ(bus.opens, opens);
    }
}

TEST_F(CliTest, HelpNamesEveryCommandAndStatusAndVersionNamesTheProgram)
{
    const CliRun h = run({"--help"});
    EXPECT_EQ(h.code, 0);
    for (const char* word :
         {"identify", "read-config", "write-config", "defaults", "events [--erase]",
          "flash FILE.bin", "--device-server", "--simulate", "--json", "--variant"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
    // Every exit status is explained.
    for (int code : {0, 2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_NE(h.out.find("  " + std::to_string(code) + "  "), std::string::npos) << code;
    const CliRun v = run({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("quorvelix-cli ", 0), 0u);
}

TEST_F(CliTest, MessagesComeInTheChosenLanguage)
{
    // With no unit plugged, identify fails with exit 3, giving a message whose language can be
    // checked.
    bus.unplug();
    const CliRun r = run({"--json", "--lang", "de", "identify"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.text("message"), ui_text_in(language_for_code("de"), TXT_NO_USB_DEVICE));
    // The language chosen by --lang is set back here so that later tests do not inherit German
    // messages.
    set_language(0);
}

}  // namespace
}  // namespace qv::test
