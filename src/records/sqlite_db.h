// A thin hold on one SQLite connection and its statements, for the local
// store: each statement is prepared, bound, stepped and finalised in one
// scope, and every error comes back as SQLite's result code.
// Free of the toolkit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (or creates) the file; SQLite's result code.
    int open(const std::string& path);
    void close();
    bool is_open() const { return db_ != nullptr; }
    sqlite3* handle() { return db_; }
    // Runs statements without results; SQLite's result code.
    int exec(const char* sql);
    // The last error's text, for the console.
    std::string error_text() const;

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement, finalised when it goes.
class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The code of the prepare; SQLITE_OK when the statement can run.
    int prepared() const { return prepared_; }
    // Parameters count from 1, as in SQLite.
    void bind(int at, int64_t value);
    void bind(int at, std::string_view bytes);  // as a blob: bytes kept as they are
    void bind_text(int at, std::string_view text);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();
    int64_t integer(int column) const;
    std::string bytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepared_ = 0;
};

}  // namespace qv
