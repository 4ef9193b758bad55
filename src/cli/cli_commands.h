// The commands of quorvelix-cli over the program's own engine: the same
// identification, configuration load and save (with their validation),
// configuration file, firmware checks, flashing run and firmware catalogue
// as the window, with the questions answered by the command line.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "link/hid_bus.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "records/record_merge.h"

namespace qv {

// What the command line says of a unit found in its bootloader.
extern const char CLI_UNIT_IN_BOOTLOADER[];

struct CliEnvironment {
    CliEnvironment(HidBus& bus_in, Clock& clock_in, EventPump& events_in)
        : bus(bus_in), clock(clock_in), events(events_in)
    {
    }

    HidBus& bus;
    Clock& clock;
    EventPump& events;
    // stderr is a terminal: only then does flash draw its bar there.
    bool err_terminal = false;
    std::function<void(std::string_view)> err;
    // Where a firmware change by CAN level looks; empty: none.
    std::string firmware_folder;
    // Runs before every flash of a unit that answered, once the file has
    // passed its checks; a status other than Ok stops the flash with it.
    // Empty: there is no backup step.
    std::function<CliExit(Link& link, const UnitFacts& facts, CliReport& report)> before_flash;
    // The folder of the units' folders, whose history.tsv gets a line for
    // every save and flash as the window writes it; empty: no history.
    std::string units_root;
    // The workshop server's records of a unit, for a backup this bench
    // does not hold; empty: no server.
    ServerRecords server_records;
};

// Runs the command of `options` (which must name one) to its end.
CliReport run_cli_command(const CliOptions& options, CliEnvironment& env);

// Turns of the link spent on one event memory read: the request goes out
// every 8th turn, so this allows 8 requests.
constexpr int CLI_EVENT_READ_TURNS = 64;

}  // namespace qv
