#include "records/sqlite_db.h"

#include <sqlite3.h>

namespace qv {

int SqliteDb::open(const std::string& path)
{
    close();
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        close();
    return rc;
}

void SqliteDb::close()
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteDb::exec(const char* sql)
{
    if (!db_)
        return SQLITE_MISUSE;
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::string SqliteDb::error_text() const
{
    return db_ ? sqlite3_errmsg(db_) : "not open";
}

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql)
{
    prepared_ =
        db.handle() ? sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
    if (prepared_ != SQLITE_OK && stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

void SqliteStatement::bind(int at, int64_t value)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, at, value);
}

void SqliteStatement::bind(int at, std::string_view bytes)
{
    if (stmt_)
        sqlite3_bind_blob64(stmt_, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

void SqliteStatement::bind_text(int at, std::string_view text)
{
    if (stmt_)
        sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqliteStatement::step()
{
    return stmt_ ? sqlite3_step(stmt_) : prepared_;
}

void SqliteStatement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

int64_t SqliteStatement::integer(int column) const
{
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string SqliteStatement::bytes(int column) const
{
    if (!stmt_)
        return {};
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0)
        return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace qv
