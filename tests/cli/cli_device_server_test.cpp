// The quorvelix-cli program against the unitsim program through the device
// server: exit status and JSON of every command, the configuration round
// trip through a unit that outlives each run, flashing, and a table of bad
// files and values.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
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

// Runs the built quorvelix-cli as a child process against a unitsim child that listens on a socket
// in the test's temporary folder, and checks exit status, stdout JSON and stderr. serve starts or
// restarts the server and waits for its socket; cli prepends --device-server and parses stdout
// into an Outcome. The server stays up across several cli runs inside one test, so a value written
// by one run is read back by the next. The failure table restarts the server with different
// unitsim words for each case.
const std::string CLI = std::string(QV_BINARY_DIR) + "/quorvelix-cli";
const std::string UNITSIM = std::string(QV_BINARY_DIR) + "/unitsim";
// Real time allowed to one run of the program (a run takes well under a second).
constexpr int RUN_DEADLINE_MS = 30000;

// Result of one run: the raw child result plus the top-level JSON members of stdout; json stays
// empty and json_ok false when stdout did not parse.
struct Outcome {
    ChildResult child;
    std::map<std::string, std::string> json;
    bool json_ok = false;
    // Unquoted value of a string member, or "<missing>" when the key is absent.
    std::string text(const std::string& key) const
    {
        const auto it = json.find(key);
        return it == json.end() ? "<missing>" : json_unquote(it->second);
    }
    // Raw member text as written in the JSON, for numbers, booleans and arrays, which are compared
    // without unquoting.
    std::string member(const std::string& key) const
    {
        const auto it = json.find(key);
        return it == json.end() ? "<missing>" : it->second;
    }
};

class CliDeviceServerTest : public ::testing::Test {
protected:
    // Starts unitsim with `args` on a socket of this test.
    void serve(std::vector<std::string> args = {})
    {
        // The old child goes first, so that only the new server listens on the socket path.
        server.reset();
        // A socket file left by an earlier server would make wait_for_file below succeed before
        // the new server is listening.
        unlink(socket.c_str());
        args.insert(args.end(), {"--socket", socket, "--erase-ms", "0"});
        server = std::make_unique<RunningChild>(UNITSIM, args);
        ASSERT_TRUE(server->started());
        // Waits up to 10000 ms for the socket file; on failure the server's output is printed.
        ASSERT_TRUE(server->wait_for_file(socket, 10000)) << server->output();
    }

    Outcome cli(std::vector<std::string> args)
    {
        // The socket goes in front of the caller's words, so every run of this fixture names its
        // server explicitly.
        args.insert(args.begin(), {"--device-server", socket});
        Outcome o;
        o.child = run_program(CLI, args, RUN_DEADLINE_MS);
        // A hung run fails the test, but the Outcome is still returned so that later checks report
        // what was captured.
        EXPECT_FALSE(o.child.timed_out);
        // json_members yields nothing when stdout is not JSON, such as for runs without --json.
        if (auto m = json_members(o.child.out)) {
            o.json = *m;
            o.json_ok = true;
        }
        return o;
    }

    TempDir dir;
    std::string socket = dir.file("unit.sock");
    std::unique_ptr<RunningChild> server;
};

TEST_F(CliDeviceServerTest, IdentifyThroughTheSocketAndTheEnvironment)
{
    serve({"--firmware", "4.31", "--serial", "99", "--variant", "B"});
    const Outcome o = cli({"--json", "identify"});
    ASSERT_TRUE(o.json_ok) << o.child.out << o.child.err;
    EXPECT_EQ(o.child.code, 0);
    EXPECT_EQ(o.text("firmware"), "4.31");
    EXPECT_EQ(o.text("variant"), "B");
    // serial is a JSON number, so it is compared raw rather than unquoted.
    EXPECT_EQ(o.member("serial"), "99");
    EXPECT_EQ(o.child.err, "");

    // QUORVELIX_DEVICE_SERVER names the socket when the line does not.
    const ChildResult e =
        run_program(CLI, {"identify"}, RUN_DEADLINE_MS, {"QUORVELIX_DEVICE_SERVER=" + socket});
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_NE(e.out.find("RU612 firmware 0431"), std::string::npos) << e.out;
}

