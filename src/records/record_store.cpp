/*
 * Keeps units' records and per-unit bench state in one SQLite file for this bench. open() creates
 * the parent folders, opens the file and calls prepare, which sets the busy timeout, checks that
 * the file is readable and sound, switches to WAL and creates the schema when user_version is
 * below SCHEMA_VERSION. If the file is damaged, set_aside renames it and its journal files, and
 * open tries once more with a fresh file. The record methods add, read and mark rows by id.
 * begin_write, commit and rollback wrap multi-step writes such as mark_sent and the folder import.
 * add counts the rows it actually inserts in `written_`.
 */
#include "records/record_store.h"

#include <sys/stat.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qv {

namespace {

// Compared with the file's user_version. Schema creation runs only while the stored number is
// below this value.
constexpr int SCHEMA_VERSION = 1;

// `seq` records insertion order and breaks ties between records of the same time. `id` is UNIQUE,
// which is what makes INSERT OR IGNORE in add skip repeated records.
constexpr char SCHEMA[] = R"(
CREATE TABLE IF NOT EXISTS records(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    kind INTEGER NOT NULL,
    serial INTEGER NOT NULL,
    time INTEGER NOT NULL,
    bench TEXT NOT NULL,
    firmware INTEGER NOT NULL,
    body BLOB NOT NULL,
    sent INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS records_of_unit ON records(serial, time, seq);
CREATE INDEX IF NOT EXISTS records_unsent ON records(time, seq) WHERE sent = 0;
CREATE TABLE IF NOT EXISTS restore_offers(serial INTEGER PRIMARY KEY, backup_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pending_saves(serial INTEGER PRIMARY KEY, cfg BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS imports(folder TEXT PRIMARY KEY, records INTEGER NOT NULL,
                                   time INTEGER NOT NULL);
PRAGMA user_version = 1;
)";

constexpr char RECORD_COLUMNS[] = "id, kind, serial, time, bench, firmware, body, sent";

bool make_folder(const std::string& folder)
{
    // An existing path is accepted only if stat, which follows links, shows it to be a directory.
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

// The folders above the file, as `mkdir -p` makes them.
bool make_parent_folders(const std::string& path)
{
    const size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0)
        return true;
    // For "/a/b/c.sqlite" the last slash is at 4, so this creates "/a" (the slash at 2) and then
    // "/a/b" (at == 4). A path with no slash, or only the leading one, needs no folders.
    for (size_t at = 1; at <= last; ++at)
        if ((at == last || path[at] == '/') && !make_folder(path.substr(0, at)))
            return false;
    return true;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// SQLite says so when the file is no database or a damaged one.
bool damaged(int rc)
{
    // Masking off the extended-code bits leaves the primary result code, so extended variants of
    // NOTADB and CORRUPT are also counted as damage.
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

UnitRecord record_of(const SqliteStatement& s)
{
    UnitRecord r;
    r.id = s.bytes(0);
    // Kind 1 is a backup and any other number is read as history, matching kind_number below.
    r.kind = s.integer(1) == 1 ? RecordKind::Backup : RecordKind::History;
    r.serial = static_cast<uint32_t>(s.integer(2));
    r.time = s.integer(3);
    r.bench = s.bytes(4);
    r.firmware = static_cast<uint32_t>(s.integer(5));
    r.body = s.bytes(6);
    r.sent = s.integer(7) != 0;
    return r;
}

int64_t kind_number(RecordKind kind)
{
    return kind == RecordKind::Backup ? 1 : 0;
}

}  // namespace

std::string default_records_path()
{
    // Relative values of either variable are ignored, and both must start with '/'.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/quorvelix/records.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/quorvelix/records.sqlite";
    return {};
}

RecordStore::RecordStore(std::string path, std::string bench)
    : path_(std::move(path)), bench_(std::move(bench))
{
}

StoreOpen RecordStore::open(int64_t now)
{
    // Closing first lets open() be called again on a store that is already open.
    db_.close();
    if (path_.empty() || !make_parent_folders(path_))
        return StoreOpen::Failed;
    bool set_aside_once = false;
    // Runs at most twice: a damaged file is set aside once and the open is retried. Any other
    // failure, or damage again after the retry, gives Failed.
    for (;;) {
        int rc = db_.open(path_);
        if (rc == SQLITE_OK)
            rc = prepare();
        if (rc == SQLITE_OK)
            return set_aside_once ? StoreOpen::SetAside : StoreOpen::Ok;
        db_.close();
        // Only a file SQLite calls damaged is set aside, and only once: a
        // busy or unreadable file is left as it is.
        if (!damaged(rc) || set_aside_once || !set_aside(now))
            return StoreOpen::Failed;
        set_aside_once = true;
    }
}

int RecordStore::prepare()
{
    // The timeout is set before the first statement so the checks below also wait for other
    // writers instead of failing straight away.
    sqlite3_busy_timeout(db_.handle(), STORE_BUSY_TIMEOUT_MS);
    // Reading the header tells a file that is no database at once.
    int version = -1;
    {
        SqliteStatement s(db_, "PRAGMA user_version");
        if (s.prepared() != SQLITE_OK)
            return s.prepared();
        const int rc = s.step();
        if (rc != SQLITE_ROW)
            return rc;
        version = static_cast<int>(s.integer(0));
    }
    {
        SqliteStatement s(db_, "PRAGMA quick_check");
        if (s.prepared() != SQLITE_OK)
            return s.prepared();
        int rc = s.step();
        if (rc != SQLITE_ROW)
            return rc;
        // Any answer from quick_check other than "ok" is reported as SQLITE_CORRUPT, so open()
        // sets the file aside.
        if (s.bytes(0) != "ok")
            return SQLITE_CORRUPT;
    }
    // Other writers may be at work: the mode is set once, for good, and
    // later opens find it set.
    {
        SqliteStatement s(db_, "PRAGMA journal_mode = WAL");
        const int rc = s.step();
        if (rc != SQLITE_ROW)
            return rc;
    }
    int rc = db_.exec("PRAGMA synchronous = FULL");
    if (rc != SQLITE_OK)
        return rc;
    if (version >= SCHEMA_VERSION)
        return SQLITE_OK;
    // BEGIN IMMEDIATE takes the write lock before the schema runs, so two processes creating a new
    // file at the same time do not interleave. The IF NOT EXISTS clauses make a repeated run
    // harmless.
    rc = db_.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    rc = db_.exec(SCHEMA);
    if (rc != SQLITE_OK) {
        db_.exec("ROLLBACK");
        return rc;
    }
    rc = db_.exec("COMMIT");
    if (rc != SQLITE_OK)
        db_.exec("ROLLBACK");
    return rc;
}

bool RecordStore::set_aside(int64_t now)
{
    const time_t t = static_cast<time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The damaged file is renamed to "<path>.corrupt-YYYYMMDD-HHMMSS", built from `now` in UTC.
    const std::string base = path_ + ".corrupt-" + stamp;
    std::string aside = base;
    // Tries suffixes "-2" through "-1000" while names exist, and gives up once n passes 1000.
    for (int n = 2; exists(aside); ++n) {
        if (n > 1000)
            return false;
        aside = base + "-" + std::to_string(n);
    }
    if (std::rename(path_.c_str(), aside.c_str()) != 0)
        return false;
    // The journal files belong to the damaged file: they go with it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string from = path_ + suffix;
        if (exists(from))
            std::rename(from.c_str(), (aside + suffix).c_str());
    }
    set_aside_ = aside;
    return true;
}

bool RecordStore::add(const UnitRecord& r)
{
    SqliteStatement s(db_,
                      "INSERT OR IGNORE INTO records(id, kind, serial, time, bench, firmware, "
                      "body, sent) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    s.bind_text(1, r.id);
    s.bind(2, kind_number(r.kind));
    s.bind(3, static_cast<int64_t>(r.serial));
    s.bind(4, r.time);
    s.bind_text(5, r.bench);
    s.bind(6, static_cast<int64_t>(r.firmware));
    s.bind(7, r.body);
    s.bind(8, int64_t{r.sent ? 1 : 0});
    // A duplicate id is ignored by the INSERT and still reaches SQLITE_DONE, so it returns true.
    if (s.step() != SQLITE_DONE)
        return false;
    // sqlite3_changes is 0 for an ignored duplicate, so `written_` counts only rows actually
    // inserted. The sender watches this count.
    if (sqlite3_changes(db_.handle()) > 0)
        ++written_;
    return true;
}

std::vector<UnitRecord> RecordStore::unit_records(uint32_t serial, std::optional<RecordKind> kind)
{
    std::vector<UnitRecord> out;
    // The `kind` condition, and the binding of ?2, are added only when a kind is given. Ordering
    // by time and then seq puts records of the same time in write order.
    const std::string sql = std::string("SELECT ") + RECORD_COLUMNS +
                            " FROM records WHERE serial = ?1" + (kind ? " AND kind = ?2" : "") +
                            " ORDER BY time, seq";
    SqliteStatement s(db_, sql.c_str());
    s.bind(1, static_cast<int64_t>(serial));
    if (kind)
        s.bind(2, kind_number(*kind));
    while (s.step() == SQLITE_ROW)
        out.push_back(record_of(s));
    return out;
}

std::optional<UnitRecord> RecordStore::find(const std::string& id)
{
    const std::string sql = std::string("SELECT ") + RECORD_COLUMNS + " FROM records WHERE id = ?1";
    SqliteStatement s(db_, sql.c_str());
    s.bind_text(1, id);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return record_of(s);
}

std::vector<uint32_t> RecordStore::serials()
{
    std::vector<uint32_t> out;
    // UNION merges the three tables' serials and removes duplicates, so each serial appears once.
    SqliteStatement s(db_,
                      "SELECT serial FROM records UNION SELECT serial FROM restore_offers "
                      "UNION SELECT serial FROM pending_saves ORDER BY 1");
    while (s.step() == SQLITE_ROW)
        out.push_back(static_cast<uint32_t>(s.integer(0)));
    return out;
}

std::size_t RecordStore::count_stored(const std::vector<std::string>& ids)
{
    std::size_t count = 0;
    // One prepared statement is reset and re-bound for each id, and an id is counted when a row
    // comes back.
    SqliteStatement s(db_, "SELECT 1 FROM records WHERE id = ?1");
    for (const std::string& id : ids) {
        s.reset();
        s.bind_text(1, id);
        if (s.step() == SQLITE_ROW)
            ++count;
    }
    return count;
}

std::vector<UnitRecord> RecordStore::unsent(std::size_t limit)
{
    // Oldest unsent records come first, and `limit` caps how many are returned.
    std::vector<UnitRecord> out;
    const std::string sql = std::string("SELECT ") + RECORD_COLUMNS +
                            " FROM records WHERE sent = 0 ORDER BY time, seq LIMIT ?1";
    SqliteStatement s(db_, sql.c_str());
    s.bind(1, static_cast<int64_t>(limit));
    while (s.step() == SQLITE_ROW)
        out.push_back(record_of(s));
    return out;
}

void RecordStore::mark_sent(const std::vector<std::string>& ids)
{
    // An empty list does nothing, and a failed begin_write leaves every flag as it was.
    if (ids.empty() || !begin_write())
        return;
    SqliteStatement s(db_, "UPDATE records SET sent = 1 WHERE id = ?1");
    for (const std::string& id : ids) {
        s.reset();
        s.bind_text(1, id);
        // The updates run in one transaction: if one fails, all are rolled back and none of the
        // ids are marked.
        if (s.step() != SQLITE_DONE) {
            rollback();
            return;
        }
    }
    commit();
}

bool RecordStore::run(const char* sql, uint32_t serial, const std::string* bytes, bool as_text)
{
    SqliteStatement s(db_, sql);
    s.bind(1, static_cast<int64_t>(serial));
    // ?2 is bound as text for backup ids, which match the TEXT `id` column, and as bytes for
    // configuration bodies. With no bytes, only ?1 is bound.
    if (bytes && as_text)
        s.bind_text(2, *bytes);
    else if (bytes)
        s.bind(2, *bytes);
    return s.step() == SQLITE_DONE;
}

bool RecordStore::set_restore_offer(uint32_t serial, const std::string& backup_id)
{
    return run("INSERT OR REPLACE INTO restore_offers(serial, backup_id) VALUES(?1, ?2)", serial,
               &backup_id, true);
}

std::optional<std::string> RecordStore::restore_offer(uint32_t serial)
{
    SqliteStatement s(db_, "SELECT backup_id FROM restore_offers WHERE serial = ?1");
    s.bind(1, static_cast<int64_t>(serial));
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.bytes(0);
}

bool RecordStore::drop_restore_offer(uint32_t serial)
{
    return run("DELETE FROM restore_offers WHERE serial = ?1", serial);
}

bool RecordStore::set_pending_save(uint32_t serial, const std::string& cfg_text)
{
    return run("INSERT OR REPLACE INTO pending_saves(serial, cfg) VALUES(?1, ?2)", serial,
               &cfg_text);
}

std::optional<std::string> RecordStore::pending_save(uint32_t serial)
{
    SqliteStatement s(db_, "SELECT cfg FROM pending_saves WHERE serial = ?1");
    s.bind(1, static_cast<int64_t>(serial));
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.bytes(0);
}

bool RecordStore::drop_pending_save(uint32_t serial)
{
    return run("DELETE FROM pending_saves WHERE serial = ?1", serial);
}

bool RecordStore::keep_restore_offer(uint32_t serial, const std::string& backup_id)
{
    // OR IGNORE keeps an offer that is already stored for the serial, unlike set_restore_offer,
    // which replaces it.
    return run("INSERT OR IGNORE INTO restore_offers(serial, backup_id) VALUES(?1, ?2)", serial,
               &backup_id, true);
}

bool RecordStore::keep_pending_save(uint32_t serial, const std::string& cfg_text)
{
    return run("INSERT OR IGNORE INTO pending_saves(serial, cfg) VALUES(?1, ?2)", serial,
               &cfg_text);
}

bool RecordStore::begin_write()
{
    return db_.exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

bool RecordStore::commit()
{
    // A failed COMMIT is rolled back so the connection does not stay inside a transaction.
    if (db_.exec("COMMIT") == SQLITE_OK)
        return true;
    rollback();
    return false;
}

void RecordStore::rollback()
{
    db_.exec("ROLLBACK");
}

bool RecordStore::import_done(const std::string& folder)
{
    // A folder counts as done when its path has a row here; the path must match exactly as
    // import_unit_folders built it.
    SqliteStatement s(db_, "SELECT 1 FROM imports WHERE folder = ?1");
    s.bind_text(1, folder);
    return s.step() == SQLITE_ROW;
}

bool RecordStore::set_import_done(const std::string& folder, std::size_t records, int64_t time)
{
    // OR REPLACE replaces any earlier mark for the same folder with the new count and time.
    SqliteStatement s(db_,
                      "INSERT OR REPLACE INTO imports(folder, records, time) VALUES(?1, ?2, ?3)");
    s.bind_text(1, folder);
    s.bind(2, static_cast<int64_t>(records));
    s.bind(3, time);
    return s.step() == SQLITE_DONE;
}

}  // namespace qv
