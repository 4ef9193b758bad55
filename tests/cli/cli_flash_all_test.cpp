// quorvelix-cli with several unitsim programs serving at once, each a
// programmer named by its socket: the list, the stop when more than one is
// attached and none is named, --programmer picking one, and flash-all
// flashing every unit side by side with one result per programmer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/clock.h"
#include "safety/unit_store.h"
#include "settings/temp_dir.h"
#include "sim/sim_firmware_image.h"
#include "support/child_process.h"
#include "support/cli_json.h"

namespace qv::test {
namespace {

// Starts several unitsim children at once, each on its own socket, and runs the built
// quorvelix-cli with one --device-server per socket, so that each socket acts as a separate
// programmer. serve fills sockets and servers in the same order, and cli passes the sockets in
// that order, which the tests rely on when they match output lines to sockets. The tests cover
// listing, refusing an ambiguous choice, selecting with --programmer, and flash-all, which writes
// one result line per programmer and reads the backup records from the test's HOME.
const std::string CLI = std::string(QV_BINARY_DIR) + "/quorvelix-cli";
const std::string UNITSIM = std::string(QV_BINARY_DIR) + "/unitsim";
// Real time allowed to one run of the program (a run takes well under a second).
constexpr int RUN_DEADLINE_MS = 40000;

// Splits on '\n' without keeping separators; a final newline adds no empty line, e.g. "x\ny\n"
// gives {"x","y"}, and empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class CliSeveralServersTest : public ::testing::Test {
protected:
    // One unitsim per entry, each with its own words, on sockets a.sock, b.sock, ...
    void serve(const std::vector<std::vector<std::string>>& each)
    {
        // Socket i is named by letter: the first is a.sock, the second b.sock, and so on.
        for (size_t i = 0; i < each.size(); ++i) {
            const std::string socket = dir.file(std::string(1, char('a' + i)) + ".sock");
            std::vector<std::string> args = each[i];
            args.insert(args.end(), {"--socket", socket, "--erase-ms", "0"});
            // Servers are appended and never replaced, so each test calls serve once and every
            // child lives until the fixture ends.
            servers.push_back(std::make_unique<RunningChild>(UNITSIM, args));
            ASSERT_TRUE(servers.back()->started());
            // Waits up to 10000 ms for each socket before starting the next server.
            ASSERT_TRUE(servers.back()->wait_for_file(socket, 10000)) << servers.back()->output();
            sockets.push_back(socket);
        }
    }

    // The program with --device-server for every socket.
    ChildResult cli(std::vector<std::string> words)
    {
        std::vector<std::string> args;
        // Every socket is passed on each run, so the program sees all programmers, even when
        // --programmer picks one of them.
        for (const std::string& s : sockets)
            args.insert(args.end(), {"--device-server", s});
        args.insert(args.end(), words.begin(), words.end());
        ChildResult r = run_program(CLI, args, RUN_DEADLINE_MS);
        EXPECT_FALSE(r.timed_out);
        return r;
    }

    std::string firmware()
    {
        // 30000 bytes with a repeating pattern; these are the 536 blocks checked below.
        std::vector<uint8_t> image(30000);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 13 + 1);
        const std::vector<uint8_t> file = make_firmware_file(image);
        write_bytes(dir.file("fw.bin"), std::string(file.begin(), file.end()));
        return dir.file("fw.bin");
    }

    TempDir dir;
    std::vector<std::string> sockets;
    std::vector<std::unique_ptr<RunningChild>> servers;
};

