/*
 * Hooks the unit store into the configuration Save and the flasher. Around a flash, before_flash
 * remembers the firmware and takes a backup, asking whether to go on if it failed when someone is
 * watching; after_flash writes the history line at once unless the outcome is Programmed, which is
 * held in pending_flash_ until unit_config_loaded learns the new firmware, or the destructor
 * writes it without. A write goes save(), then config->save(), which runs before_save (journal
 * started, text kept) and after_save (journal ended, line recorded). After a load,
 * unit_config_loaded offers to finish a cut-short save and to restore the backup. folder_warned_
 * keeps the unwritable-folder message to one per run.
 */
#include "safety/safety_feature_gtk.h"

#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"
#include "safety/compare_window_gtk.h"
#include "safety/config_safety.h"
#include "safety/history_window_gtk.h"
#include "safety/restore_window_gtk.h"
#include "safety/workshop_link_gtk.h"

namespace qv {

namespace {

// How often the wait for the warning's OK handles events.
constexpr uint32_t MESSAGE_WAIT_MS = 10;

}  // namespace

// Whatever the store reports on opening its root goes to the console at once.
SafetyFeature::SafetyFeature(Services& s, std::string units_root)
    : store(std::move(units_root), s.clock), s_(s)
{
    for (const std::string& note : store_notes(store))
        s_.console_log.append_log(LogReceived, note + "\n");
}

SafetyFeature::~SafetyFeature()
{
    // The unit never came back: the line is kept without the new firmware
    // (quietly: the windows are going).
    if (pending_flash_)
        store.append_history(*pending_flash_);
}

// The message is shown only once; the wait then handles events every MESSAGE_WAIT_MS until it is
// closed.
void SafetyFeature::folder_unwritable(const std::string& folder)
{
    if (folder_warned_)
        return;
    folder_warned_ = true;
    s_.dialogs.show_message(format_text(TXT_UNIT_FOLDER_UNWRITABLE, {folder}));
    s_.dialogs.wait_message_closed(MESSAGE_WAIT_MS);
}

// An unidentified unit flashes with no backup and no question.
bool SafetyFeature::before_flash(const std::string&, const std::vector<uint8_t>&,
                                 FlashAttendance attendance)
{
    if (!s_.session.unit_identified())
        return true;
    // Kept for after_flash, whose line records the firmware from before the flash.
    flash_firmware_before_ = s_.facts.firmware_version;
    flash_variant_before_ = s_.facts.firmware_variant;
    const Backup backup = backup_before_flash(s_.link, s_.facts, store);
    if (attendance == FlashAttendance::Unattended) {
        note_unattended_backup(backup);
        return true;
    }
    GtkWindow* parent = GTK_WINDOW(s_.main_window);
    // Saved and NoSerial go ahead silently; a failed read or write asks, and the answer decides
    // whether the flash goes on.
    switch (backup.result) {
    case BackupResult::Saved:
    case BackupResult::NoSerial: return true;
    case BackupResult::ReadFailed:
        return s_.dialogs.ask_question(parent, ui_text(TXT_BACKUP_READ_FAILED));
    case BackupResult::WriteFailed:
        // The question names the folder: no second message about it.
        folder_warned_ = true;
        return s_.dialogs.ask_question(
            parent, format_text(TXT_BACKUP_WRITE_FAILED, {store.store_folder()}));
    }
    return true;
}

void SafetyFeature::note_unattended_backup(const Backup& backup)
{
    // Without a serial nothing is recorded.
    if (!s_.facts.serial_number)
        return;
    const uint32_t serial = *s_.facts.serial_number;
    const std::string folder = store.store_folder();
    // Nobody is there to answer an offer: the history names the backup.
    store.drop_restore_offer(serial);
    const std::string result = backup_result_text(backup, folder);
    // A saved backup stays out of the console; only failures are logged.
    if (backup.result != BackupResult::Saved)
        s_.console_log.append_log(LogReceived, result + "\n");
    // The console names the folder; no message window waits for an OK.
    if (backup.result == BackupResult::WriteFailed)
        folder_warned_ = true;
    // When the line cannot be written and no warning has been given, the warning goes to the
    // console, and the flag then also suppresses the dialog for the rest of the run.
    if (!store.append_history(backup_history_line(store, s_.facts, backup, result)) &&
        !folder_warned_) {
        folder_warned_ = true;
        s_.console_log.append_log(LogReceived,
                                  format_text(TXT_UNIT_FOLDER_UNWRITABLE, {folder}) + "\n");
    }
}

void SafetyFeature::after_flash(const std::string& path, const std::vector<uint8_t>& file,
                                FlashOutcome outcome, FlashAttendance)
{
    // Without a serial nothing is recorded, and any held line stays held.
    if (!s_.facts.serial_number)
        return;
    const uint32_t serial = *s_.facts.serial_number;
    flash_ended(store, serial, outcome);
    // An earlier held line is written first, without new firmware, so at most one line is ever
    // pending.
    flush_pending_flash(0, 0);
    HistoryLine line =
        flash_history_line(store, serial, s_.facts.device_type, flash_firmware_before_,
                           flash_variant_before_, path, file, outcome);
    // Only a programmed flash waits for the unit's return; a failed or other outcome is written
    // now.
    if (outcome == FlashOutcome::Programmed) {
        pending_flash_ = std::move(line);
        return;
    }
    if (!store.append_history(line))
        folder_unwritable(store.store_folder());
}

void SafetyFeature::flush_pending_flash(uint32_t firmware_after, char variant_after)
{
    if (!pending_flash_)
        return;
    // Taken out and reset before writing, so a failed append does not leave the line pending to be
    // written again.
    HistoryLine line = std::move(*pending_flash_);
    pending_flash_.reset();
    line.firmware_after = firmware_after;
    line.variant_after = variant_after;
    if (!store.append_history(line))
        folder_unwritable(store.store_folder());
}

WriteResult SafetyFeature::save(const std::string& action, const std::string& file_name)
{
    // Read by before_save, which config->save() is expected to call.
    next_action_ = action;
    next_file_name_ = file_name;
    return config->save();
}

void SafetyFeature::before_save(ConfigControls& controls)
{
    // Consumes the next action and file name and resets them, so a later plain Save is recorded as
    // "save" with no file.
    saving_ = Saving{next_action_, next_file_name_, config_text_of(controls)};
    next_action_ = "save";
    next_file_name_.clear();
    // The intended configuration stays in the unit's folder until the unit
    // has taken it.
    const std::optional<uint32_t> serial = s_.facts.serial_number;
    // If the journal cannot be started the folder warning is shown, and the save still proceeds.
    if (serial && !store.begin_save(*serial, saving_->text))
        folder_unwritable(store.store_folder());
}

void SafetyFeature::after_save(WriteResult result)
{
    // An after_save without a matching before_save records nothing.
    if (saving_)
        finish_save(result);
}

void SafetyFeature::finish_save(WriteResult result)
{
    // Moved out and reset first, so one before_save yields at most one history line.
    const Saving saving = std::move(*saving_);
    saving_.reset();
    const std::optional<uint32_t> serial = s_.facts.serial_number;
    if (!serial)
        return;
    // On a write error the journal is left, so pending_save can still find the unsent text at a
    // later load.
    if (result != WriteResult::WriteError)
        store.end_save(*serial);
    if (!record_save(store, s_.facts, saving.action, saving.file_name, saving.text, result))
        folder_unwritable(store.store_folder());
}

void SafetyFeature::write_again(const std::string& text, const std::string& action,
                                const std::string& file_name)
{
    // The text is applied for the unit's current firmware version, then written as a normal save
    // recorded as `action`.
    apply_config_file(parse_config_file(text), config->pages(), s_.facts.firmware_version);
    save(action, file_name);
}

void SafetyFeature::restore_backup(const std::string& text, const std::string& backup_id)
{
    write_again(text, "restore", backup_id);
}

void SafetyFeature::unit_config_loaded()
{
    if (!s_.facts.serial_number) {
        // No serial: the held line is written with zero firmware and variant.
        flush_pending_flash(0, 0);
        return;
    }
    const uint32_t serial = *s_.facts.serial_number;
    if (pending_flash_) {
        // Zero firmware when a different unit came back: unit 100 is flashed, unit 200 loads, so
        // 100's line gets firmware 0.
        const bool same_unit = pending_flash_->serial == serial;
        flush_pending_flash(same_unit ? s_.facts.firmware_version : 0,
                            same_unit ? s_.facts.firmware_variant : 0);
    }
    // This runs as the unit is accepted, before the loop calls it running.
    if (!s_.link.is_open())
        return;
    GtkWindow* parent = GTK_WINDOW(s_.main_window);

    // Each offer is made once: its record goes before the question.
    if (const std::optional<std::string> pending = store.pending_save(serial)) {
        store.end_save(serial);
        if (s_.dialogs.ask_question(parent, ui_text(TXT_SAVE_UNFINISHED)))
            write_again(*pending, "save", {});
    }
    // Checked again after the first question, since the unit may have gone while it waited.
    if (!s_.link.is_open())
        return;
    // Taking the offer removes it; a backup whose text cannot be read is offered no further.
    if (const std::optional<std::string> backup = store.take_restore_offer(serial)) {
        const std::optional<std::string> kept = store.backup_text(*backup);
        if (!kept)
            return;
        const std::string& text = *kept;
        // The unit kept its configuration through the flash: nothing to offer.
        if (text == config_text_of(config->pages()))
            return;
        if (s_.dialogs.ask_question(parent, ui_text(TXT_RESTORE_BACKUP_QUESTION)))
            write_again(text, "restore", *backup);
    }
}

// Provides the save, load and flash hooks and requires ConfigPages, then adds the three tool
// windows with their menu entries.
void register_safety(Services& s, FeatureRegistry& r)
{
    SafetyFeature& f = r.keep(std::make_unique<SafetyFeature>(s, default_units_root()));
    r.interfaces.provide<ConfigSaveHook>("safety", f);
    r.interfaces.provide<ConfigLoadedHook>("safety", f);
    f.config = r.interfaces.require<ConfigPages>("safety");
    r.interfaces.provide<FlashHook>("safety", f);

    HistoryWindow& history = r.keep(std::make_unique<HistoryWindow>(f.store, s.dialogs));
    r.add_menu_item(
        {.menu = TXT_TOOLS, .rank = 130, .text = TXT_MENU_UNIT_HISTORY, .action = [&s, &history] {
             // An unidentified unit opens the history without a serial.
             history.open(s.session.unit_identified() ? s.facts.serial_number : std::nullopt);
         }});
    r.add_tool_window({100, "unit history", [&history] { history.close(); }});

    RestoreWindow& restore = r.keep(std::make_unique<RestoreWindow>(
        f.store, s.dialogs, [&f](const std::string& text, const std::string& backup_id) {
            f.restore_backup(text, backup_id);
        }));
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 135,
                     .text = TXT_MENU_RESTORE_BACKUP,
                     .action =
                         [&s, &restore] {
                             // Opens only for an identified unit with a known serial.
                             if (s.session.unit_identified() && s.facts.serial_number)
                                 restore.open(*s.facts.serial_number);
                         },
                     .needs_unit = true});
    r.add_tool_window({120, "restore backup", [&restore] { restore.close(); }});

    // With a workshop server, this bench's records go to it, and both
    // windows show every bench's.
    if (WorkshopLink* workshop = add_workshop_link(s, r, f.store.records())) {
        // Both windows get the server's records only when a workshop link exists; otherwise they
        // stay empty and show this bench's alone.
        history.server_records = workshop->server_records();
        restore.server_records = workshop->server_records();
    }

    // The comparison reads the unit: it needs an identified one.
    CompareWindow& compare = r.keep(std::make_unique<CompareWindow>(s, f.config));
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 100,
                     .text = TXT_MENU_COMPARE_CONFIG,
                     .action = [&compare] { compare.open(); },
                     .needs_unit = true});
    r.add_tool_window({110, "compare configuration", [&compare] { compare.close(); }});
}

}  // namespace qv
