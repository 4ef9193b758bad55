// The words of quorvelix-cli: global options anywhere on the line, one
// command with its file. Parsing never touches a device or a file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class CliCommand {
    Identify,     // identify
    ReadConfig,   // read-config FILE.cfg
    WriteConfig,  // write-config FILE.cfg
    Defaults,     // defaults
    Events,       // events [--erase]
    Flash,        // flash FILE.bin
    List,         // list: the attached programmers
    FlashAll,     // flash-all FILE.bin: every attached unit at once
    History,      // history SERIAL
    Restore,      // restore SERIAL [--backup ID]
};

struct CliOptions {
    std::optional<CliCommand> command;
    std::string file;                         // read-config, write-config, flash, flash-all
    uint32_t serial = 0;                      // history, restore: the unit's serial number
    std::string backup;                       // restore --backup ID: the backup to write
    bool erase = false;                       // events --erase
    bool no_backup = false;                   // flash --no-backup: no configuration backup first
    bool json = false;                        // --json
    bool simulate = false;                    // --simulate
    std::vector<std::string> device_servers;  // --device-server PATH, repeatable
    std::string programmer;                   // --programmer NAME; empty: not given
    char variant = 0;                         // --variant A|B; 0 when not given
    std::string firmware_folder;              // --firmware-folder DIR; empty: the installation's
    std::optional<std::string> lang;          // --lang CODE (this run only)
    bool help = false;                        // --help, -h
    bool version = false;                     // --version
};

struct CliParse {
    CliOptions options;
    // Empty when the words make sense; else what is wrong with them.
    std::string error;
};

CliParse parse_cli_options(const std::vector<std::string>& args);

// The command's name as typed ("read-config").
const char* cli_command_name(CliCommand command);

// The text printed for --help.
std::string cli_help_text();

}  // namespace qv
