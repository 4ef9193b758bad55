// One connection to a PostgreSQL server through libpq's asynchronous calls:
// connecting and every statement end at a deadline read from the program's
// clock, so a server that refuses, drops the connection or never answers
// costs the caller at most that long. One thread: the waits are poll() on
// the connection's socket, cut into steps as the platform's Stream does
// (on the virtual clock of tests time jumps ahead by the step).
// Free of the toolkit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

struct pg_conn;

namespace qv {

// Clock time that one wait step stands for.
constexpr uint32_t PG_STEP_MS = 10;

// Parameter types the statements use (PostgreSQL's type numbers).
constexpr unsigned PG_TYPE_BYTEA = 17;
constexpr unsigned PG_TYPE_INT8 = 20;
constexpr unsigned PG_TYPE_TEXT = 25;

struct PgParam {
    unsigned type = PG_TYPE_TEXT;
    std::string value;    // text form, or the raw bytes when `binary`
    bool binary = false;  // bytea sent as it is, without escaping
};

// The rows of a statement's answer in text form (a NULL reads as "").
using PgRows = std::vector<std::vector<std::string>>;

class PgConnection {
public:
    explicit PgConnection(Clock& clock, uint32_t real_step_ms = PG_STEP_MS)
        : clock_(clock), real_step_ms_(real_step_ms)
    {
    }
    ~PgConnection() { close(); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects within timeout_ms; false with error() when the server
    // refused (the login included), failed or did not answer in time.
    bool connect(const std::string& connection, uint32_t timeout_ms);
    // Open and not known to be broken.
    bool is_open() const;
    void close();

    // Runs one statement within timeout_ms and returns the rows of its
    // answer; nothing, with error(), when it failed. A statement that ran
    // out of time or lost the connection closes the connection: the server
    // then rolls back whatever transaction was open.
    std::optional<PgRows> run(const std::string& sql, const std::vector<PgParam>& params,
                              uint32_t timeout_ms);
    // Runs statements without parameters, separated by ";", within
    // timeout_ms; false, with error(), when one failed.
    bool run_script(const std::string& sql, uint32_t timeout_ms);

    // What went wrong last, as the library or the deadline says it.
    const std::string& error() const { return error_; }
    // The server process serving this connection; 0 when not connected.
    int server_process() const;

private:
    // 1 ready, 0 the deadline passed, -1 error.
    int wait_socket(short events, uint64_t deadline);
    // Sends what libpq holds and collects every result of the statement(s)
    // just sent; the rows of the last one that had rows.
    std::optional<PgRows> finish(uint64_t deadline, uint32_t timeout_ms);
    void fail(const std::string& what);

    Clock& clock_;
    uint32_t real_step_ms_;
    pg_conn* conn_ = nullptr;
    std::string error_;
};

// The bytes of a bytea column as the server writes it in text form.
std::string decode_bytea(const std::string& text);

}  // namespace qv
