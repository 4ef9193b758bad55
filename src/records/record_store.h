// The local store of the units' records, one SQLite file for every unit
// this bench has worked on:
//
//   records         history lines and configuration backups (UnitRecord),
//                   never changed once written but for their sent flag
//   restore_offers  per unit, the backup still to offer when it comes back
//   pending_saves   per unit, the configuration of a save not yet through
//   imports         the old unit folders taken in, with their counts
//
// Several processes may write at once (a flash per programmer, two
// programs of one bench): the file is in WAL mode, every write is one
// transaction, and a writer waits for another up to a busy time-out
// instead of failing. A file that is not a database or fails SQLite's
// check is set aside under a new name and a fresh one made; it is never
// emptied. Free of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/sqlite_db.h"
#include "records/unit_record.h"

namespace qv {

// $XDG_DATA_HOME/quorvelix/records.sqlite (~/.local/share/... without it);
// empty when neither names an absolute folder.
std::string default_records_path();

enum class StoreOpen {
    Ok,        // the file was there and sound, or was made
    SetAside,  // the file was damaged: it was renamed and a fresh one made
    Failed,    // no store: the folder or file cannot be opened or written
};

// How long a writer waits for another before its write fails.
constexpr int STORE_BUSY_TIMEOUT_MS = 10000;

class RecordStore final : public RecordOutbox {
public:
    RecordStore(std::string path, std::string bench);
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens the file, making it and its folders when missing. `now`
    // (seconds, UTC) names a damaged file set aside.
    StoreOpen open(int64_t now);
    bool is_open() const { return db_.is_open(); }
    const std::string& path() const { return path_; }
    const std::string& bench() const { return bench_; }
    // After StoreOpen::SetAside: the damaged file's new name.
    const std::string& set_aside_path() const { return set_aside_; }

    // --- Records.
    // Stores the record, or nothing when one of its id is there already;
    // false only when the store cannot be written.
    bool add(const UnitRecord& record);
    // The unit's records, oldest first (of one time, in the order written);
    // `kind` keeps only those of that kind.
    std::vector<UnitRecord> unit_records(uint32_t serial,
                                         std::optional<RecordKind> kind = std::nullopt);
    std::optional<UnitRecord> find(const std::string& id);
    // Records this program has stored since it opened the store: the
    // sender looks at the outbox when this changes.
    uint64_t written() const { return written_; }
    // Every serial with a record, an offer or a pending save, ascending.
    std::vector<uint32_t> serials();
    // How many of the ids are stored.
    std::size_t count_stored(const std::vector<std::string>& ids);

    // --- RecordOutbox.
    std::vector<UnitRecord> unsent(std::size_t limit) override;
    void mark_sent(const std::vector<std::string>& ids) override;

    // --- Local state of this bench, not sent anywhere.
    bool set_restore_offer(uint32_t serial, const std::string& backup_id);
    std::optional<std::string> restore_offer(uint32_t serial);
    bool drop_restore_offer(uint32_t serial);
    bool set_pending_save(uint32_t serial, const std::string& cfg_text);
    std::optional<std::string> pending_save(uint32_t serial);
    bool drop_pending_save(uint32_t serial);

    // --- Import of the old unit folders (record_import.h).
    // A write transaction that waits for other writers first; commit
    // false when it did not go through (it is then rolled back).
    bool begin_write();
    bool commit();
    void rollback();
    bool import_done(const std::string& folder);
    bool set_import_done(const std::string& folder, std::size_t records, int64_t time);
    // Offers and pending saves of the import: they never replace state
    // this store already holds.
    bool keep_restore_offer(uint32_t serial, const std::string& backup_id);
    bool keep_pending_save(uint32_t serial, const std::string& cfg_text);

private:
    // SQLite's code of making the tables and checking the file.
    int prepare();
    bool set_aside(int64_t now);
    bool run(const char* sql, uint32_t serial, const std::string* bytes = nullptr,
             bool as_text = false);

    std::string path_;
    std::string bench_;
    std::string set_aside_;
    SqliteDb db_;
    uint64_t written_ = 0;
};

}  // namespace qv
