/*
 * Turns the bus's programmer list into the output of `list` and into the bus a command of one unit
 * uses. list_cli_programmers formats each attached programmer as a text or JSON line.
 * choose_cli_bus maps pick_programmer's verdict onto the shared bus, a PickedProgrammerBus
 * wrapping it, or an exit status with a message naming the attached programmers.
 * no_programmer_message tells unreachable device servers apart from an absence of devices.
 */
#include "cli/cli_programmers.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/programmer_bus.h"
#include "platform/hex.h"

namespace qv {

namespace {

std::string product_hex(uint16_t product)
{
    std::string text;
    // The product id as append_hex16 writes it, used for the JSON "product" member.
    append_hex16(text, product);
    return text;
}

}  // namespace

std::string programmer_line(const ProgrammerInfo& programmer)
{
    return programmer.name + "  " + (programmer.location.empty() ? "-" : programmer.location) +
           "  " + std::to_string(programmer.report_size) + "-byte reports  " +
           attached_kind_name(attached_kind(programmer)) + "\n";
}

std::string programmer_json(const ProgrammerInfo& programmer)
{
    // Unlike the text line, an empty location becomes JSON null, and each object ends with a
    // newline so the listing has one object per line.
    return json_object(
               {
                   {"name", json_string(programmer.name)},
                   {"location",
                    programmer.location.empty() ? json_null() : json_string(programmer.location)},
                   {"report_size", json_number(programmer.report_size)},
                   {"kind", json_string(attached_kind_name(attached_kind(programmer)))},
                   {"product", json_string(product_hex(programmer.product))},
                   {"product_string", json_string(programmer.product_string)},
               })
               .encoded +
           "\n";
}

std::string no_programmer_message(const HidBus& bus)
{
    const std::vector<std::string> servers = bus.unreachable_servers();
    // No unreachable server means the cause is simply that no device was found.
    if (servers.empty())
        return ui_text(TXT_NO_USB_DEVICE);
    std::string list;
    for (const std::string& s : servers)
        list += (list.empty() ? "" : ", ") + s;
    return format_text("The device server cannot be reached: no server listens on %s.", {list});
}

CliListing list_cli_programmers(HidBus& bus, const CliOptions& options)
{
    CliListing listing;
    const std::vector<ProgrammerInfo> attached = list_programmers(bus);
    // An empty list fails with NoProgrammer and leaves `out` empty.
    if (attached.empty()) {
        listing.report.finish(CliExit::NoProgrammer, no_programmer_message(bus));
        return listing;
    }
    for (const ProgrammerInfo& p : attached)
        listing.out += options.json ? programmer_json(p) : programmer_line(p);
    listing.report.finish(CliExit::Ok);
    return listing;
}

std::string several_programmers_message(const std::vector<ProgrammerInfo>& attached)
{
    return "More than one programmer is attached (" + programmer_names_text(attached) +
           "); name one with --programmer NAME (quorvelix-cli list shows them).";
}

std::string no_such_programmer_message(const std::string& name,
                                       const std::vector<ProgrammerInfo>& attached)
{
    return "No programmer named '" + name + "' is attached (" +
           (attached.empty() ? std::string("none attached")
                             : "attached: " + programmer_names_text(attached)) +
           ").";
}

CliBusChoice choose_cli_bus(HidBus& bus, const CliOptions& options)
{
    CliBusChoice choice;
    // The shared bus is the default and stays the answer in the Any case.
    choice.bus = &bus;
    const std::vector<ProgrammerInfo> attached = list_programmers(bus);
    const ProgrammerPick pick = pick_programmer(attached, options.programmer);
    switch (pick.choice) {
    case ProgrammerChoice::Any: break;
    case ProgrammerChoice::Named:
        choice.picked = std::make_unique<PickedProgrammerBus>(bus, *pick.programmer);
        // `bus` points at the object owned by `picked`; moving the choice keeps that pointer
        // valid, since the heap object itself does not move.
        choice.bus = choice.picked.get();
        choice.name = pick.programmer->name;
        break;
    case ProgrammerChoice::Several:
        // Several and Unknown leave `bus` on the shared bus, so callers must check `exit` before
        // using it.
        choice.exit = CliExit::SeveralProgrammers;
        choice.message = several_programmers_message(attached);
        break;
    case ProgrammerChoice::Unknown:
        // An unknown name reports NoProgrammer, the same status as no device at all.
        choice.exit = CliExit::NoProgrammer;
        choice.message = no_such_programmer_message(options.programmer, attached);
        break;
    }
    return choice;
}

}  // namespace qv
