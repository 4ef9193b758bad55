// The configuration backup quorvelix-cli makes before a flash, the same one
// the window makes: the unit's configuration as a ".cfg" file in its folder,
// offered back when the unit next comes back identified. A window asks
// whether to flash without a backup when none could be made; the command
// line has no one to ask, so the flash stops there and --no-backup is the
// explicit choice.
#pragma once
#include "cli/cli_report.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "safety/unit_store.h"

namespace qv {

// Ok when the backup is on disk (its path goes into the report as
// "backup") or the unit reported no serial number to keep it under;
// ReadError when the configuration could not be read; WriteError when the
// unit's folder could not take the file. The report carries the message.
CliExit cli_backup_before_flash(Link& link, const UnitFacts& facts, UnitStore& store,
                                CliReport& report);

}  // namespace qv
