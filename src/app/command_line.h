// The words of the command line, read once at start-up. "maximized" and
// "tavisk" are matched exactly and case-sensitively anywhere after the
// program name; the first "--lang" that has a word after it takes that word
// as the language code (the word still counts as any other word: "--lang
// tavisk" also sets tavisk); the rest is ignored.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct CommandLine {
    std::string program;              // argv[0]
    std::optional<std::string> lang;  // "--lang CODE"
    bool start_maximized = false;
    bool skip_version_check = false;  // "tavisk"
    bool simulate = false;            // "--simulate": the built-in simulated unit
    bool help = false;                // "--help" or "-h"
    bool version = false;             // "--version"
    std::string device_server;        // "--device-server PATH"
    std::string programmer;           // "--programmer NAME"; empty: any
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The words a restart (another language or theme) passes on so that the
// new instance talks to the same devices: "--simulate", "--device-server"
// with its path, and "--programmer" with its name.
std::vector<std::string> transport_words(const CommandLine& cl);

// The text printed for "--help".
std::string command_line_help(const char* program);

// The line printed for "--version": "quorvelix 1.2.3\n".
std::string command_line_version();

// Why the program cannot start with these words (printed on the error
// stream before it stops with status 2); empty when it can. A "--lang"
// code that names no language is refused with the list of codes.
std::string command_line_error(const CommandLine& cl);

}  // namespace qv
