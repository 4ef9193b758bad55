// The end of a command-line run on a bench with a workshop server: the
// records this run (or an earlier one) left in the outbox go to the server,
// each step bounded by the server's deadline. A server that cannot be
// reached costs the run nothing but a warning: the records wait in the
// outbox for the next run or the window.
#pragma once
#include <string>

#include "cli/cli_report.h"
#include "platform/clock.h"
#include "records/workshop_server.h"

namespace qv {

// Sends the outbox of the store beside `units_root` to `server` (nothing
// happens without a server or with an empty outbox).
void send_cli_records(CliReport& report, const std::string& units_root, Clock& clock,
                      WorkshopServer* server);

}  // namespace qv
