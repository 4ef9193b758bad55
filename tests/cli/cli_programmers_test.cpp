// quorvelix-cli with several programmers, in-process: "list", --programmer
// picking one for a command, the stop when more than one is attached and
// none is named, a name that gives none; the words of flash-all's
// processes and the result line of each.
#include <gtest/gtest.h>

#include "cli/cli_flash_all.h"
#include "cli/cli_programmers.h"
#include "link/programmer_bus.h"
#include "sim/sim_listing.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

// The program over the simulated bus with its list, or over it and a
// second one joined as two device servers are.
class CliProgrammersTest : public CliTest {
protected:
    // run_listed runs the program with its own bus factory: one listed bus over the fixture's bus,
    // or a set joining it with the second bus, as two device servers are joined.
    CliRun run_listed(std::vector<std::string> args, bool both = false)
    {
        CliRun r;
        CliStreams streams;
        streams.out = [&r](std::string_view t) { r.out += t; };
        streams.err = [&r](std::string_view t) { r.err += t; };
        NoEventPump events;
        r.code = cli_main(args, program_path, streams, clock, events,
                          [this, both](const CliOptions&) -> std::unique_ptr<HidBus> {
                              if (!both)
                                  return std::make_unique<SimListedBus>(bus);
                              std::vector<std::unique_ptr<HidBus>> buses;
                              buses.push_back(std::make_unique<SimListedBus>(bus));
                              buses.push_back(std::make_unique<SimListedBus>(second));
                              return std::make_unique<HidBusSet>(std::move(buses));
                          });
        // The output is parsed as JSON only when it forms an object; human output leaves json_ok
        // false.
        if (auto members = json_members(r.out)) {
            r.json = *members;
            r.json_ok = true;
        }
        return r;
    }
    // The second bus shares the fixture's clock, so both buses move through the same simulated
    // time.
    SimBus second{clock};
};

TEST_F(CliProgrammersTest, ListShowsTheSimulatedProgrammer)
{
    const CliRun human = run_listed({"list"});
    EXPECT_EQ(human.code, 0) << human.err;
    // One line per programmer: name, location ("-" when absent), report size and kind.
    EXPECT_EQ(human.out, "simulated  -  64-byte reports  programmer\n");

    const CliRun json = run_listed({"list", "--json"});
    ASSERT_TRUE(json.json_ok) << json.out;
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.text("name"), "simulated");
    // A simulated programmer has no location, so JSON gives null where the human line shows "-".
    EXPECT_EQ(json.member("location"), "null");
    EXPECT_EQ(json.member("report_size"), "64");
    EXPECT_EQ(json.text("kind"), "programmer");
    EXPECT_EQ(json.text("product"), "F1C9");
    EXPECT_EQ(json.text("product_string"), "USB HID Progr");

    bus.plug_kind(SimKind::Narrow);
    // A narrow unit reports 8-byte reports, and a unit in its bootloader is listed as a bootloader
    // instead of a programmer.
    EXPECT_EQ(run_listed({"list"}).out, "simulated  -  8-byte reports  programmer\n");
    bus.plug_kind(SimKind::Bootloader);
    EXPECT_EQ(run_listed({"list"}).out, "simulated  -  64-byte reports  bootloader\n");

    bus.unplug();
    const CliRun none = run_listed({"--json", "list"});
    ASSERT_TRUE(none.json_ok) << none.out;
    // With nothing attached, list ends with exit 3 and the no_programmer result.
    EXPECT_EQ(none.code, 3);
    EXPECT_EQ(none.text("result"), "no_programmer");
}

TEST_F(CliProgrammersTest, TheNamedProgrammerServesTheCommand)
{
    const CliRun r = run_listed({"--json", "--programmer", "simulated", "identify"});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("programmer"), "simulated");
    EXPECT_EQ(r.member("device_type"), "612");

    // --programmer may also follow the command, and the human output then names the programmer
    // used.
    const CliRun human = run_listed({"identify", "--programmer", "simulated"});
    EXPECT_EQ(human.code, 0);
    EXPECT_NE(human.out.find("Programmer: simulated\n"), std::string::npos) << human.out;
}

