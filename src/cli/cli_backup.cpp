#include "cli/cli_backup.h"

#include <string>

#include "i18n/text_format.h"
#include "i18n/ui_text.h"
#include "safety/config_safety.h"

namespace qv {

namespace {

// The statement of a question text, without the question on its last line.
std::string statement_of(const std::string& question)
{
    const size_t cut = question.rfind('\n');
    return cut == std::string::npos ? question : question.substr(0, cut);
}

}  // namespace

CliExit cli_backup_before_flash(Link& link, const UnitFacts& facts, UnitStore& store,
                                CliReport& report)
{
    for (const std::string& note : store_notes(store))
        report.warn(note);
    const Backup backup = backup_before_flash(link, facts, store);
    switch (backup.result) {
    case BackupResult::Saved:
        report.add("backup", json_string(backup.id), "Backup", backup.id);
        return CliExit::Ok;
    case BackupResult::NoSerial:
        // Nowhere to keep it: the window flashes such a unit without asking.
        return CliExit::Ok;
    case BackupResult::ReadFailed:
        report.finish(CliExit::ReadError, statement_of(ui_text(TXT_BACKUP_READ_FAILED)));
        return CliExit::ReadError;
    case BackupResult::WriteFailed:
        report.finish(CliExit::WriteError,
                      statement_of(format_text(TXT_BACKUP_WRITE_FAILED, {store.store_folder()})));
        return CliExit::WriteError;
    }
    return CliExit::ReadError;
}

}  // namespace qv
