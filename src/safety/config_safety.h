// Keeping the unit's configuration safe across a flash and a save cut
// short, free of the toolkit, so the window and the command-line program
// share it:
//
//   backup_before_flash   read the unit's configuration into a backup record
//                         of the store and leave the offer to restore it
//   write_with_journal    a save whose intended configuration stays in the
//                         store until the unit has taken it
//   record_save / record_flash   the history lines
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_io.h"
#include "firmware/flasher.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "safety/unit_store.h"

namespace qv {

// The ".cfg" text of the controls, as "Save configuration to file" writes
// it, without making any value the loaded one (no change mark moves).
std::string config_text_of(ConfigControls& controls);

// The unit's configuration as a ".cfg" text: every block read as the
// tools panel's "Load" reads it, through controls of the unit's firmware.
// Nothing when a read failed.
std::optional<std::string> read_unit_config_text(Link& link, const UnitFacts& facts);

enum class BackupResult {
    Saved,        // the backup is in the store and will be offered back
    NoSerial,     // the unit reported no serial number: nowhere to keep it
    ReadFailed,   // the configuration could not be read; nothing written
    WriteFailed,  // read, but the store could not take it
};

struct Backup {
    BackupResult result = BackupResult::ReadFailed;
    std::string id;  // the backup's record when Saved
};

// Reads the identified unit's configuration and keeps it as a new backup
// in the store, with the offer to restore it when the unit comes back.
// Call before the unit is sent into its bootloader; the caller asks
// whether to flash without a backup when the result is not Saved.
Backup backup_before_flash(Link& link, const UnitFacts& facts, UnitStore& store);

// What became of a backup, in words: "Configuration saved." for a saved
// one; for one that failed, the statement of the question the window asks
// about it, without that question; "" without a serial number.
std::string backup_result_text(const Backup& backup, const std::string& store_folder);
// The history line of a backup made, or not, before a flash nobody
// watches: action "backup", the backup's id when it was saved, the result
// text.
HistoryLine backup_history_line(UnitStore& store, const UnitFacts& facts, const Backup& backup,
                                const std::string& result);

// After the run: a flash that ended before anything was erased (file too
// large, other hardware) changed nothing, so its backup is not offered.
void flash_ended(UnitStore& store, uint32_t serial, FlashOutcome outcome);

// A save through the journal: the controls' configuration is kept as the
// unit's pending save, `write` runs, and the journal goes unless the write
// ended in "Write error!". `journal_written` (when given) tells whether the
// journal could be kept. Without a serial the write just runs.
WriteResult write_with_journal(UnitStore& store, const std::optional<uint32_t>& serial,
                               ConfigControls& controls, const std::function<WriteResult()>& write,
                               bool* journal_written = nullptr);

// The history lines; false only when the history could not be written.
// The result text is what the user was shown. A write refused before
// anything went to the unit (a CAN level, ignore code or voltage refused)
// is no write and gets no line.
bool record_save(UnitStore& store, const UnitFacts& facts, const std::string& action,
                 const std::string& file_name, const std::string& cfg_text, WriteResult result);
// The line of a flash, to append now or once the unit's new firmware is
// known (firmware_after and variant_after stay 0 until then).
HistoryLine flash_history_line(UnitStore& store, uint32_t serial, int device_type,
                               uint32_t firmware_before, char variant_before,
                               const std::string& file_path, const std::vector<uint8_t>& file,
                               FlashOutcome outcome);

}  // namespace qv