TEST_F(CliProgrammersTest, ANameThatGivesNoneIsRefusedNamingIt)
{
    const struct {
        std::vector<std::string> words;
        bool json;
    } cases[] = {
        {{"--programmer", "/dev/hidraw9", "identify"}, false},
        {{"--programmer", "/dev/hidraw9", "--json", "flash", "x.bin"}, true},
        {{"--programmer", "usb-1-1.3", "--json", "events"}, true},
    };
    for (const auto& c : cases) {
        const std::string name = c.words[1];
        SCOPED_TRACE(name);
        const CliRun r = run_listed(c.words);
        EXPECT_EQ(r.code, 3);
        // The refusal names the unknown programmer and lists every attached one, so a typo can be
        // corrected from the message.
        const std::string expected =
            "No programmer named '" + name + "' is attached (attached: simulated).";
        EXPECT_NE(expected.find(name), std::string::npos);
        if (c.json) {
            ASSERT_TRUE(r.json_ok) << r.out;
            EXPECT_EQ(r.text("message"), expected);
            EXPECT_EQ(r.text("result"), "no_programmer");
        } else {
            EXPECT_EQ(r.err, "quorvelix-cli: " + expected + "\n");
        }
        // Nothing was opened.
        EXPECT_EQ(bus.opens, 0u);
    }
}

TEST_F(CliProgrammersTest, MoreThanOneAttachedStopsEveryCommandWithoutAName)
{
    second.plug_kind(SimKind::Narrow);
    // Both buses list as "simulated", so the message names the same word twice; the buses are told
    // apart by report size in the list.
    const std::string expected =
        "More than one programmer is attached (simulated, simulated); name one with "
        "--programmer NAME (quorvelix-cli list shows them).";
    for (const char* command : {"identify", "events", "defaults"}) {
        SCOPED_TRACE(command);
        const CliRun human = run_listed({command}, true);
        // Exit 10 is SeveralProgrammers: with two attached and none named, each command stops
        // instead of picking one.
        EXPECT_EQ(human.code, 10);
        EXPECT_EQ(human.err, "quorvelix-cli: " + expected + "\n");
        const CliRun json = run_listed({"--json", command}, true);
        ASSERT_TRUE(json.json_ok) << json.out;
        EXPECT_EQ(json.code, 10);
        EXPECT_EQ(json.text("result"), "several_programmers");
        EXPECT_EQ(json.member("exit_code"), "10");
    }
    // Neither bus was opened by any of those runs.
    EXPECT_EQ(bus.opens + second.opens, 0u);
    // The list shows both.
    EXPECT_EQ(
        run_listed({"list"}, true).out,
        "simulated  -  64-byte reports  programmer\nsimulated  -  8-byte reports  programmer\n");
    // With only one attached, the command runs as before.
    second.unplug();
    // Once only one is attached, commands run again without --programmer.
    EXPECT_EQ(run_listed({"identify"}, true).code, 0);
}

TEST(CliFlashAll, TheWordsOfEachProcess)
{
    ProgrammerInfo p;
    p.name = "/tmp/b.sock";
    CliOptions o;
    o.file = "/tmp/fw.bin";
    // The minimal words are the flash command, the file, the chosen programmer and --json, so each
    // child prints one JSON result.
    EXPECT_EQ(flash_one_words(o, p),
              (std::vector<std::string>{"flash", "/tmp/fw.bin", "--programmer", "/tmp/b.sock",
                                        "--json"}));
    o.device_servers = {"/tmp/a.sock", "/tmp/b.sock"};
    o.no_backup = true;
    o.variant = 'B';
    o.firmware_folder = "/srv/fw";
    o.lang = "de";
    // Options the parent was given follow in a fixed order, each --device-server repeated for
    // every server.
    EXPECT_EQ(flash_one_words(o, p),
              (std::vector<std::string>{
                  "flash", "/tmp/fw.bin", "--programmer", "/tmp/b.sock", "--json",
                  "--device-server", "/tmp/a.sock", "--device-server", "/tmp/b.sock", "--no-backup",
                  "--variant", "B", "--firmware-folder", "/srv/fw", "--lang", "de"}));
    // Each process's words are a flash command of their own.
    const CliParse parse = parse_cli_options(flash_one_words(o, p));
    EXPECT_EQ(parse.error, "");
    EXPECT_EQ(parse.options.command, CliCommand::Flash);
    EXPECT_EQ(parse.options.programmer, "/tmp/b.sock");
}

