/*
 * Carries the unit's configuration across a flash and an interrupted save. It turns controls into
 * ".cfg" text without moving change marks, reads the unit into a backup that the store keeps with
 * a restore offer, wraps a write in a journal entry kept in the store, and builds the history
 * lines of backups, saves and flashes. Everything that is kept goes through UnitStore, keyed by
 * the unit's serial number. Without a serial, a backup stops at NoSerial and a save keeps neither
 * a journal nor a history line.
 */
#include "safety/config_safety.h"

#include "config/config_file.h"
#include "config/vehicle_table.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/crc.h"
#include "platform/files.h"

namespace qv {

namespace {

// The controls as the file writer reads them; the writer's taking of each
// value as the loaded one is not passed on.
class ReadingControls final : public ConfigControls {
public:
    explicit ReadingControls(ConfigControls& inner) : inner_(inner) {}
    // Every load, mark and set_loaded call is dropped and every read is passed on to `inner`. As a
    // result config_file_text, which takes each value it writes as the loaded one, leaves the
    // wrapped controls' change marks where they were.
    void load_option(ConfigField, int, int) override {}
    void load_entry_text(ConfigField, const std::string&) override {}
    void load_voltage_text(const std::string&) override {}
    void select_vehicle(int64_t, uint16_t, bool) override {}
    void refresh_change_marks() override {}
    void mark_save_button() override {}
    int position(ConfigField field) override { return inner_.position(field); }
    std::string entry_text(ConfigField field) override { return inner_.entry_text(field); }
    std::string voltage_text() override { return inner_.voltage_text(); }
    uint16_t selected_vehicle_id() override { return inner_.selected_vehicle_id(); }
    void set_loaded(ConfigField, int64_t) override {}
    void set_loaded_voltage_text(const std::string&) override {}

private:
    // Not owned: the wrapped controls must outlive this object, which config_text_of keeps only
    // for the length of one call.
    ConfigControls& inner_;
};

// Cuts at the last '/' only. "logs/unit.cfg" gives "unit.cfg", a path without '/' comes back
// whole, and one ending in '/' gives an empty name.
std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string config_text_of(ConfigControls& controls)
{
    ReadingControls reading(controls);
    return config_file_text(reading);
}

std::optional<std::string> read_unit_config_text(Link& link, const UnitFacts& facts)
{
    // Fresh controls for the unit's firmware, local to this call, so the writer taking each value
    // as loaded touches no page the user sees.
    ValueControls controls(facts.firmware_version, vehicle_table());
    ConfigIo io(link, facts, controls);
    if (!io.load_configuration(LoadSilent))
        return std::nullopt;
    return config_file_text(controls);
}

Backup backup_before_flash(Link& link, const UnitFacts& facts, UnitStore& store)
{
    // The checks run in order and the first failure decides the result; id stays empty for every
    // result but Saved.
    Backup backup;
    if (!facts.serial_number) {
        backup.result = BackupResult::NoSerial;
        return backup;
    }
    const std::optional<std::string> text = read_unit_config_text(link, facts);
    if (!text) {
        backup.result = BackupResult::ReadFailed;
        return backup;
    }
    const std::optional<std::string> id =
        store.write_backup(*facts.serial_number, *text, facts.firmware_version);
    // A backup that was written but whose restore offer the store refuses also counts as
    // WriteFailed, and its id is not returned.
    if (!id || !store.set_restore_offer(*facts.serial_number, *id)) {
        backup.result = BackupResult::WriteFailed;
        return backup;
    }
    backup.result = BackupResult::Saved;
    backup.id = *id;
    return backup;
}

std::string backup_result_text(const Backup& backup, const std::string& store_folder)
{
    // The question's last line asks; the lines before it say what happened.
    const auto statement = [](const std::string& question) {
        // Drops the last line: "A\nB\nQ?" gives "A\nB". A text without a line break is kept whole.
        const size_t cut = question.rfind('\n');
        return cut == std::string::npos ? question : question.substr(0, cut);
    };
    switch (backup.result) {
    case BackupResult::Saved: return ui_text(TXT_CONFIG_SAVED);
    case BackupResult::NoSerial: return "";
    case BackupResult::ReadFailed: return statement(ui_text(TXT_BACKUP_READ_FAILED));
    case BackupResult::WriteFailed:
        return statement(format_text(TXT_BACKUP_WRITE_FAILED, {store_folder}));
    }
    return "";
}

HistoryLine backup_history_line(UnitStore& store, const UnitFacts& facts, const Backup& backup,
                                const std::string& result)
{
    HistoryLine line;
    // Nothing is flashed yet, so the firmware and variant before and after are the same; a unit
    // without a serial gets serial 0.
    line.time = store.clock().wall_time();
    line.serial = facts.serial_number.value_or(0);
    line.device_type = facts.device_type;
    line.firmware_before = facts.firmware_version;
    line.firmware_after = facts.firmware_version;
    line.variant_before = facts.firmware_variant;
    line.variant_after = facts.firmware_variant;
    line.action = "backup";
    if (backup.result == BackupResult::Saved) {
        line.file_name = backup.id;
        // The CRC-32, started at 0, is over the text as the store gives it back; when it cannot be
        // read back, file_crc32 keeps HistoryLine's default.
        if (const std::optional<std::string> text = store.backup_text(backup.id))
            line.file_crc32 = crc32_step(0, *text);
    }
    line.result = result;
    return line;
}

void flash_ended(UnitStore& store, uint32_t serial, FlashOutcome outcome)
{
    // Only these two outcomes drop the offer; any other outcome leaves it waiting for the unit to
    // come back.
    if (outcome == FlashOutcome::TooLarge || outcome == FlashOutcome::Incompatible)
        store.drop_restore_offer(serial);
}

WriteResult write_with_journal(UnitStore& store, const std::optional<uint32_t>& serial,
                               ConfigControls& controls, const std::function<WriteResult()>& write,
                               bool* journal_written)
{
    // The journal holds the text as config_text_of makes it, so keeping it moves no change mark.
    bool kept = false;
    if (serial)
        kept = store.begin_save(*serial, config_text_of(controls));
    if (journal_written)
        *journal_written = kept;
    const WriteResult result = write();
    // end_save runs for any result but WriteError, also when begin_save failed; after WriteError
    // the pending save stays in the store.
    if (serial && result != WriteResult::WriteError)
        store.end_save(*serial);
    return result;
}

bool record_save(UnitStore& store, const UnitFacts& facts, const std::string& action,
                 const std::string& file_name, const std::string& cfg_text, WriteResult result)
{
    // Refused values never reached the unit, so these results, like a unit without a serial,
    // return true with no line appended.
    if (!facts.serial_number || result == WriteResult::BadLevel ||
        result == WriteResult::BadIgnoreCode || result == WriteResult::BadVoltage)
        return true;
    HistoryLine line;
    line.time = store.clock().wall_time();
    line.serial = *facts.serial_number;
    line.device_type = facts.device_type;
    line.firmware_before = facts.firmware_version;
    line.firmware_after = facts.firmware_version;
    line.variant_before = facts.firmware_variant;
    line.variant_after = facts.firmware_variant;
    line.action = action;
    line.file_name = base_name(file_name);
    // The CRC is over cfg_text as given, and the file name is kept without its folder.
    line.file_crc32 = crc32_step(0, cfg_text);
    line.result = write_result_text(result);
    return store.append_history(line);
}

HistoryLine flash_history_line(UnitStore& store, uint32_t serial, int device_type,
                               uint32_t firmware_before, char variant_before,
                               const std::string& file_path, const std::vector<uint8_t>& file,
                               FlashOutcome outcome)
{
    // firmware_after and variant_after are left unset here; the CRC covers the firmware file's
    // bytes.
    HistoryLine line;
    line.time = store.clock().wall_time();
    line.serial = serial;
    line.device_type = device_type;
    line.firmware_before = firmware_before;
    line.variant_before = variant_before;
    line.action = "flash";
    line.file_name = base_name(file_path);
    line.file_crc32 = crc32_step(0, file.data(), file.size());
    line.result = flash_outcome_text(outcome);
    return line;
}

}  // namespace qv
