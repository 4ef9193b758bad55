// quorvelix-cli from its words to its exit status: options, language, the
// bus, the command, the printed report. The bus comes from the caller, so
// the composition (USB, device server or the simulator) stays in main.cpp
// and tests run the whole program in-process.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "link/hid_bus.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

struct CliStreams {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    bool err_terminal = false;
};

// The bus for the options; nullptr when none can be made.
using CliBusMaker = std::function<std::unique_ptr<HidBus>(const CliOptions& options)>;

// The firmware folder when --firmware-folder is not given; empty: the
// installation's, found from the program's path.
using CliFolderMaker = std::function<std::string(const CliOptions& options)>;

// `args` without the program name; `program_path` finds the installation's
// firmware folder. `before_flash` is handed to the commands.
int cli_main(const std::vector<std::string>& args, const std::string& program_path,
             CliStreams& streams, Clock& clock, EventPump& events, const CliBusMaker& make_bus,
             std::function<CliExit(Link&, const UnitFacts&, CliReport&)> before_flash = {},
             const CliFolderMaker& default_firmware_folder = {});

}  // namespace qv