TEST_F(CliSeveralServersTest, ListShowsEveryServerBySocket)
{
    serve({{"--kind", "wide"}, {"--kind", "narrow"}, {"--kind", "bootloader"}});
    const ChildResult human = cli({"list"});
    EXPECT_EQ(human.code, 0) << human.err;
    // One line per server in the order the sockets were given, with report size and kind.
    EXPECT_EQ(human.out, sockets[0] + "  -  64-byte reports  programmer\n" + sockets[1] +
                             "  -  8-byte reports  programmer\n" + sockets[2] +
                             "  -  64-byte reports  bootloader\n");

    const ChildResult json = cli({"list", "--json"});
    EXPECT_EQ(json.code, 0);
    // With --json, list writes one JSON object per line instead of one object for the whole
    // output.
    const std::vector<std::string> lines = lines_of(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    const char* kinds[] = {"programmer", "programmer", "bootloader"};
    const char* sizes[] = {"64", "8", "64"};
    for (size_t i = 0; i < lines.size(); ++i) {
        // The newline stripped by lines_of is added back, so each line is parsed as the program
        // wrote it.
        const auto m = json_members(lines[i] + "\n");
        ASSERT_TRUE(m) << lines[i];
        EXPECT_EQ(json_unquote(m->at("name")), sockets[i]);
        EXPECT_EQ(json_unquote(m->at("kind")), kinds[i]);
        EXPECT_EQ(m->at("report_size"), sizes[i]);
    }
}

TEST_F(CliSeveralServersTest, MoreThanOneStopsUnlessOneIsNamed)
{
    serve({{"--serial", "101"}, {"--serial", "202"}});
    const ChildResult several = cli({"identify"});
    // Status 10 means two programmers are attached and none was named; the message lists both
    // sockets in order.
    EXPECT_EQ(several.code, 10);
    EXPECT_EQ(several.err, "quorvelix-cli: More than one programmer is attached (" + sockets[0] +
                               ", " + sockets[1] +
                               "); name one with --programmer NAME (quorvelix-cli list shows "
                               "them).\n");

    for (size_t i = 0; i < sockets.size(); ++i) {
        // --programmer takes the socket path as the programmer's name, and the JSON reports which
        // programmer answered.
        const ChildResult r = cli({"--json", "--programmer", sockets[i], "identify"});
        const auto m = json_members(r.out);
        ASSERT_TRUE(m) << r.out << r.err;
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(m->at("serial"), i == 0 ? "101" : "202");
        EXPECT_EQ(json_unquote(m->at("programmer")), sockets[i]);
    }

    const std::string missing = dir.file("z.sock");
    // A name that matches no attached socket gives status 3 and lists the programmers that are
    // attached.
    const ChildResult unknown = cli({"--programmer", missing, "identify"});
    EXPECT_EQ(unknown.code, 3);
    EXPECT_NE(unknown.err.find(missing), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.err, "quorvelix-cli: No programmer named '" + missing +
                               "' is attached (attached: " + sockets[0] + ", " + sockets[1] +
                               ").\n");
}

TEST_F(CliSeveralServersTest, FlashAllFlashesEveryUnit)
{
    // The second unit is narrow, so flash-all must work across both report sizes.
    serve({{"--serial", "11"}, {"--serial", "22", "--kind", "narrow"}, {"--serial", "33"}});
    const std::string fw = firmware();
    const ChildResult r = cli({"flash-all", fw, "--json"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const char* serials[] = {"11", "22", "33"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(sockets[i]);
        const auto m = json_members(lines[i] + "\n");
        ASSERT_TRUE(m) << lines[i];
        EXPECT_EQ(json_unquote(m->at("programmer")), sockets[i]);
        EXPECT_EQ(m->at("ok"), "true");
        EXPECT_EQ(m->at("serial"), serials[i]);
        EXPECT_EQ(json_unquote(m->at("message")), ui_text(TXT_PROGRAMMED_OK));
        // (30000 + 55) / 56 = 536 blocks for every unit.
        EXPECT_EQ(m->at("blocks"), std::to_string((30000 + 55) / 56));
        // Each unit's configuration was kept first, as a backup of that unit
        // in the records of the data folder (the test's HOME), which the
        // processes wrote at the same time.
        VirtualClock clock;
        // Backups are grouped by serial; after this single flash-all run, each unit has exactly
        // one, whose id matches the id in the JSON line.
        UnitStore store(default_units_root(), clock);
        const std::vector<UnitRecord> backups =
            store.backups(static_cast<uint32_t>(std::stoul(serials[i])));
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(backups[0].id, json_unquote(m->at("backup")));
    }
    // Every unit answers again after its flash.
    for (const std::string& s : sockets)
        EXPECT_EQ(cli({"--programmer", s, "identify"}).code, 0) << s;

    // For a person: one line per programmer.
    const ChildResult human = cli({"flash-all", fw, "--no-backup"});
    EXPECT_EQ(human.code, 0) << human.err;
    std::string expected;
    for (const std::string& s : sockets)
        expected += s + ": flashed: " + ui_text(TXT_PROGRAMMED_OK) + "\n";
    EXPECT_EQ(human.out, expected);
}

TEST_F(CliSeveralServersTest, OneUnitThatFailsDoesNotStopTheOthers)
{
    // The middle unit's bootloader reports other hardware, which the single-server test shows
    // fails with flash_error; the third server uses defaults.
    serve({{"--serial", "11"}, {"--serial", "22", "--bootloader-hardware-id", "4"}, {}});
    const std::string fw = firmware();
    const ChildResult r = cli({"--json", "flash-all", fw});
    // Status 11 when some units fail; each unit still gets its own line, and the units around the
    // failure still flash.
    EXPECT_EQ(r.code, 11) << r.out << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(sockets[i]);
        const auto m = json_members(lines[i] + "\n");
        ASSERT_TRUE(m) << lines[i];
        EXPECT_EQ(json_unquote(m->at("programmer")), sockets[i]);
        if (i == 1) {
            EXPECT_EQ(m->at("ok"), "false");
            EXPECT_EQ(m->at("exit_code"), "8");
            EXPECT_EQ(json_unquote(m->at("result")), "flash_error");
            EXPECT_EQ(json_unquote(m->at("message")), ui_text(TXT_NOT_COMPATIBLE_HARDWARE));
        } else {
            EXPECT_EQ(m->at("ok"), "true");
        }
    }

    // Run without --json: the failing programmer's line gives its result and its exit status 8.
    const ChildResult human = cli({"flash-all", fw});
    EXPECT_EQ(human.code, 11);
    const std::vector<std::string> human_lines = lines_of(human.out);
    ASSERT_EQ(human_lines.size(), 3u) << human.out;
    EXPECT_EQ(human_lines[1], sockets[1] + ": flash_error (exit status 8): " +
                                  ui_text(TXT_NOT_COMPATIBLE_HARDWARE));
    EXPECT_EQ(human_lines[0], sockets[0] + ": flashed: " + ui_text(TXT_PROGRAMMED_OK));
}

TEST_F(CliSeveralServersTest, FlashAllWithoutAnyProgrammer)
{
    // The socket is set without starting a server, so no programmer is reachable.
    sockets = {dir.file("none.sock")};
    const ChildResult r = cli({"--json", "flash-all", firmware()});
    // Status 3, with a single JSON object that names the command instead of per-programmer lines.
    EXPECT_EQ(r.code, 3);
    const auto m = json_members(r.out);
    ASSERT_TRUE(m) << r.out;
    EXPECT_EQ(json_unquote(m->at("result")), "no_programmer");
    EXPECT_EQ(json_unquote(m->at("command")), "flash-all");
}

}  // namespace
}  // namespace qv::test