TEST_F(CliDeviceServerTest, WriteConfigThenReadConfigRoundTripsByteExact)
{
    serve();
    // The unit's current configuration is the base that the edits below start from, and later the
    // reference for defaults.
    const Outcome factory = cli({"--json", "read-config", dir.file("factory.cfg")});
    ASSERT_EQ(factory.child.code, 0) << factory.child.out;
    std::string wanted = read_bytes(dir.file("factory.cfg"));
    // Each pair swaps one whole value in the file the unit wrote, keeping every other byte
    // unchanged.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"operatingmode=3", "operatingmode=2"},
             {"siren=0", "siren=1"},
             {"canbusignorecode=0", "canbusignorecode=200"},
             {"rearming=1", "rearming=0"}}) {
        // Matching with the trailing CRLF pins the match to a whole value, so "siren=0" cannot
        // match the start of a longer value.
        const size_t at = wanted.find(from + "\r\n");
        ASSERT_NE(at, std::string::npos) << from;
        // Only from.size() bytes are replaced, so the CRLF stays in place and only the first match
        // changes.
        wanted.replace(at, from.size(), to);
    }
    write_bytes(dir.file("wanted.cfg"), wanted);
    const Outcome w = cli({"--json", "write-config", dir.file("wanted.cfg")});
    ASSERT_TRUE(w.json_ok) << w.child.out;
    EXPECT_EQ(w.child.code, 0) << w.child.out;
    EXPECT_EQ(w.text("result"), "ok");
    const Outcome r = cli({"read-config", dir.file("back.cfg")});
    EXPECT_EQ(r.child.code, 0);
    // Byte-exact comparison: order, line endings and untouched keys must all survive the write and
    // the read.
    EXPECT_EQ(read_bytes(dir.file("back.cfg")), wanted);

    // defaults brings the factory file back.
    const Outcome d = cli({"--json", "defaults"});
    EXPECT_EQ(d.child.code, 0) << d.child.out;
    ASSERT_EQ(cli({"read-config", dir.file("again.cfg")}).child.code, 0);
    // The restored file must equal the one read before any write.
    EXPECT_EQ(read_bytes(dir.file("again.cfg")), read_bytes(dir.file("factory.cfg")));
}

TEST_F(CliDeviceServerTest, EventsAndTheirErase)
{
    serve();
    const Outcome before = cli({"--json", "events"});
    ASSERT_TRUE(before.json_ok) << before.child.out;
    EXPECT_EQ(before.child.code, 0);
    // Before the erase, the seeded events must not all be empty "---" entries.
    EXPECT_NE(before.member("events"),
              "[{\"code\":0,\"text\":\"---\"},{\"code\":0,\"text\":\"---\"},"
              "{\"code\":0,\"text\":\"---\"}]");
    const Outcome erase = cli({"--json", "events", "--erase"});
    EXPECT_EQ(erase.child.code, 0) << erase.child.out;
    EXPECT_EQ(erase.member("erased"), "true");
    const Outcome after = cli({"--json", "events"});
    // After the erase no entry may carry code 1, and the list still starts with a code-0 entry.
    EXPECT_EQ(after.member("events").find("\"code\":1"), std::string::npos)
        << after.member("events");
    EXPECT_EQ(after.member("events").substr(0, 11), "[{\"code\":0,");
}

