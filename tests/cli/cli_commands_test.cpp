// Every command of quorvelix-cli in-process against the simulated hardware:
// exit status and JSON for success and for each failure, the human output,
// the configuration round trip, flashing, and the firmware-variant choice.
#include <sys/stat.h>

#include "config/config_file.h"
#include "config/vehicle_table.h"
#include "firmware/flasher.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/hid_hidapi.h"
#include "tests/cli/cli_fixture.h"
#include "tools/event_memory.h"

namespace qv::test {
namespace {

using Words = std::vector<std::string>;

TEST_F(CliTest, IdentifyReportsTheUnitInJsonAndForAPerson)
{
    // member gives a value as raw JSON text (numbers, true, null, arrays, or "<missing>"), while
    // text gives the content of a string value.
    const CliRun j = run({"--json", "identify"});
    ASSERT_TRUE(j.json_ok) << j.out;
    EXPECT_EQ(j.code, 0);
    EXPECT_EQ(j.member("ok"), "true");
    EXPECT_EQ(j.member("exit_code"), "0");
    EXPECT_EQ(j.text("result"), "ok");
    EXPECT_EQ(j.text("command"), "identify");
    EXPECT_EQ(j.member("device_type"), "612");
    EXPECT_EQ(j.text("firmware"), "4.30");
    EXPECT_EQ(j.text("variant"), "A");
    EXPECT_EQ(j.member("hardware_family"), "6");
    EXPECT_EQ(j.member("hardware_version"), "20");
    EXPECT_EQ(j.member("serial"), "1234");
    EXPECT_EQ(j.member("supported"), "true");
    // A successful JSON run writes nothing to stderr.
    EXPECT_EQ(j.err, "");

    const CliRun h = run({"identify"});
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("RU612 firmware 0430"), std::string::npos) << h.out;
    // The value alone, not the window's sentence around it.
    EXPECT_NE(h.out.find("Serial: 220000001234\n"), std::string::npos) << h.out;
    EXPECT_EQ(h.err, "");
}

TEST_F(CliTest, IdentifyWithoutSerialOrVariant)
{
    // Both the serial 0xFFFFFFFF and the variant 0 are reported as JSON null rather than as
    // numbers.
    bus.unit().serial = 0xFFFFFFFF;
    bus.unit().variant = 0;
    const CliRun j = run({"--json", "identify"});
    ASSERT_TRUE(j.json_ok) << j.out;
    EXPECT_EQ(j.member("serial"), "null");
    EXPECT_EQ(j.member("variant"), "null");
}

// A refused unit is reported with the type it gave, not the one accepted.
TEST_F(CliTest, RefusedUnitKeepsItsOwnDeviceType)
{
    // Each refused type gives exit status 4 and supported false, with device_type echoing the
    // value the unit gave.
    for (const int type : {611, 511, 999}) {
        SCOPED_TRACE(type);
        bus.unit().device_type = static_cast<uint16_t>(type);
        const CliRun j = run({"--json", "identify"});
        ASSERT_TRUE(j.json_ok) << j.out;
        EXPECT_EQ(j.code, 4);
        EXPECT_EQ(j.member("device_type"), std::to_string(type));
        EXPECT_EQ(j.member("supported"), "false");
    }
}

// The failures of finding and accepting a unit, for every command.
TEST_F(CliTest, ConnectionFailuresHaveTheirOwnStatus)
{
    // Each case holds how the bus is spoiled, the expected exit status and result word, and a
    // piece the message must contain.
    const struct {
        const char* name;
        std::function<void(SimBus&)> arrange;
        int code;
        const char* result;
        std::string message_part;
    } cases[] = {
        {"nothing plugged in", [](SimBus& b) { b.unplug(); }, 3, "no_programmer",
         ui_text(TXT_NO_USB_DEVICE)},
        {"a foreign device", [](SimBus& b) { b.plug_kind(SimKind::Unknown); }, 3, "no_programmer",
         ui_text(TXT_NO_USB_DEVICE)},
        {"a programmer this user may not open", [](SimBus& b) { b.deny_open = true; }, 3,
         "no_programmer", format_text(TXT_PROGRAMMER_NO_PERMISSION, {UDEV_RULE_PATH})},
        {"a silent unit", [](SimBus& b) { b.unit().silent = true; }, 3, "no_programmer",
         "no unit answers"},
        {"another device type", [](SimBus& b) { b.unit().device_type = 611; }, 4, "refused_unit",
         "(0611-0430/6-20)"},
        {"unsupported hardware", [](SimBus& b) { b.unit().hardware_version = 13; }, 4,
         "refused_unit", "(0612-0430/6-13)"},
        {"only the bootloader", [](SimBus& b) { b.plug_kind(SimKind::Bootloader); }, 4,
         "refused_unit", CLI_UNIT_IN_BOOTLOADER},
    };
    // The second word is the command's file argument, if any; only read-config takes one.
    const char* commands[][2] = {{"identify", nullptr},
                                 {"read-config", "out.cfg"},
                                 {"defaults", nullptr},
                                 {"events", nullptr}};
    for (const auto& c : cases) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.name) + " / " + command[0]);
            // The bus is shared by all cases, so every field some case changes is put back and a
            // Wide unit plugged in before the next case arranges its own fault.
            bus.unit().silent = false;
            bus.deny_open = false;
            bus.unit().device_type = 612;
            bus.unit().hardware_version = 20;
            bus.plug_kind(SimKind::Wide);
            c.arrange(bus);
            Words words{"--json", command[0]};
            if (command[1])
                words.push_back(dir.file(command[1]));
            const CliRun r = run(words);
            ASSERT_TRUE(r.json_ok) << r.out;
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.member("exit_code"), std::to_string(c.code));
            EXPECT_EQ(r.text("result"), c.result);
            EXPECT_EQ(r.member("ok"), "false");
            EXPECT_NE(r.text("message").find(c.message_part), std::string::npos)
                << r.text("message");
            // No failing command may leave out.cfg behind, read-config included.
            EXPECT_FALSE(file_exists(dir.file("out.cfg")));
        }
    }
    // For a person the failure goes to stderr, nothing to stdout.
    bus.unplug();
    const CliRun h = run({"identify"});
    // In a person's mode the failure gives the same status 3, nothing on stdout, and one line on
    // stderr prefixed with the program name.
    EXPECT_EQ(h.code, 3);
    EXPECT_EQ(h.out, "");
    EXPECT_EQ(h.err, "quorvelix-cli: " + std::string(ui_text(TXT_NO_USB_DEVICE)) + "\n");
}

