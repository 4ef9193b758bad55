// The workshop server: the PostgreSQL database that every bench of a
// workshop sends its units' records to, so that the unit backed up at one
// bench shows its history at another.
//
// Records are written to the local store first; the sender takes them from
// the store's outbox, oldest first, in batches. Each batch is one
// transaction whose INSERT skips ids the server already has, and the store
// marks the batch sent only after its COMMIT succeeded: sending twice
// stores once, and a send cut short leaves the records in the outbox.
// Connecting and every statement end at a short deadline; after a failure
// the next try waits, longer each time (see RETRY_FIRST_MS).
// Free of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/pg_connection.h"
#include "records/unit_record.h"

namespace qv {

// The longest the bench waits for the server: to connect, and for each
// statement.
constexpr uint32_t RECORDS_SERVER_DEADLINE_MS = 2000;
// Records in one transaction.
constexpr std::size_t RECORDS_BATCH = 500;
// After a failed try the next one is due this much later, twice as long
// after each further failure, never longer than RETRY_LONGEST_MS.
constexpr uint32_t RETRY_FIRST_MS = 5000;
constexpr uint32_t RETRY_LONGEST_MS = 300000;

// The table, made when it is missing. Its primary key is the record's id.
extern const char RECORDS_TABLE_SCHEMA[];

enum class SendResult {
    Sent,         // the outbox is empty now (it may have been before), or
                  // the records asked for went and the rest wait
    Unreachable,  // the server refused, dropped the connection or did not answer
    NotDue,       // a failed try was too recent; nothing was tried
};

// Points in a batch's transaction where tests cut in (a dropped
// connection, a second bench sending at the same moment).
enum class SendStep {
    Begun,     // after BEGIN
    Inserted,  // after the INSERT, before COMMIT
};

class WorkshopServer {
public:
    // `connection`: a libpq connection string (see docs/records.md).
    WorkshopServer(std::string connection, Clock& clock,
                   uint32_t deadline_ms = RECORDS_SERVER_DEADLINE_MS);

    // The server as messages show it: the connection string without its
    // password.
    const std::string& target() const { return target_; }

    // Sends the records the outbox holds, batch after batch: all of them,
    // or the oldest `most` (rounded up to whole batches) and the rest at
    // the next call.
    SendResult send(RecordOutbox& outbox, std::size_t most = SIZE_MAX);
    // send() once the retry time after a failure has come; NotDue before.
    SendResult send_when_due(RecordOutbox& outbox, std::size_t most = SIZE_MAX);
    // A try now would not wait for the retry time after a failure.
    bool due() const;
    // The records the server holds of one unit, oldest first; nothing when
    // the server cannot be reached.
    std::optional<std::vector<UnitRecord>> fetch(uint32_t serial);

    // The last try reached the server (true before the first).
    bool reachable() const { return reachable_; }
    // Why the last try failed, with the target; never the password.
    const std::string& last_error() const { return last_error_; }
    // Records the last send() delivered.
    std::size_t last_sent() const { return last_sent_; }
    // Clock tick from which send_when_due() tries again; 0: at once.
    uint64_t next_try_ms() const { return next_try_ms_; }

    // Called between the statements of each batch (tests).
    std::function<void(SendStep)> between_statements;

private:
    bool connected();
    bool send_batch(const std::vector<UnitRecord>& batch);
    void succeeded();
    SendResult failed();

    std::string connection_;
    std::string target_;
    Clock& clock_;
    uint32_t deadline_ms_;
    PgConnection db_;
    bool reachable_ = true;
    std::string last_error_;
    std::size_t last_sent_ = 0;
    uint32_t retry_ms_ = 0;
    uint64_t next_try_ms_ = 0;
};

}  // namespace qv
