// The running program's link to the workshop server, when this bench has
// one (QUORVELIX_RECORDS_SERVER): the records written here go out from the
// outbox as the main loop turns, the history and restore windows read every
// bench's records through it, and the notice line at the window's foot says
// "The records server cannot be reached." while it cannot (the reason, with
// the server but never its password, goes to the console's log once per
// failure). The bench never waits on the server longer than its deadline.
#pragma once
#include <string>

#include "records/record_merge.h"
#include "records/record_sender.h"
#include "records/record_store.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// The notice line's source for the records server.
constexpr char RECORDS_NOTICE[] = "records";

class WorkshopLink {
public:
    WorkshopLink(Services& s, std::string connection, RecordStore& store);

    // The main loop's routine: due while something may go out, and not
    // while a unit is being identified.
    bool due() const;
    void poll();
    // The unit's records on the server, for the windows.
    ServerRecords server_records();

    RecordSender& sender() { return sender_; }

private:
    // The notice and the log after a try.
    void tried();

    Services& s_;
    RecordSender sender_;
    bool reported_unreachable_ = false;
};

// A WorkshopLink when the environment names a server (nothing otherwise);
// its routine joins the main loop's polls.
WorkshopLink* add_workshop_link(Services& s, FeatureRegistry& r, RecordStore& store);

}  // namespace qv
