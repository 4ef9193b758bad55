// When a bench sends its records to the workshop server, and what it reads
// back: soon after this program has written a record, every
// RECORDS_LOOK_PERIOD_MS besides (for records that other programs of this
// bench wrote, a command-line run say), and after a failure only when the
// retry time has come. A send takes the outbox in portions so that the
// program is never held longer than a few batches at a time. Reading a
// unit's records from the server is left out while a failed try is recent:
// the bench shows its own records at once instead of waiting on a server
// that did not answer. Free of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/record_store.h"
#include "records/workshop_server.h"

namespace qv {

// How often the outbox is looked at when this program wrote nothing.
constexpr uint32_t RECORDS_LOOK_PERIOD_MS = 60000;
// The most records one send() takes from the outbox; more wait for the
// next turn.
constexpr std::size_t RECORDS_PER_SEND = 4 * RECORDS_BATCH;

class RecordSender {
public:
    // `connection`: the workshop server's connection string, never empty.
    RecordSender(std::string connection, RecordStore& store, Clock& clock,
                 uint32_t deadline_ms = RECORDS_SERVER_DEADLINE_MS);

    // Something to send may be there and the server may be tried.
    bool due() const;
    // Sends what the outbox holds (at most RECORDS_PER_SEND records); an
    // empty outbox is Sent without asking a server that answered last time.
    SendResult send();
    // The unit's records the server holds; nothing when it cannot be
    // reached, or was not reached a moment ago.
    std::optional<std::vector<UnitRecord>> fetch(uint32_t serial);

    const WorkshopServer& server() const { return server_; }
    WorkshopServer& server() { return server_; }

private:
    RecordStore& store_;
    Clock& clock_;
    WorkshopServer server_;
    uint64_t written_seen_ = 0;
    uint64_t next_look_ms_ = 0;
    // The last send stopped at its portion: the rest goes next.
    bool more_ = false;
};

}  // namespace qv
