#include "records/workshop_server.h"

#include <algorithm>
#include <charconv>

#include "records/server_target.h"

namespace qv {

const char RECORDS_TABLE_SCHEMA[] =
    "CREATE TABLE IF NOT EXISTS unit_records ("
    " id text PRIMARY KEY,"
    " kind text NOT NULL CHECK (kind IN ('history', 'backup')),"
    " serial bigint NOT NULL,"
    " written bigint NOT NULL,"
    " bench text NOT NULL,"
    " body bytea NOT NULL,"
    " firmware bigint NOT NULL,"
    " received timestamptz NOT NULL DEFAULT now());"
    "CREATE INDEX IF NOT EXISTS unit_records_by_serial ON unit_records (serial, written)";

namespace {

// Columns a record fills, in the order of the INSERT's values.
constexpr int RECORD_COLUMNS = 7;

// Two benches starting at once on an empty database would both try to make
// the table; this lock lets one make it while the other waits.
constexpr char SCHEMA_LOCK[] = "SELECT pg_advisory_xact_lock(7262110031)";

const char* kind_name(RecordKind kind)
{
    return kind == RecordKind::Backup ? "backup" : "history";
}

std::optional<RecordKind> kind_named(const std::string& name)
{
    if (name == "history")
        return RecordKind::History;
    if (name == "backup")
        return RecordKind::Backup;
    return std::nullopt;
}

template <typename T>
bool number(const std::string& text, T& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::string insert_statement(std::size_t records)
{
    std::string sql =
        "INSERT INTO unit_records (id, kind, serial, written, bench, body, firmware) VALUES ";
    for (std::size_t r = 0; r < records; ++r) {
        sql += r ? ",(" : "(";
        for (int c = 0; c < RECORD_COLUMNS; ++c) {
            sql += c ? ",$" : "$";
            sql += std::to_string(r * RECORD_COLUMNS + c + 1);
        }
        sql += ')';
    }
    return sql + " ON CONFLICT (id) DO NOTHING";
}

}  // namespace

WorkshopServer::WorkshopServer(std::string connection, Clock& clock, uint32_t deadline_ms)
    : connection_(std::move(connection)),
      target_(server_target(connection_)),
      clock_(clock),
      deadline_ms_(deadline_ms),
      db_(clock)
{
}

bool WorkshopServer::connected()
{
    if (db_.is_open())
        return true;
    if (!db_.connect(connection_, deadline_ms_))
        return false;
    // The table is made when it is missing; a role that may not create
    // tables can still send to one that exists.
    const std::optional<PgRows> exists =
        db_.run("SELECT to_regclass('unit_records') IS NOT NULL", {}, deadline_ms_);
    if (!exists || exists->size() != 1 || exists->front().size() != 1) {
        db_.close();
        return false;
    }
    if (exists->front().front() == "t")
        return true;
    const std::string script =
        std::string("BEGIN;") + SCHEMA_LOCK + ";" + RECORDS_TABLE_SCHEMA + ";COMMIT";
    if (db_.run_script(script, deadline_ms_))
        return true;
    db_.close();  // the server rolls back what the script began
    return false;
}

bool WorkshopServer::send_batch(const std::vector<UnitRecord>& batch)
{
    std::vector<PgParam> params;
    params.reserve(batch.size() * RECORD_COLUMNS);
    for (const UnitRecord& r : batch) {
        params.push_back({PG_TYPE_TEXT, r.id});
        params.push_back({PG_TYPE_TEXT, kind_name(r.kind)});
        params.push_back({PG_TYPE_INT8, std::to_string(r.serial)});
        params.push_back({PG_TYPE_INT8, std::to_string(r.time)});
        params.push_back({PG_TYPE_TEXT, r.bench});
        params.push_back({PG_TYPE_BYTEA, r.body, true});
        params.push_back({PG_TYPE_INT8, std::to_string(r.firmware)});
    }
    if (!db_.run("BEGIN", {}, deadline_ms_))
        return false;
    if (between_statements)
        between_statements(SendStep::Begun);
    if (!db_.run(insert_statement(batch.size()), params, deadline_ms_)) {
        db_.close();  // the server rolls the transaction back
        return false;
    }
    if (between_statements)
        between_statements(SendStep::Inserted);
    if (!db_.run("COMMIT", {}, deadline_ms_)) {
        db_.close();
        return false;
    }
    return true;
}

SendResult WorkshopServer::send(RecordOutbox& outbox, std::size_t most)
{
    last_sent_ = 0;
    if (!connected())
        return failed();
    std::string first_of_last_batch;
    for (;;) {
        const std::vector<UnitRecord> batch = outbox.unsent(RECORDS_BATCH);
        // An outbox that hands the same batch out again did not take the
        // mark; stop rather than send it for ever.
        if (batch.empty() || batch.front().id == first_of_last_batch)
            break;
        if (!send_batch(batch))
            return failed();
        std::vector<std::string> ids;
        ids.reserve(batch.size());
        for (const UnitRecord& r : batch)
            ids.push_back(r.id);
        outbox.mark_sent(ids);
        last_sent_ += batch.size();
        first_of_last_batch = batch.front().id;
        if (batch.size() < RECORDS_BATCH || last_sent_ >= most)
            break;
    }
    succeeded();
    return SendResult::Sent;
}

bool WorkshopServer::due() const
{
    return next_try_ms_ == 0 || clock_.now_ms() >= next_try_ms_;
}

SendResult WorkshopServer::send_when_due(RecordOutbox& outbox, std::size_t most)
{
    if (!due())
        return SendResult::NotDue;
    return send(outbox, most);
}

std::optional<std::vector<UnitRecord>> WorkshopServer::fetch(uint32_t serial)
{
    if (!connected()) {
        failed();
        return std::nullopt;
    }
    const std::optional<PgRows> rows = db_.run(
        "SELECT id, kind, serial, written, bench, body, firmware FROM unit_records"
        " WHERE serial = $1 ORDER BY written, id",
        {{PG_TYPE_INT8, std::to_string(serial)}}, deadline_ms_);
    if (!rows) {
        failed();
        return std::nullopt;
    }
    std::vector<UnitRecord> records;
    records.reserve(rows->size());
    for (const std::vector<std::string>& row : *rows) {
        UnitRecord r;
        const std::optional<RecordKind> kind =
            row.size() == RECORD_COLUMNS ? kind_named(row[1]) : std::nullopt;
        if (!kind || !number(row[2], r.serial) || !number(row[3], r.time) ||
            !number(row[6], r.firmware))
            continue;  // not a row this program wrote
        r.id = row[0];
        r.kind = *kind;
        r.bench = row[4];
        r.body = decode_bytea(row[5]);
        r.sent = true;
        records.push_back(std::move(r));
    }
    succeeded();
    return records;
}

void WorkshopServer::succeeded()
{
    reachable_ = true;
    last_error_.clear();
    retry_ms_ = 0;
    next_try_ms_ = 0;
}

SendResult WorkshopServer::failed()
{
    reachable_ = false;
    last_error_ = without_password("records server " + target_ + ": " + db_.error(), connection_);
    retry_ms_ = retry_ms_ == 0 ? RETRY_FIRST_MS : std::min(2 * retry_ms_, RETRY_LONGEST_MS);
    next_try_ms_ = clock_.now_ms() + retry_ms_;
    return SendResult::Unreachable;
}

}  // namespace qv
