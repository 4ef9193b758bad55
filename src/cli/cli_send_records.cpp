#include "cli/cli_send_records.h"

#include "i18n/ui_text.h"
#include "safety/unit_store.h"

namespace qv {

void send_cli_records(CliReport& report, const std::string& units_root, Clock& clock,
                      WorkshopServer* server)
{
    if (!server)
        return;
    UnitStore store(units_root, clock);
    if (store.opened() == StoreOpen::Failed || store.records().unsent(1).empty())
        return;
    // A read of this run that found no server has warned already; the
    // run does not wait on it a second time.
    if (server->send_when_due(store.records()) == SendResult::Unreachable)
        report.warn(std::string(ui_text(TXT_RECORDS_SERVER_UNREACHABLE)) + " " +
                    server->last_error());
}

}  // namespace qv
