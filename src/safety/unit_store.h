// The program's own record of each unit it has worked on, one folder per
// serial number under the user's data folder:
//
//   <root>/<serial>/backup-YYYYMMDD-HHMMSS.cfg   configuration read before a flash
//   <root>/<serial>/restore-offer                the name of the backup still to offer
//   <root>/<serial>/pending-save.cfg             a save that has not gone through yet
//   <root>/<serial>/history.tsv                  one line per write and flash
//
// <root> is $XDG_DATA_HOME/quorvelix/units (~/.local/share/... without it).
// The ".cfg" files have the format of "Save configuration to file". Every
// file but the history is written beside and renamed over, so an unplug or
// a crash never leaves half of one; the history is only ever appended to.
// Free of the toolkit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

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

class UnitStore {
public:
    UnitStore(std::string root, Clock& clock) : root_(std::move(root)), clock_(clock) {}

    const std::string& root() const { return root_; }
    std::string unit_folder(uint32_t serial) const;
    // Makes the unit's folder and those above it; false when it cannot.
    bool make_unit_folder(uint32_t serial);

    // --- Backup before a flash.
    // Writes the text as a new backup named by the clock's UTC time ("-2",
    // "-3" ... when that name is taken); its path, or nothing when it could
    // not be written whole.
    std::optional<std::string> write_backup(uint32_t serial, std::string_view cfg_text);
    // The backup to offer when the unit comes back.
    bool set_restore_offer(uint32_t serial, const std::string& backup_path);
    bool has_restore_offer(uint32_t serial) const;
    void drop_restore_offer(uint32_t serial);
    // The offer is taken away (it is made once) and the backup's path
    // returned when that backup is still there.
    std::optional<std::string> take_restore_offer(uint32_t serial);

    // --- A save that must go through.
    // Keeps the configuration about to be written; false when it could not.
    bool begin_save(uint32_t serial, std::string_view cfg_text);
    // The save went through (or was refused before writing anything).
    void end_save(uint32_t serial);
    // The configuration of a save that did not go through.
    std::optional<std::string> pending_save(uint32_t serial) const;

    // --- History.
    // Appends one line; false when the file cannot be written.
    bool append_history(const HistoryLine& line);
    // The unit's lines in file order; lines that do not parse are skipped.
    std::vector<HistoryLine> read_history(uint32_t serial) const;
    // The serials that have a folder, ascending.
    std::vector<uint32_t> serials() const;

    Clock& clock() { return clock_; }

private:
    std::string path(uint32_t serial, const char* name) const;

    std::string root_;
    Clock& clock_;
};

}  // namespace qv
