// quorvelix-cli flash-all: every attached unit flashed at once, one
// process per programmer (this program again, "flash FILE --programmer
// NAME --json"), and one result per programmer. A unit that fails does not
// stop the others.
#pragma once
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "link/hid_bus.h"
#include "link/programmer_list.h"
#include "platform/child_processes.h"

namespace qv {

// The words of the process that flashes through `programmer`: "flash" with
// the file, the programmer's name, --json, and the options of this run that
// choose devices, files and language.
std::vector<std::string> flash_one_words(const CliOptions& options,
                                         const ProgrammerInfo& programmer);

// The result of one programmer's process as printed: with --json its own
// JSON object (one line, naming the programmer), or one made here when it
// printed none; for a person "NAME: flashed: message" or
// "NAME: result (exit status N): message".
std::string flash_one_result(const ProgrammerInfo& programmer, const ChildOutcome& outcome,
                             bool json);

struct CliFlashAll {
    std::string out;  // one line per programmer
    // Ok when every unit was flashed; NotAllFlashed when one was not;
    // NoProgrammer (with its report) when none is attached.
    CliReport report{"flash-all"};
};

// Lists the usable programmers on `bus`, runs `program_path` once for each
// side by side, and gathers their results in the order of the list.
CliFlashAll flash_all(HidBus& bus, const CliOptions& options, const std::string& program_path);

}  // namespace qv