TEST_F(CliDeviceServerTest, FlashThenTheUnitAnswersAgain)
{
    serve();
    // 30000 bytes with a repeating pattern, so the image is not all one value.
    std::vector<uint8_t> image(30000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<uint8_t> file = make_firmware_file(image);
    write_bytes(dir.file("fw.bin"), std::string(file.begin(), file.end()));
    // The configuration read before the flash is what the flash's backup must hold.
    ASSERT_EQ(cli({"read-config", dir.file("before.cfg")}).child.code, 0);
    const Outcome f = cli({"--json", "flash", dir.file("fw.bin")});
    ASSERT_TRUE(f.json_ok) << f.child.out << f.child.err;
    EXPECT_EQ(f.child.code, 0) << f.child.out;
    EXPECT_EQ(f.text("message"), ui_text(TXT_PROGRAMMED_OK));
    // The configuration was kept first, in the records of the data folder
    // (the test's HOME), as read-config writes it.
    const std::string backup = f.text("backup");
    // A virtual clock is enough here, because the store is only read.
    VirtualClock clock;
    UnitStore store(default_units_root(), clock);
    EXPECT_EQ(store.backup_text(backup), read_bytes(dir.file("before.cfg"))) << backup;
    // One block per 56 image bytes, rounded up: (30000 + 55) / 56 = 536.
    EXPECT_EQ(f.member("blocks"), std::to_string((image.size() + 55) / 56));
    EXPECT_EQ(f.child.err, "");  // stderr is a file: no bar
    // The unit must still identify after the flash.
    EXPECT_EQ(cli({"identify"}).child.code, 0);
}

// Each failure the programs can show through the socket.
TEST_F(CliDeviceServerTest, FailuresAndTheirStatus)
{
    // The firmware is only flashed in the case whose bootloader reports other hardware.
    std::vector<uint8_t> image(20000, 0x5A);
    const std::vector<uint8_t> fw = make_firmware_file(image);
    write_bytes(dir.file("fw.bin"), std::string(fw.begin(), fw.end()));
    // A folder named like a config file cannot be read as a file, so it exercises the
    // unreadable-file path.
    mkdir(dir.file("folder.cfg").c_str(), 0700);
    // Two single-line files: 256 must fail the range check, and 136 must fail because the variant
    // does not match.
    write_bytes(dir.file("level256.cfg"), "canlevel=256\r\n");
    write_bytes(dir.file("level136.cfg"), "canlevel=136\r\n");

    // Each row gives unitsim's words, the command words, and the expected exit status, result
    // string and start of the message.
    const struct {
        const char* name;
        std::vector<std::string> unitsim;  // empty name: no server at all
        bool no_server;
        std::vector<std::string> words;
        int code;
        const char* result;
        std::string message_start;
    } cases[] = {
        // Not "No USB device found.": the socket is named as what is missing.
        {"no server",
         {},
         true,
         {"identify"},
         3,
         "no_programmer",
         "The device server cannot be reached: no server listens on " + socket + "."},
        {"a foreign device",
         {"--kind", "unknown"},
         false,
         {"identify"},
         3,
         "no_programmer",
         ui_text(TXT_NO_USB_DEVICE)},
        {"refused device type",
         {"--device-type", "999"},
         false,
         {"read-config", dir.file("x.cfg")},
         4,
         "refused_unit",
         "This device type is not supported.\n(0999-0430/"},
        {"only the bootloader",
         {"--kind", "bootloader"},
         false,
         {"events"},
         4,
         "refused_unit",
         CLI_UNIT_IN_BOOTLOADER},
        {"missing file",
         {},
         false,
         {"write-config", dir.file("missing.cfg")},
         5,
         "invalid_file",
         ui_text(TXT_ERROR_OPENING_FILE)},
        {"unreadable file",
         {},
         false,
         {"write-config", dir.file("folder.cfg")},
         5,
         "invalid_file",
         ui_text(TXT_ERROR_OPENING_FILE)},
        {"level 256",
         {},
         false,
         {"write-config", dir.file("level256.cfg")},
         6,
         "refused_value",
         ui_text(TXT_CAN_LEVEL_RANGE)},
        {"level of the other variant",
         {},
         false,
         {"write-config", dir.file("level136.cfg")},
         6,
         "refused_value",
         "CAN level 136 needs firmware variant B"},
        {"missing firmware",
         {},
         false,
         {"flash", dir.file("none.bin")},
         5,
         "invalid_file",
         ui_text(TXT_ERROR_OPENING_FILE)},
        {"bootloader of other hardware",
         {"--bootloader-hardware-id", "4"},
         false,
         {"flash", dir.file("fw.bin")},
         8,
         "flash_error",
         ui_text(TXT_NOT_COMPATIBLE_HARDWARE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no server, the old child is stopped and its socket file removed, so nothing listens
        // on the path that cli still names.
        if (c.no_server) {
            server.reset();
            unlink(socket.c_str());
        } else {
            // serve replaces the previous case's server, so each row starts from a fresh unit.
            serve(c.unitsim);
        }
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "--json");
        const Outcome o = cli(words);
        ASSERT_TRUE(o.json_ok) << o.child.out << o.child.err;
        EXPECT_EQ(o.child.code, c.code);
        EXPECT_EQ(o.member("exit_code"), std::to_string(c.code));
        EXPECT_EQ(o.text("result"), c.result);
        // rfind at position 0 is a prefix test: the message only has to start with message_start.
        EXPECT_EQ(o.text("message").rfind(c.message_start, 0), 0u) << o.text("message");
        // For a person: nothing but the message on stderr.
        const Outcome h = cli(c.words);
        EXPECT_EQ(h.child.code, c.code);
        EXPECT_EQ(h.child.err.rfind("quorvelix-cli: " + c.message_start, 0), 0u) << h.child.err;
    }
}

TEST_F(CliDeviceServerTest, BadCommandLinesNeedNoServer)
{
    // No --device-server is given: the command line is rejected with status 2 before any server is
    // needed, and stdout stays empty.
    const ChildResult r = run_program(CLI, {"frobnicate"}, RUN_DEADLINE_MS);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorvelix-cli: unknown command 'frobnicate'\nTry 'quorvelix-cli --help'.\n");
    const ChildResult h = run_program(CLI, {"--help"}, RUN_DEADLINE_MS);
    EXPECT_EQ(h.code, 0);
    // Help exits 0 and prints usage to stdout.
    EXPECT_EQ(h.out.rfind("Usage: quorvelix-cli", 0), 0u);
}

}  // namespace
}  // namespace qv::test
