// The program's own record of each unit it has worked on, kept in the
// local store (records/record_store.h) beside the old units folder:
//
//   <data>/quorvelix/records.sqlite   backups, history lines, restore offers,
//                                     pending saves of every unit
//   <data>/quorvelix/units/           the folders of earlier versions, taken
//                                     into the store when it is opened
//
// <data> is $XDG_DATA_HOME (~/.local/share without it). A backup is a
// record with its own id; the ".cfg" text it holds has the format of "Save
// configuration to file" and is written out as such a file on request.
// Free of the toolkit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "records/record_import.h"
#include "records/record_store.h"
#include "records/unit_record.h"

namespace qv {

// The folder of every unit's folder; empty when neither XDG_DATA_HOME nor
// HOME names an absolute folder.
std::string default_units_root();

// One line of history.tsv: what was done to a unit, when, and how it ended.
struct HistoryLine {
    int64_t time = 0;  // seconds since the epoch; written as UTC
    uint32_t serial = 0;
    int device_type = 0;
    uint32_t firmware_before = 0;  // major << 8 | minor; 0: not known
    uint32_t firmware_after = 0;
    char variant_before = 0;  // 'A' or 'B' with firmware_before; 0: not known
    char variant_after = 0;
    std::string action;     // "save", "restore", "flash"
    std::string file_name;  // the file written or flashed (base name); may be empty
    uint32_t file_crc32 = 0;
    std::string result;  // the text the user was shown
};

// "2026-01-01 00:00:00" in UTC.
std::string utc_time_text(int64_t time);
// "4.30" for 0x41E, "" for 0.
std::string firmware_text(uint32_t version);
// "4.30 A" with the variant, "4.30" without; "" for 0.
std::string firmware_text(uint32_t version, char variant);
// The line without its LF: the eleven fields separated by tabs (the two
// variants last, so lines written before they were kept still read); tabs,
// CR and LF inside a field become blanks.
std::string history_tsv_line(const HistoryLine& line);
// A line as history_tsv_line writes it; nothing for anything else.
std::optional<HistoryLine> parse_history_line(std::string_view text);
// The lines as CSV with a header row: fields with a comma, quote or line
// break are quoted, quotes doubled; CR LF line ends.
std::string history_csv(const std::vector<HistoryLine>& lines);

class UnitStore;
// What opening the store has to tell: the damaged file set aside, the old
// unit folders that could not be imported; one text each, in the user's
// language.
std::vector<std::string> store_notes(const UnitStore& store);

class UnitStore {
public:
    // `root` is the old units folder: the store is the file records.sqlite
    // beside it, opened (and the folder imported) here.
    UnitStore(std::string root, Clock& clock);

    const std::string& root() const { return root_; }
    // The folder of the store file: named when the store cannot be written.
    std::string store_folder() const;
    StoreOpen opened() const { return opened_; }
    // After a damaged store file was set aside: its new name.
    const std::string& set_aside_path() const { return store_.set_aside_path(); }
    const ImportReport& import_report() const { return imported_; }
    RecordStore& records() { return store_; }

    // --- Backup before a flash.
    // Keeps the text as a new backup record of the unit with the clock's
    // time; its id, or nothing when it could not be stored.
    std::optional<std::string> write_backup(uint32_t serial, std::string_view cfg_text,
                                            uint32_t firmware = 0);
    // The ".cfg" text of a backup; nothing when no backup has that id.
    std::optional<std::string> backup_text(const std::string& backup_id) const;
    // The unit's backups, oldest first.
    std::vector<UnitRecord> backups(uint32_t serial) const;
    // The backup to offer when the unit comes back.
    bool set_restore_offer(uint32_t serial, const std::string& backup_id);
    bool has_restore_offer(uint32_t serial) const;
    void drop_restore_offer(uint32_t serial);
    // The offer is taken away (it is made once) and the backup's id
    // returned when that backup of this unit is still there.
    std::optional<std::string> take_restore_offer(uint32_t serial);

    // --- A save that must go through.
    // Keeps the configuration about to be written; false when it could not.
    bool begin_save(uint32_t serial, std::string_view cfg_text);
    // The save went through (or was refused before writing anything).
    void end_save(uint32_t serial);
    // The configuration of a save that did not go through.
    std::optional<std::string> pending_save(uint32_t serial) const;

    // --- History.
    // Stores one line as a history record; false when it cannot be written.
    bool append_history(const HistoryLine& line);
    // The unit's lines in the order of their time, then of writing; lines
    // that do not parse are skipped.
    std::vector<HistoryLine> read_history(uint32_t serial) const;
    // The serials with records, an offer or a pending save, ascending.
    std::vector<uint32_t> serials() const;

    Clock& clock() { return clock_; }

private:
    std::string root_;
    Clock& clock_;
    // Reads change nothing the callers see; the connection is not const.
    mutable RecordStore store_;
    StoreOpen opened_ = StoreOpen::Failed;
    ImportReport imported_;
};

}  // namespace qv
