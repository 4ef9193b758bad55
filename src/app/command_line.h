// The words of the command line. "maximized" and "tavisk" are matched
// exactly and case-sensitively anywhere after the program name; "--lang"
// takes the next word (the language choice reads it); the rest is ignored.
#pragma once
#include <string>

namespace qv {

struct CommandLine {
    bool start_maximized = false;
    bool skip_version_check = false;  // "tavisk"
    bool simulate = false;            // "--simulate": the built-in simulated unit
    bool help = false;                // "--help" or "-h"
    std::string device_server;        // "--device-server PATH"
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The text printed for "--help".
std::string command_line_help(const char* program);

}  // namespace qv