TEST_F(CliTest, ReadConfigWritesTheUnitsConfigurationFile)
{
    const std::string path = dir.file("unit.cfg");
    const CliRun r = run({"--json", "read-config", path});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text("file"), path);
    EXPECT_EQ(r.text("message"), ui_text(TXT_CONFIG_LOADED));
    const std::string text = read_bytes(path);
    // 24 lines, CR LF, in the file's order, with the factory configuration.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
    // rfind(…, 0) == 0 is a starts-with test: the file opens with the operatingmode line.
    EXPECT_EQ(text.rfind("operatingmode=", 0), 0u);
    const ConfigImage defaults = default_config_image();
    // The expected canlevel is decoded from the default image, so the line follows the default
    // table. The JSON can_level member is separately pinned to 3.
    EXPECT_NE(text.find("canlevel=" +
                        std::to_string(decode_can_level(defaults.blocks[BlockMain][1],
                                                        defaults.level_ext_high,
                                                        defaults.level_ext_low)) +
                        "\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(r.member("can_level"), "3");

    // The name gets ".cfg" as in the window's save.
    const CliRun n = run({"read-config", dir.file("plain")});
    EXPECT_EQ(n.code, 0);
    EXPECT_EQ(read_bytes(dir.file("plain.cfg")), text);
}

TEST_F(CliTest, ReadConfigThatCannotWriteItsFileIsAWriteError)
{
    // The folders in the path do not exist, so the file cannot be written. The result is status 7,
    // write_error, and a message that begins with the error-writing text.
    const CliRun r = run({"--json", "read-config", dir.file("missing/folder/x.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.text("result"), "write_error");
    EXPECT_EQ(r.text("message").rfind(ui_text(TXT_ERROR_WRITING_FILE), 0), 0u) << r.text("message");
}

TEST_F(CliTest, ReadConfigWhoseReadsAreNotAnsweredIsAReadError)
{
    // Identification answers; memory reads do not.
    for (uint8_t c : {cmd::MEMORY_READ, cmd::MEMORY_READ_EXT})
        bus.unit().set_handler(c, [](SimUnit&, const SimFrame&) { return true; });
    // Identification succeeds, but the unanswered reads give status 9, and no file is created.
    const CliRun r = run({"--json", "read-config", dir.file("x.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.text("result"), "read_error");
    EXPECT_EQ(r.text("message"), ui_text(TXT_CONFIG_LOAD_ERROR));
    EXPECT_FALSE(file_exists(dir.file("x.cfg")));
}

// A file that differs from the factory configuration in many fields.
std::string changed_file(const std::string& factory)
{
    std::string text = factory;
    // Replaces the whole value of one key line. Searching for "\nkey=" matches the key only at a
    // line start, and start 0 covers the first line. For example, "…\r\nsiren=0\r\n…" becomes
    // "…\r\nsiren=1\r\n…". A failed ASSERT returns from the lambda only, but still marks the test
    // failed.
    auto set = [&text](const std::string& key, const std::string& value) {
        const size_t at = text.find("\n" + key + "=");
        const size_t start = at == std::string::npos ? 0 : at + 1;
        ASSERT_TRUE(at != std::string::npos || text.rfind(key + "=", 0) == 0) << key;
        const size_t end = text.find("\r\n", start);
        text.replace(start, end - start, key + "=" + value);
    };
    set("operatingmode", "1");
    set("rearming", "0");
    set("canbusignorecode", "77");
    set("siren", "1");
    set("smspowersupplystatus", "0");
    set("hazardblink", "1");
    set("autorizepa", "1");
    return text;
}

TEST_F(CliTest, WriteConfigThenReadConfigRoundTripsByteExact)
{
    ASSERT_EQ(run({"read-config", dir.file("factory.cfg")}).code, 0);
    const std::string wanted = changed_file(read_bytes(dir.file("factory.cfg")));
    // Guards that changed_file did change something, so the round trip proves more than an
    // unchanged read.
    ASSERT_NE(wanted, read_bytes(dir.file("factory.cfg")));
    write_bytes(dir.file("wanted.cfg"), wanted);

    // Counted before the write, so exactly one apply must follow it.
    const unsigned applies = bus.unit().config_applies;
    const CliRun w = run({"--json", "write-config", dir.file("wanted.cfg")});
    ASSERT_TRUE(w.json_ok) << w.out;
    EXPECT_EQ(w.code, 0) << w.out;
    EXPECT_EQ(w.text("message"), ui_text(TXT_CONFIG_SAVED));
    EXPECT_EQ(w.text("firmware_change"), "none");
    EXPECT_EQ(bus.unit().config_applies, applies + 1);  // command 9 after the write

    ASSERT_EQ(run({"read-config", dir.file("back.cfg")}).code, 0);
    // The file read back must equal the written one byte for byte, line endings included.
    EXPECT_EQ(read_bytes(dir.file("back.cfg")), wanted);
}

TEST_F(CliTest, WriteConfigKeepsWhatTheFileDoesNotName)
{
    write_bytes(dir.file("one.cfg"), "siren=1\r\n");
    ASSERT_EQ(run({"write-config", dir.file("one.cfg")}).code, 0);
    ASSERT_EQ(run({"read-config", dir.file("back.cfg")}).code, 0);
    // back.cfg holds the starting configuration with only siren changed. defaults followed by
    // read-config gives factory.cfg. The two may differ only in that line, which also shows that
    // the simulated unit starts at the defaults.
    ASSERT_EQ(run({"defaults"}).code, 0);
    ASSERT_EQ(run({"read-config", dir.file("factory.cfg")}).code, 0);
    std::string factory = read_bytes(dir.file("factory.cfg"));
    const size_t at = factory.find("siren=0");
    ASSERT_NE(at, std::string::npos);
    // 7 is the length of "siren=0".
    factory.replace(at, 7, "siren=1");
    EXPECT_EQ(read_bytes(dir.file("back.cfg")), factory);
}

// Refusals of write-config: nothing reaches the unit.
TEST_F(CliTest, WriteConfigRefusalsLeaveTheUnitAlone)
{
    // A folder with a .cfg name cannot be opened as a file, so it fails like a missing one.
    mkdir(dir.file("a_folder.cfg").c_str(), 0700);
    write_bytes(dir.file("empty.cfg"), "");
    write_bytes(dir.file("nothing.cfg"), "colour=red\r\nno equals sign\r\n");
    write_bytes(dir.file("level256.cfg"), "canlevel=256\r\n");
    write_bytes(dir.file("level255.cfg"), "canlevel=255\r\n");
    write_bytes(dir.file("level_text.cfg"), "canlevel=12a\r\n");
    write_bytes(dir.file("ignore300.cfg"), "canbusignorecode=300\r\n");
    const struct {
        const char* file;
        int code;
        const char* result;
        std::string message_start;
    } cases[] = {
        {"missing.cfg", 5, "invalid_file", ui_text(TXT_ERROR_OPENING_FILE)},
        {"a_folder.cfg", 5, "invalid_file", ui_text(TXT_ERROR_OPENING_FILE)},
        {"empty.cfg", 5, "invalid_file", ui_text(TXT_FILE_CORRUPTED)},
        {"nothing.cfg", 5, "invalid_file", ui_text(TXT_FILE_CORRUPTED)},
        {"level256.cfg", 6, "refused_value", ui_text(TXT_CAN_LEVEL_RANGE)},
        {"level255.cfg", 6, "refused_value", ui_text(TXT_CAN_LEVEL_RANGE)},
        {"level_text.cfg", 6, "refused_value", ui_text(TXT_CAN_LEVEL_RANGE)},
        {"ignore300.cfg", 6, "refused_value", ui_text(TXT_IGNORE_CODE_RANGE)},
    };
    // A snapshot of the whole simulated memory; it must match after every case, so no refused file
    // wrote anything.
    const std::array<uint8_t, SimUnit::MEMORY_SIZE> before = bus.unit().memory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun r = run({"--json", "write-config", dir.file(c.file)});
        ASSERT_TRUE(r.json_ok) << r.out;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.text("result"), c.result);
        EXPECT_EQ(r.text("message").rfind(c.message_start, 0), 0u) << r.text("message");
        EXPECT_TRUE(bus.unit().memory == before);
        // For a person: the message on stderr.
        const CliRun h = run({"write-config", dir.file(c.file)});
        EXPECT_EQ(h.code, c.code);
        EXPECT_EQ(h.err.rfind("quorvelix-cli: " + c.message_start, 0), 0u) << h.err;
    }
}

TEST_F(CliTest, WriteConfigWhoseWritesFailIsAWriteError)
{
    // The unit takes the write requests but keeps its memory: the read-back differs.
    for (uint8_t c : {cmd::MEMORY_WRITE, cmd::MEMORY_WRITE_EXT})
        bus.unit().set_handler(c, [](SimUnit&, const SimFrame&) { return true; });
    write_bytes(dir.file("w.cfg"), "siren=1\r\n");
    const CliRun r = run({"--json", "write-config", dir.file("w.cfg")});
    ASSERT_TRUE(r.json_ok) << r.out;
    // The read-back differs from what was written, so the run gives status 7 and the write-error
    // text.
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.text("result"), "write_error");
    EXPECT_EQ(r.text("message"), ui_text(TXT_WRITE_ERROR));
}

TEST_F(CliTest, DefaultsWriteTheBuiltInConfiguration)
{
    // The simulated unit leaves the factory with the built-in defaults.
    ASSERT_EQ(run({"read-config", dir.file("factory.cfg")}).code, 0);
    write_bytes(dir.file("changed.cfg"), "operatingmode=1\r\nsiren=1\r\ncanbusignorecode=9\r\n");
    // The three changed keys must show in the read-back before defaults is run, or the test would
    // prove nothing.
    ASSERT_EQ(run({"write-config", dir.file("changed.cfg")}).code, 0);
    ASSERT_EQ(run({"read-config", dir.file("changed_back.cfg")}).code, 0);
    ASSERT_NE(read_bytes(dir.file("changed_back.cfg")), read_bytes(dir.file("factory.cfg")));

    const CliRun r = run({"--json", "defaults"});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text("message"), ui_text(TXT_CONFIG_SAVED));
    ASSERT_EQ(run({"read-config", dir.file("back.cfg")}).code, 0);
    EXPECT_EQ(read_bytes(dir.file("back.cfg")), read_bytes(dir.file("factory.cfg")));
    const ConfigImage defaults = default_config_image();
    // Besides the file comparison, the first byte of the main block at its address must hold the
    // default value.
    EXPECT_EQ(bus.unit().memory[CONFIG_BLOCKS[BlockMain].address], defaults.blocks[BlockMain][0]);
}

TEST_F(CliTest, EventsShowsAndErasesTheEventMemory)
{
    const CliRun r = run({"--json", "events"});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 0);
    // The three bytes the unit holds from 0x280 are what the JSON must list, in that order.
    const std::array<uint8_t, 3> seeded = {bus.unit().memory[0x280], bus.unit().memory[0x281],
                                           bus.unit().memory[0x282]};
    // Builds the expected array as {"code":N,"text":…} entries separated by commas. json_string
    // provides the text's encoding, so escaping matches the CLI's own.
    std::string wanted = "[";
    for (int i = 0; i < 3; ++i)
        wanted += std::string(i ? "," : "") + "{\"code\":" + std::to_string(seeded[i]) +
                  ",\"text\":" + json_string(event_text(seeded[i])).encoded + "}";
    EXPECT_EQ(r.member("events"), wanted + "]");
    EXPECT_NE(seeded[0], 0);  // the seed holds an event to erase

    const CliRun h = run({"events"});
    EXPECT_NE(h.out.find("Event 1: " + event_text(seeded[0])), std::string::npos) << h.out;

    // The erase run reports the events as they were before erasing. The first byte is then zero,
    // and a fresh read no longer lists the first code.
    const CliRun e = run({"--json", "events", "--erase"});
    ASSERT_TRUE(e.json_ok) << e.out;
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.member("erased"), "true");
    EXPECT_EQ(e.member("events"), wanted + "]");  // what there was before the erase
    EXPECT_EQ(bus.unit().memory[0x280], 0);
    const CliRun after = run({"--json", "events"});
    EXPECT_EQ(after.member("events").find("\"code\":" + std::to_string(seeded[0])),
              std::string::npos);
}

TEST_F(CliTest, EventsWithoutAnAnswerIsAReadError)
{
    // Only MEMORY_READ is replaced, so events fails with status 9 and its JSON has no events
    // member.
    bus.unit().set_handler(cmd::MEMORY_READ, [](SimUnit&, const SimFrame&) { return true; });
    const CliRun r = run({"--json", "events"});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.text("result"), "read_error");
    EXPECT_EQ(r.member("events"), "<missing>");
}

TEST_F(CliTest, AnEraseTheUnitIgnoresIsAWriteError)
{
    // The unit ignores the erase write, so the run gives status 7 and erased false.
    bus.unit().set_handler(cmd::MEMORY_WRITE, [](SimUnit&, const SimFrame&) { return true; });
    const CliRun r = run({"--json", "events", "--erase"});
    ASSERT_TRUE(r.json_ok) << r.out;
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.member("erased"), "false");
}

}  // namespace
}  // namespace qv::test
