/*
 * Drives libpq's nonblocking calls so that connecting and each statement end by a deadline on the
 * program clock. connect steps PQconnectPoll and waits on the socket in the direction libpq asks
 * for. run and run_script hand the query to libpq and leave the rest to finish, which flushes and
 * then collects results until none are left. Every wait goes through wait_socket. Each timeout or
 * socket failure goes through fail, which records the message and closes the connection, so the
 * caller must connect again.
 */
#include "records/pg_connection.h"

#include <errno.h>
#include <poll.h>
#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// Frees each result when its owner goes out of scope, the early returns of finish included.
struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// The library's messages end in a line feed.
std::string trimmed(const char* message)
{
    std::string out = message ? message : "";
    // Strips trailing line feeds and spaces; a null message becomes empty.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string no_answer(uint32_t timeout_ms)
{
    return "no answer within " + std::to_string(timeout_ms) + " ms";
}

}  // namespace

bool PgConnection::is_open() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

int PgConnection::server_process() const
{
    return is_open() ? PQbackendPID(conn_) : 0;
}

void PgConnection::fail(const std::string& what)
{
    error_ = what;
    close();
}

int PgConnection::wait_socket(short events, uint64_t deadline)
{
    for (;;) {
        // Checked on every step because fail may have closed the connection; a missing socket
        // counts as an error.
        const int fd = conn_ ? PQsocket(conn_) : -1;
        if (fd < 0)
            return -1;
        const uint64_t start = clock_.now_ms();
        // Each step polls for real for at most real_step_ms_, then moves the clock to at most
        // PG_STEP_MS past the step's start. With 25 ms left and both steps at 10, this gives waits
        // of 10, 10 and 5. A last poll with no wait follows before 0 is returned.
        const uint64_t remaining = deadline > start ? deadline - start : 0;
        const int real_ms = static_cast<int>(std::min<uint64_t>(real_step_ms_, remaining));
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, real_ms);
        // An interrupted poll counts as a step with nothing ready.
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0)
            return 1;  // an error or hang-up shows in the library's next call
        if (remaining == 0)
            return 0;
        clock_.sleep_until_ms(start + std::min<uint64_t>(PG_STEP_MS, remaining));
    }
}

bool PgConnection::connect(const std::string& connection, uint32_t timeout_ms)
{
    close();
    error_.clear();
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    conn_ = PQconnectStart(connection.c_str());
    if (!conn_) {
        error_ = "out of memory";
        return false;
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
        fail(trimmed(PQerrorMessage(conn_)));
        return false;
    }
    // Until the first poll says otherwise, the library waits to write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK)
            break;
        if (state == PGRES_POLLING_FAILED) {
            fail(trimmed(PQerrorMessage(conn_)));
            return false;
        }
        // Waits in the direction the last poll asked for; one deadline covers the whole handshake,
        // login included.
        const int ready = wait_socket(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
        if (ready == 0) {
            fail(no_answer(timeout_ms));
            return false;
        }
        if (ready < 0) {
            fail(trimmed(PQerrorMessage(conn_)));
            return false;
        }
        state = PQconnectPoll(conn_);
    }
    // In nonblocking mode, sends queue up and PQflush reports what is left, which finish relies on
    // instead of blocking on a full socket.
    if (PQsetnonblocking(conn_, 1) != 0) {
        fail(trimmed(PQerrorMessage(conn_)));
        return false;
    }
    return true;
}

std::optional<PgRows> PgConnection::finish(uint64_t deadline, uint32_t timeout_ms)
{
    // Everything out first; an answer that comes meanwhile is taken in.
    for (;;) {
        // PQflush returns 1 while data remains. Input is consumed during the wait so that a server
        // answering early cannot stall both sides.
        const int pending = PQflush(conn_);
        if (pending == 0)
            break;
        if (pending < 0) {
            fail(trimmed(PQerrorMessage(conn_)));
            return std::nullopt;
        }
        const int ready = wait_socket(POLLIN | POLLOUT, deadline);
        if (ready == 0) {
            fail(no_answer(timeout_ms));
            return std::nullopt;
        }
        if (ready < 0 || !PQconsumeInput(conn_)) {
            fail(trimmed(PQerrorMessage(conn_)));
            return std::nullopt;
        }
    }
    // Then every result, until the library says the statements are done.
    PgRows rows;
    std::string failed;
    for (;;) {
        // PQgetResult cannot block while PQisBusy is false; a null result means every statement
        // has finished.
        while (!PQisBusy(conn_)) {
            Result result(PQgetResult(conn_));
            if (!result) {
                // A statement error is reported only once all results are drained, and it leaves
                // the connection open.
                if (!failed.empty()) {
                    error_ = failed;
                    return std::nullopt;
                }
                return rows;
            }
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_TUPLES_OK) {
                // Rows of an earlier statement are dropped, so the last statement that returned
                // rows decides the answer.
                rows.clear();
                const int columns = PQnfields(result.get());
                for (int r = 0; r < PQntuples(result.get()); ++r) {
                    std::vector<std::string> row;
                    row.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        row.emplace_back(PQgetvalue(result.get(), r, c),
                                         PQgetlength(result.get(), r, c));
                    rows.push_back(std::move(row));
                }
            } else if (status != PGRES_COMMAND_OK && failed.empty()) {
                failed = trimmed(PQresultErrorMessage(result.get()));
                if (failed.empty())
                    failed = trimmed(PQerrorMessage(conn_));
            }
        }
        const int ready = wait_socket(POLLIN, deadline);
        if (ready == 0) {
            fail(no_answer(timeout_ms));
            return std::nullopt;
        }
        if (ready < 0 || !PQconsumeInput(conn_)) {
            fail(trimmed(PQerrorMessage(conn_)));
            return std::nullopt;
        }
    }
}

std::optional<PgRows> PgConnection::run(const std::string& sql, const std::vector<PgParam>& params,
                                        uint32_t timeout_ms)
{
    if (!is_open()) {
        error_ = "not connected";
        return std::nullopt;
    }
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& p : params) {
        types.push_back(p.type);
        values.push_back(p.value.c_str());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    // The value pointers point into params, which live through the call. The final 0 asks for text
    // results, the form that the row loop and decode_bytea expect.
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), types.data(),
                           values.data(), lengths.data(), formats.data(), 0)) {
        fail(trimmed(PQerrorMessage(conn_)));
        return std::nullopt;
    }
    return finish(deadline, timeout_ms);
}

bool PgConnection::run_script(const std::string& sql, uint32_t timeout_ms)
{
    if (!is_open()) {
        error_ = "not connected";
        return false;
    }
    const uint64_t deadline = clock_.now_ms() + timeout_ms;
    // Unlike the parameter form, PQsendQuery accepts several statements separated by semicolons.
    if (!PQsendQuery(conn_, sql.c_str())) {
        fail(trimmed(PQerrorMessage(conn_)));
        return false;
    }
    return finish(deadline, timeout_ms).has_value();
}

std::string decode_bytea(const std::string& text)
{
    size_t length = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.c_str()), &length);
    // Returns an empty string both on a decoding failure and for an empty value.
    if (!bytes)
        return {};
    std::string out(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return out;
}

}  // namespace qv
