/*
 * Scans the arguments into a CommandLine and ignores any word it does not know. It also rebuilds
 * the transport options from that result and produces the help, version and error texts.
 */
#include "app/command_line.h"

#include <cstring>

#include "i18n/language.h"
#include "qv_version.h"

namespace qv {

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine cl;
    // A null argv or argv[0] leaves the program name empty.
    if (argc > 0 && argv && argv[0])
        cl.program = argv[0];
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        if (!w)
            continue;
        // Only the first --lang counts. Its value is not consumed, so the next word is still
        // checked against the options below.
        if (std::strcmp(w, "--lang") == 0 && i + 1 < argc && !cl.lang)
            cl.lang = argv[i + 1] ? argv[i + 1] : "";
        if (std::strcmp(w, "maximized") == 0)
            cl.start_maximized = true;
        else if (std::strcmp(w, "tavisk") == 0)
            cl.skip_version_check = true;
        else if (std::strcmp(w, "--simulate") == 0)
            cl.simulate = true;
        else if (std::strcmp(w, "--help") == 0 || std::strcmp(w, "-h") == 0)
            cl.help = true;
        else if (std::strcmp(w, "--version") == 0)
            cl.version = true;
        else if (std::strcmp(w, "--device-server") == 0 && i + 1 < argc)
            cl.device_server = argv[++i] ? argv[i] : "";
        else if (std::strcmp(w, "--programmer") == 0 && i + 1 < argc)
            cl.programmer = argv[++i] ? argv[i] : "";
    }
    return cl;
}

// Emits the options in a fixed order: --simulate, then --device-server, then --programmer. An
// empty path or name is left out.
std::vector<std::string> transport_words(const CommandLine& cl)
{
    std::vector<std::string> words;
    if (cl.simulate)
        words.emplace_back("--simulate");
    if (!cl.device_server.empty()) {
        words.emplace_back("--device-server");
        words.push_back(cl.device_server);
    }
    if (!cl.programmer.empty()) {
        words.emplace_back("--programmer");
        words.push_back(cl.programmer);
    }
    return words;
}

std::string command_line_help(const char* program)
{
    // Without a program name the usage line uses "quorvelix".
    std::string p = program ? program : "quorvelix";
    return "Usage: " + p +
           " [--lang CODE] [maximized] [tavisk] [--simulate] [--device-server PATH]\n"
           "       [--programmer NAME]\n"
           "\n"
           "  --lang CODE            use the language CODE (" +
           language_codes_text() +
           ")\n"
           "                         and keep it for the next starts\n"
           "  maximized              start with a maximised window\n"
           "  tavisk                 work with units whose firmware or hardware is not\n"
           "                         on the supported list\n"
           "  --simulate             work against the built-in simulated unit instead\n"
           "                         of a programmer on USB\n"
           "  --device-server PATH   reach the programmer through the device server\n"
           "                         listening on the Unix socket PATH (also taken from\n"
           "                         QUORVELIX_DEVICE_SERVER)\n"
           "  --programmer NAME      work with the programmer NAME when several are\n"
           "                         attached: its hidraw node (/dev/hidraw3) or its USB\n"
           "                         location (usb-1-1.3, the same after a replug into\n"
           "                         the same socket); quorvelix-cli list shows them\n"
           "  --version              print the program's version\n"
           "  --help                 print this text\n";
}

std::string command_line_version()
{
    return std::string("quorvelix ") + VERSION_TEXT + "\n";
}

// Returns an empty string when there is nothing to report. No --lang counts as valid, and a code
// that language_for_code gives a negative index for is the only error.
std::string command_line_error(const CommandLine& cl)
{
    if (cl.lang && language_for_code(*cl.lang) < 0)
        return "unknown language '" + *cl.lang + "'; the codes are " + language_codes_text();
    return {};
}

}  // namespace qv
