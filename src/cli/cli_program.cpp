/*
 * Runs one quorvelix-cli invocation from its words to its exit status. cli_main parses the words,
 * answers help and version, and reports a usage error as JSON or on stderr. It then sets the
 * message language before any localized text is produced. Records-only commands read the unit
 * store without a bus; list and flash-all print their own output and may return early; every other
 * command goes through choose_cli_bus and run_cli_command with a CliEnvironment filled in here. A
 * single CliReport is printed at the end, as one JSON line or as stdout and stderr lines.
 */
#include "cli/cli_program.h"

#include "cli/cli_flash_all.h"
#include "cli/cli_programmers.h"
#include "cli/cli_records.h"
#include "cli/cli_send_records.h"
#include "firmware/firmware_catalogue.h"
#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "qv_version.h"
#include "records/server_target.h"
#include "records/workshop_server.h"
#include "safety/unit_store.h"
#include "settings/settings.h"

namespace qv {

namespace {

// The language of the messages: --lang for this run, else the program's
// setting, else the locale; English when none matches. Nothing is saved.
void choose_cli_language(const CliOptions& options)
{
    std::string code;
    if (options.lang) {
        code = *options.lang;
    } else {
        // Settings are only loaded to read the language, never saved, so the setting on disk is
        // untouched.
        Settings settings;
        settings.load_settings();
        // An empty saved language falls back to the locale's code.
        code = settings.language.empty() ? locale_language_code(system_env) : settings.language;
    }
    // Resetting to index 0 first means a code that language_for_code does not know, for which it
    // returns a negative index, leaves the default rather than a language set by an earlier
    // in-process run.
    set_language(0);
    const int index = language_for_code(code);
    if (index >= 0)
        set_language(index);
}

}  // namespace

int cli_main(const std::vector<std::string>& args, const std::string& program_path,
             CliStreams& streams, Clock& clock, EventPump& events, const CliBusMaker& make_bus,
             std::function<CliExit(Link&, const UnitFacts&, CliReport&)> before_flash,
             const CliFolderMaker& default_firmware_folder)
{
    const CliParse parse = parse_cli_options(args);
    const CliOptions& o = parse.options;
    // Help and version are answered only when the line parsed cleanly, so "--help --bogus" falls
    // through to the usage error below.
    if (o.help && parse.error.empty()) {
        streams.out(cli_help_text());
        return 0;
    }
    if (o.version && parse.error.empty()) {
        streams.out(std::string("quorvelix-cli ") + VERSION_TEXT + "\n");
        return 0;
    }
    if (!parse.error.empty()) {
        if (o.json) {
            // A parse error may leave no command, so the JSON report then carries an empty command
            // name.
            CliReport report(o.command ? cli_command_name(*o.command) : "");
            report.finish(CliExit::Usage, parse.error);
            streams.out(report.json());
        } else {
            streams.err("quorvelix-cli: " + parse.error + "\nTry 'quorvelix-cli --help'.\n");
        }
        return static_cast<int>(CliExit::Usage);
    }

    // The language is chosen before any ui_text call below, such as the no-programmer message, so
    // those texts come out in it.
    choose_cli_language(o);
    CliReport report(cli_command_name(*o.command));
    // The workshop server, when this bench has one: the records of other
    // benches come from it, and this run's go to it at the end.
    const std::string records_server = records_server_from_environment();
    std::optional<WorkshopServer> workshop;
    ServerRecords server_records;
    if (!records_server.empty()) {
        workshop.emplace(records_server, clock);
        // The lambda captures `workshop` by reference; every use of server_records below happens
        // inside this call, while the optional is still alive.
        server_records = [&workshop](uint32_t serial) { return workshop->fetch(serial); };
    }
    // Records-only commands never call make_bus, so no device is opened for them.
    std::unique_ptr<HidBus> bus = cli_records_only(o) ? nullptr : make_bus(o);
    if (cli_records_only(o)) {
        // The records alone: no programmer is needed.
        report = run_cli_records(o, default_units_root(), clock, server_records);
    } else if (!bus || bus->init() != 0) {
        report.finish(CliExit::NoProgrammer, ui_text(TXT_NO_USB_DEVICE));
    } else if (*o.command == CliCommand::List) {
        CliListing listing = list_cli_programmers(*bus, o);
        // A successful listing prints only the programmer lines, not the report, and exits 0; a
        // failed one falls through to print its report.
        if (listing.report.exit() == CliExit::Ok) {
            streams.out(listing.out);
            return 0;
        }
        report = std::move(listing.report);
    } else if (*o.command == CliCommand::FlashAll) {
        CliFlashAll all = flash_all(*bus, o, program_path);
        // Any outcome of flash-all but NoProgrammer, including NotAllFlashed, prints its
        // per-programmer output and returns that exit; NoProgrammer falls through to the shared
        // printing.
        if (all.report.exit() != CliExit::NoProgrammer) {
            // One result per programmer, each naming its programmer.
            streams.out(all.out);
            return static_cast<int>(all.report.exit());
        }
        report = std::move(all.report);
    } else if (CliBusChoice choice = choose_cli_bus(*bus, o); choice.exit != CliExit::Ok) {
        report.finish(choice.exit, choice.message);
    } else {
        CliEnvironment env(*choice.bus, clock, events);
        env.err_terminal = streams.err_terminal && !o.json;
        env.err = streams.err;
        env.firmware_folder = o.firmware_folder;
        // The folder is taken in order: --firmware-folder, then the caller's default maker, then
        // the one found from program_path.
        if (env.firmware_folder.empty() && default_firmware_folder)
            env.firmware_folder = default_firmware_folder(o);
        if (env.firmware_folder.empty())
            env.firmware_folder = firmware_folder_for(program_path);
        // For example "/opt/fw" becomes "/opt/fw/"; an empty folder stays empty.
        if (!env.firmware_folder.empty() && env.firmware_folder.back() != '/')
            env.firmware_folder += '/';
        env.before_flash = std::move(before_flash);
        env.units_root = default_units_root();
        env.server_records = server_records;
        report = run_cli_command(o, env);
        // Called after the command has run, with a null server when no workshop server is
        // configured.
        send_cli_records(report, env.units_root, clock, workshop ? &*workshop : nullptr);
        // The programmer's name is added only when --programmer picked one.
        if (!choice.name.empty())
            report.add("programmer", json_string(choice.name), "Programmer", choice.name);
    }
    if (o.json) {
        streams.out(report.json());
    } else {
        streams.out(report.human_out());
        const std::string err = report.human_err();
        if (!err.empty())
            streams.err(err);
    }
    // The enum's integer values are the process exit codes.
    return static_cast<int>(report.exit());
}

}  // namespace qv
