/*
 * Answers `history` and the backup listing of `restore` from the unit store, without a programmer.
 * run_cli_records opens the store under units_root, merges this bench's records of the serial with
 * the workshop server's through records_of_every_bench, and adds each record twice: as a JSON
 * object in one array and as a time-stamped line for a person. Store notes and an unreachable
 * server become warnings; only a store that fails to open changes the exit status from Ok.
 */
#include "cli/cli_records.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/firmware_version.h"
#include "records/record_merge.h"
#include "safety/unit_store.h"

namespace qv {

namespace {

const char* kind_name(RecordKind kind)
{
    // Every kind other than Backup is named "history".
    return kind == RecordKind::Backup ? "backup" : "history";
}

std::string firmware_of(uint32_t version)
{
    // A zero version gives an empty text instead of a formatted one.
    return version ? firmware_version_text(version) : std::string();
}

// A record for JSON: what every record has, and a history line's fields.
JsonValue record_json(const UnitRecord& r)
{
    std::vector<std::pair<std::string, JsonValue>> m = {
        {"id", json_string(r.id)},
        {"kind", json_string(kind_name(r.kind))},
        {"serial", json_number(r.serial)},
        {"time", json_number(r.time)},
        {"time_text", json_string(utc_time_text(r.time))},
        {"bench", json_string(r.bench)},
        {"firmware", r.firmware ? json_string(firmware_of(r.firmware)) : json_null()},
        {"sent", json_bool(r.sent)},
    };
    // A history body that parses contributes its fields; an unparsable one is kept whole as
    // "line". Backups get only the common members.
    if (r.kind == RecordKind::History) {
        if (const std::optional<HistoryLine> line = parse_history_line(r.body)) {
            m.emplace_back("action", json_string(line->action));
            m.emplace_back("file", json_string(line->file_name));
            m.emplace_back("result", json_string(line->result));
            m.emplace_back("device_type", json_number(line->device_type));
            m.emplace_back("firmware_before", json_string(firmware_of(line->firmware_before)));
            m.emplace_back("firmware_after", json_string(firmware_of(line->firmware_after)));
        } else {
            m.emplace_back("line", json_string(r.body));
        }
    }
    return json_object(m);
}

// A record for a person: "action file result" or "backup ID", the firmware,
// the bench, and '*' when it has not gone to the workshop server.
std::string record_text(const UnitRecord& r)
{
    std::string text;
    if (r.kind == RecordKind::Backup) {
        text = "backup " + r.id;
    } else if (const std::optional<HistoryLine> line = parse_history_line(r.body)) {
        text = line->action;
        if (!line->file_name.empty())
            text += " " + line->file_name;
        text += ": " + line->result;
    } else {
        text = r.body;
    }
    if (r.firmware)
        text += "  [" + firmware_of(r.firmware) + "]";
    text += "  (" + r.bench + ")";
    // The '*' marks a record not yet sent, e.g. "backup X  (bench)" becomes "backup X  (bench) *".
    if (!r.sent)
        text += " *";
    return text;
}

}  // namespace

bool cli_records_only(const CliOptions& options)
{
    // Restore with --backup is left to the commands that reach the unit; without it only the
    // backups are listed here.
    return options.command == CliCommand::History ||
           (options.command == CliCommand::Restore && options.backup.empty());
}

CliReport run_cli_records(const CliOptions& options, const std::string& units_root, Clock& clock,
                          const ServerRecords& server_records)
{
    CliReport report(cli_command_name(*options.command));
    UnitStore store(units_root, clock);
    // Store notes become warnings before the failure check, so they show even when opening fails.
    for (const std::string& note : store_notes(store))
        report.warn(note);
    if (store.opened() == StoreOpen::Failed) {
        report.finish(CliExit::InvalidFile,
                      "The records in '" + store.store_folder() + "' cannot be opened.");
        return report;
    }
    const bool backups_only = options.command == CliCommand::Restore;
    const EveryBench every = records_of_every_bench(
        options.serial, store.records().unit_records(options.serial), server_records,
        backups_only ? std::optional(RecordKind::Backup) : std::nullopt);
    // An unreachable server is only a warning; this bench's records are still listed.
    if (every.server_unreachable)
        report.warn(ui_text(TXT_RECORDS_SERVER_UNREACHABLE));
    const std::vector<UnitRecord>& records = every.records;
    report.add("serial", json_number(options.serial), "Serial", std::to_string(options.serial));
    std::vector<JsonValue> items;
    for (const UnitRecord& r : records) {
        items.push_back(record_json(r));
        // For a person each record becomes a line labelled with its UTC time.
        report.add_line(utc_time_text(r.time), record_text(r));
    }
    report.add(backups_only ? "backups" : "records", json_array(items));
    // No records is still Ok, with a message that human_out prints on stdout.
    if (records.empty())
        report.finish(CliExit::Ok, backups_only ? ui_text(TXT_NO_BACKUPS)
                                                : std::string("No records of this unit are kept."));
    else
        report.finish(CliExit::Ok);
    return report;
}

}  // namespace qv