TEST(CliFlashAll, OneResultLinePerProgrammer)
{
    ProgrammerInfo p;
    p.name = "/tmp/b.sock";
    const std::string ok_json =
        R"({"command":"flash","ok":true,"exit_code":0,"result":"ok","programmer":"/tmp/b.sock","warnings":[],"message":"Programmed OK\nunit back"})";
    const std::string failed_json =
        R"({"command":"flash","ok":false,"exit_code":8,"result":"flash_error","programmer":"/tmp/b.sock","warnings":[],"message":"Wrong \"hardware\""})";
    const struct {
        ChildOutcome outcome;
        const char* human;
        std::string json;
    } cases[] = {
        {{true, 0, ok_json + "\n", ""},
         "/tmp/b.sock: flashed: Programmed OK unit back\n",
         ok_json + "\n"},
        {{true, 8, "progress\n" + failed_json + "\n", "quorvelix-cli: Wrong\n"},
         "/tmp/b.sock: flash_error (exit status 8): Wrong \"hardware\"\n",
         failed_json + "\n"},
        // No result printed: the last line on stderr says why.
        {{true, -1, "", "first\nkilled here\n"},
         "/tmp/b.sock: no_result (exit status -1): killed here\n",
         R"({"command":"flash","programmer":"/tmp/b.sock","ok":false,"exit_code":-1,"result":"no_result","warnings":[],"message":"killed here"})"
         "\n"},
        {{false, -1, "", ""},
         "/tmp/b.sock: no_result (exit status -1): the program could not be started\n",
         R"({"command":"flash","programmer":"/tmp/b.sock","ok":false,"exit_code":-1,"result":"no_result","warnings":[],"message":"the program could not be started"})"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.human);
        EXPECT_EQ(flash_one_result(p, c.outcome, false), c.human);
        EXPECT_EQ(flash_one_result(p, c.outcome, true), c.json);
    }
}

TEST(CliReport, TheTextOfAMemberReadsBackWhatWasWritten)
{
    // The object mixes a quoted-character, backslash, newline, tab and control-character string
    // with a number, so reading back must undo every escape.
    const std::string object = json_object({{"note", json_string("message")},
                                            {"message", json_string("a \"b\" \\ c\n\td\x01")},
                                            {"n", json_number(3)}})
                                   .encoded;
    EXPECT_EQ(json_member_text(object, "message"), "a \"b\" \\ c\n\td\x01");
    EXPECT_EQ(json_member_text(object, "note"), "message");
    EXPECT_EQ(json_member_text(object, "n"), std::nullopt);  // not a string
    EXPECT_EQ(json_member_text(object, "missing"), std::nullopt);
    // A string without its closing quote gives nothing instead of a partial text.
    EXPECT_EQ(json_member_text(R"({"message":"unended)", "message"), std::nullopt);
    // An unknown escape such as \q makes the member unreadable, so nothing is returned.
    EXPECT_EQ(json_member_text(R"({"message":"bad \q"})", "message"), std::nullopt);
    // A key's text inside another value is no member.
    EXPECT_EQ(json_member_text(R"({"x":"\"message\":\"no\""})", "message"), std::nullopt);
}

// Each exit status stands in --help, in docs/cli.md with its JSON name, and
// in the manual page.
TEST(CliOptions, EveryExitStatusIsDocumented)
{
    // The help text, the markdown doc and the manual page are read, and each must document every
    // exit status.
    const std::string help = cli_help_text();
    const std::string doc = read_bytes(std::string(QV_SOURCE_DIR) + "/docs/cli.md");
    const std::string man = read_bytes(std::string(QV_SOURCE_DIR) + "/packaging/quorvelix-cli.1");
    ASSERT_FALSE(doc.empty());
    ASSERT_FALSE(man.empty());
    for (const CliExit exit :
         {CliExit::Ok, CliExit::Usage, CliExit::NoProgrammer, CliExit::RefusedUnit,
          CliExit::InvalidFile, CliExit::RefusedValue, CliExit::WriteError, CliExit::FlashError,
          CliExit::ReadError, CliExit::SeveralProgrammers, CliExit::NotAllFlashed}) {
        const std::string n = std::to_string(static_cast<int>(exit));
        SCOPED_TRACE(n);
        // One-digit codes get two leading spaces and two-digit codes one, so "  8  " and " 10  "
        // line up in the help's table.
        const std::string padded = (n.size() < 2 ? "  " : " ") + n + "  ";
        EXPECT_NE(help.find("\n" + padded), std::string::npos);
        // The doc's table row pairs the number with the JSON name that cli_exit_name gives for
        // that status.
        EXPECT_NE(doc.find("| " + n + " | `" + cli_exit_name(exit) + "` |"), std::string::npos);
        EXPECT_NE(man.find(".B " + n + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace qv::test
