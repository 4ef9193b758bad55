/*
 * Turns the argument words into CliOptions in one pass. Options are recognised anywhere, the first
 * other word picks the command from the table, and the words after it are kept as operands. After
 * the pass, the operand the command takes is checked and stored, and options that do not fit the
 * command are rejected. Only the first error is kept, so the message names the earliest problem
 * found. The usage text is also built here.
 */
#include "cli/cli_options.h"

#include <array>
#include <string_view>
#include <utility>

#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "platform/decimal_text.h"

namespace qv {

namespace {

// What follows a command word.
enum class Operand {
    None,
    File,
    Serial,
};

struct CommandWord {
    const char* word;
    CliCommand command;
    Operand operand;
};

// The same table serves the lookup by word and the name of a command. Each command appears in it
// once, so the first match is the only one.
constexpr std::array<CommandWord, 10> COMMANDS = {{
    {"identify", CliCommand::Identify, Operand::None},
    {"read-config", CliCommand::ReadConfig, Operand::File},
    {"write-config", CliCommand::WriteConfig, Operand::File},
    {"defaults", CliCommand::Defaults, Operand::None},
    {"events", CliCommand::Events, Operand::None},
    {"flash", CliCommand::Flash, Operand::File},
    {"history", CliCommand::History, Operand::Serial},
    {"restore", CliCommand::Restore, Operand::Serial},
    {"list", CliCommand::List, Operand::None},
    {"flash-all", CliCommand::FlashAll, Operand::File},
}};

// A serial number as the unit reports it (decimal, at most 32 bits), or as
// the window shows it: "22" and the same number in ten digits.
std::optional<uint32_t> serial_number_of(const std::string& text)
{
    // Example: "220000001234" has 12 characters and starts with "22", so only "0000001234" is
    // parsed, giving 1234. "1234" is parsed whole.
    constexpr std::string_view SHOWN_PREFIX = "22";
    if (text.size() == SHOWN_PREFIX.size() + 10 && text.starts_with(SHOWN_PREFIX))
        return parse_uint32_digits(std::string_view(text).substr(SHOWN_PREFIX.size()));
    return parse_uint32_digits(text);
}

const CommandWord* find_command(const std::string& word)
{
    // Matching is exact and case-sensitive.
    for (const CommandWord& c : COMMANDS)
        if (word == c.word)
            return &c;
    return nullptr;
}

}  // namespace

const char* cli_command_name(CliCommand command)
{
    for (const CommandWord& c : COMMANDS)
        if (c.command == command)
            return c.word;
    // A command missing from the table gets an empty name.
    return "";
}

CliParse parse_cli_options(const std::vector<std::string>& args)
{
    CliParse parse;
    CliOptions& o = parse.options;
    const CommandWord* command = nullptr;
    std::vector<std::string> operands;
    // Later failures leave the first reason in place.
    auto fail = [&parse](std::string why) {
        if (parse.error.empty())
            parse.error = std::move(why);
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        // Takes the next word as the value by moving i past it, so the value is never seen as a
        // command or an option. Any next word is taken, even one starting with '-': "--programmer
        // --json" sets the programmer to "--json".
        auto value = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                fail(std::string(option) + " needs a value");
                return std::nullopt;
            }
            return args[++i];
        };
        if (w == "--help" || w == "-h") {
            o.help = true;
        } else if (w == "--version") {
            o.version = true;
        } else if (w == "--json") {
            o.json = true;
        } else if (w == "--simulate") {
            o.simulate = true;
        } else if (w == "--erase") {
            o.erase = true;
        } else if (w == "--no-backup") {
            o.no_backup = true;
        } else if (w == "--device-server") {
            if (auto v = value("--device-server")) {
                // The empty value is still stored; the error is what reports it.
                if (v->empty())
                    fail("--device-server needs a socket path");
                o.device_servers.push_back(*v);
            }
        } else if (w == "--programmer") {
            if (auto v = value("--programmer")) {
                if (v->empty())
                    fail("--programmer needs a name");
                o.programmer = *v;
            }
        } else if (w == "--variant") {
            if (auto v = value("--variant")) {
                // Either case is accepted, and the variant is stored in upper case.
                if (*v == "A" || *v == "a")
                    o.variant = 'A';
                else if (*v == "B" || *v == "b")
                    o.variant = 'B';
                else
                    fail("--variant takes A or B, not '" + *v + "'");
            }
        } else if (w == "--backup") {
            if (auto v = value("--backup")) {
                if (v->empty())
                    fail("--backup needs a backup's id");
                o.backup = *v;
            }
        } else if (w == "--firmware-folder") {
            if (auto v = value("--firmware-folder"))
                o.firmware_folder = *v;
        } else if (w == "--lang") {
            if (auto v = value("--lang")) {
                // An unknown code is still stored; the recorded error is what rejects it.
                if (find_language(*v) < 0)
                    fail("unknown language '" + *v + "' (" + language_codes_text() + ")");
                o.lang = *v;
            }
        } else if (w.size() > 1 && w[0] == '-' && w != "--") {
            fail("unknown option '" + w + "'");
        } else if (!command) {
            // An unknown word leaves the command unset, so the next plain word is tried as the
            // command too, while the error keeps the first unknown word.
            command = find_command(w);
            if (!command)
                fail("unknown command '" + w + "'");
        } else {
            operands.push_back(w);
        }
    }

    // Help and version skip the checks below. An error already found in the loop still stays in
    // parse.error.
    if (o.help || o.version)
        return parse;
    if (!command) {
        fail("no command given");
        return parse;
    }
    o.command = command->command;
    const bool takes_operand = command->operand != Operand::None;
    if (command->operand == Operand::File) {
        if (operands.empty())
            fail(std::string(command->word) + " needs a file");
        else
            o.file = operands.front();
    }
    if (command->operand == Operand::Serial) {
        if (operands.empty()) {
            fail(std::string(command->word) + " needs the unit's serial number");
        } else if (const auto serial = serial_number_of(operands.front())) {
            o.serial = *serial;
        } else {
            fail("'" + operands.front() + "' is no serial number");
        }
    }
    // Names the last extra word: "identify a b" gives "unexpected word 'b' after identify".
    if (operands.size() > (takes_operand ? 1u : 0u))
        fail("unexpected word '" + operands.back() + "' after " + command->word);
    // These checks all run, but only the first that fails sets the error.
    if (!o.backup.empty() && command->command != CliCommand::Restore)
        fail("--backup belongs to restore");
    if (o.erase && command->command != CliCommand::Events)
        fail("--erase belongs to events");
    if (o.simulate && !o.device_servers.empty())
        fail("--simulate and --device-server exclude each other");
    if (!o.programmer.empty() && command->command == CliCommand::List)
        fail("--programmer does not belong to list, which shows them all");
    if (!o.programmer.empty() && command->command == CliCommand::FlashAll)
        fail("--programmer does not belong to flash-all, which flashes them all");
    return parse;
}

