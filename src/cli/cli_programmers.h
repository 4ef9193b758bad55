// The programmers of quorvelix-cli: "list" prints the attached ones, and
// every command of one unit works with the one --programmer names (or the
// only one attached).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "link/hid_bus.h"
#include "link/programmer_list.h"

namespace qv {

// One line for a person: "/dev/hidraw3  usb-1-1.3  64-byte reports  programmer"
// ("-" for no location).
std::string programmer_line(const ProgrammerInfo& programmer);
// One JSON object on one line: {"name":..., "location":..., "report_size":64,
// "kind":"programmer", "product":"F1C9", "product_string":...}.
std::string programmer_json(const ProgrammerInfo& programmer);

// "list": what it prints on stdout (a line, or a JSON line, per programmer)
// and its outcome: Ok, or NoProgrammer with the report of the failure when
// none is attached.
struct CliListing {
    std::string out;
    CliReport report{"list"};
};
CliListing list_cli_programmers(HidBus& bus, const CliOptions& options);

// The command line's own words when it cannot tell which programmer to use.
// "More than one programmer is attached (A, B); name one with --programmer
// NAME (quorvelix-cli list shows them)."
std::string several_programmers_message(const std::vector<ProgrammerInfo>& attached);
// "No programmer named 'NAME' is attached (attached: A, B)." ("none attached").
std::string no_such_programmer_message(const std::string& name,
                                       const std::vector<ProgrammerInfo>& attached);

// What the command line says when no programmer could be used: that a
// device server's socket cannot be reached, when that is why, else "No USB
// device found.".
std::string no_programmer_message(const HidBus& bus);

// The bus a command of one unit works with. Without a name and with at most
// one attached: `bus` itself. With a name that gives an attached one: a bus
// that opens only that one (in `picked`). Otherwise `exit` says why not
// (SeveralProgrammers, NoProgrammer) with its message.
struct CliBusChoice {
    HidBus* bus = nullptr;
    std::unique_ptr<HidBus> picked;
    std::string name;  // the picked programmer's name; empty: not picked
    CliExit exit = CliExit::Ok;
    std::string message;
};
CliBusChoice choose_cli_bus(HidBus& bus, const CliOptions& options);

}  // namespace qv
