/*
 * Connects the records sender to the main loop and to the window's notice line. poll sends when
 * the sender is due and no unit is being identified. After each try, whether a send or a fetch for
 * the windows, tried shows or clears the unreachable notice. The server's error is logged only on
 * the first failure after it was last reachable.
 */
#include "safety/workshop_link_gtk.h"

#include <memory>
#include <utility>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "records/server_target.h"

namespace qv {

WorkshopLink::WorkshopLink(Services& s, std::string connection, RecordStore& store)
    : s_(s), sender_(std::move(connection), store, s.clock)
{
}

bool WorkshopLink::due() const
{
    return !s_.session.identifying() && sender_.due();
}

void WorkshopLink::poll()
{
    if (sender_.send() != SendResult::NotDue)
        tried();
}

ServerRecords WorkshopLink::server_records()
{
    // The callback holds this, so the link must outlive every window that calls it.
    return [this](uint32_t serial) {
        std::optional<std::vector<UnitRecord>> records = sender_.fetch(serial);
        tried();
        return records;
    };
}

void WorkshopLink::tried()
{
    const WorkshopServer& server = sender_.server();
    if (server.reachable()) {
        reported_unreachable_ = false;
        s_.shell.set_notice(RECORDS_NOTICE, "");
        return;
    }
    s_.shell.set_notice(RECORDS_NOTICE, ui_text(TXT_RECORDS_SERVER_UNREACHABLE));
    if (!reported_unreachable_)
        s_.console_log.append_log(LogReceived, server.last_error() + "\n");
    reported_unreachable_ = true;
}

WorkshopLink* add_workshop_link(Services& s, FeatureRegistry& r, RecordStore& store)
{
    std::string connection = records_server_from_environment();
    if (connection.empty())
        return nullptr;
    WorkshopLink& link =
        r.keep(std::make_unique<WorkshopLink>(s, std::move(connection), store));
    r.add_poll({90, "records_sender", [&link] { return link.due(); }, [&link] { link.poll(); }});
    return &link;
}

}  // namespace qv