std::string cli_help_text()
{
    // The list of language codes is put into the text at run time, so it follows the languages
    // that are known.
    return "Usage: quorvelix-cli [OPTION]... COMMAND [FILE|SERIAL]\n"
           "Configure, read and flash an RU612 alarm unit without a window.\n"
           "\n"
           "Commands:\n"
           "  identify              show the unit's type, firmware, hardware and serial\n"
           "  read-config FILE.cfg  read the unit's configuration into a file\n"
           "  write-config FILE.cfg write a configuration file into the unit\n"
           "  defaults              write the built-in default configuration into the unit\n"
           "  events [--erase]      show the three last alarm causes; --erase clears them\n"
           "  flash FILE.bin        replace the unit's firmware; its configuration is\n"
           "                        first kept as a backup in the records\n"
           "                        ($XDG_DATA_HOME/quorvelix/records.sqlite), and the\n"
           "                        flash stops when that backup cannot be made\n"
           "  list                  show the attached programmers: name, USB location,\n"
           "                        report width and kind (one JSON object each with\n"
           "                        --json)\n"
           "  flash-all FILE.bin    flash every attached unit at once, one process per\n"
           "                        programmer; one result line per programmer (one JSON\n"
           "                        object each with --json); a unit that fails does not\n"
           "                        stop the others\n"
           "  history SERIAL        show the unit's records, oldest first: its history\n"
           "                        lines and backups, every bench's with a workshop\n"
           "                        server; '*' marks a record not yet sent to it\n"
           "  restore SERIAL        list the unit's backups; with --backup ID write that\n"
           "                        backup into the unit (which must report SERIAL)\n"
           "  SERIAL is the number the unit reports (1234) or as the window shows it\n"
           "  (220000001234).\n"
           "\n"
           "Options:\n"
           "  --device-server PATH  reach the programmer through the device server on the\n"
           "                        Unix socket PATH (also taken from\n"
           "                        QUORVELIX_DEVICE_SERVER); give it once per server\n"
           "                        to reach several programmers\n"
           "  --programmer NAME     work with the programmer NAME: its hidraw node\n"
           "                        (/dev/hidraw3), its USB location (usb-1-1.3, the\n"
           "                        same after a replug into the same socket) or its\n"
           "                        device server's socket; needed when more than one\n"
           "                        is attached\n"
           "  --simulate            work against the built-in simulated unit\n"
           "                        (default: the programmer on USB)\n"
           "  --json                print one JSON object per command\n"
           "  --variant A|B         when the CAN level needs the other firmware variant:\n"
           "                        the variant the unit shall run (the unit's own keeps\n"
           "                        its firmware, the other one changes it)\n"
           "  --no-backup           flash without keeping the configuration first\n"
           "  --backup ID           restore: the backup to write (its id, from restore)\n"
           "  --firmware-folder DIR where a firmware change looks for files (default:\n"
           "                        the installation's firmware folder)\n"
           "  --lang CODE           language of the messages for this run (" +
           language_codes_text() +
           ")\n"
           "  --help                print this text\n"
           "  --version             print the program's version\n"
           "\n"
           "Exit status:\n"
           "  0  success\n"
           "  2  wrong command line\n"
           "  3  no programmer found, or no unit answers behind it\n"
           "  4  unit refused (firmware or hardware not supported, or only its\n"
           "     bootloader answers)\n"
           "  5  invalid file (cannot be read, corrupted, no configuration line)\n"
           "  6  refused value (CAN level, ignore code, firmware variant)\n"
           "  7  write error (the unit or the output file)\n"
           "  8  flash error\n"
           "  9  read error (the unit did not answer a read)\n"
           " 10  more than one programmer attached and no --programmer given\n"
           " 11  flash-all: at least one unit was not flashed\n"
           "\n"
           "Environment:\n"
           "  QUORVELIX_RECORDS_SERVER  the workshop server's connection string: the\n"
           "                        records a run writes go there at its end, and\n"
           "                        history and restore read every bench's from it\n";
}

}  // namespace qv
