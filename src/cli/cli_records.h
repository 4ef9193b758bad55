// The commands of quorvelix-cli that read the units' records and need no
// unit: `history SERIAL` and `restore SERIAL` without --backup (the list of
// the unit's backups). Writing a backup into the unit is a save, run with
// the other commands that reach the unit (cli_commands).
#pragma once
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "platform/clock.h"
#include "records/record_merge.h"

namespace qv {

// The report of `history` or of `restore` without --backup, from the store
// beside `units_root` and, when `server_records` is given, the server's
// records merged by id; a server that cannot be reached leaves a warning
// and this bench's records.
CliReport run_cli_records(const CliOptions& options, const std::string& units_root, Clock& clock,
                          const ServerRecords& server_records = {});

// True for the commands run_cli_records answers.
bool cli_records_only(const CliOptions& options);

}  // namespace qv
