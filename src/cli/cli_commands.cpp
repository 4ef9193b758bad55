#include "cli/cli_commands.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "cli/cli_connection.h"
#include "cli/cli_flash_view.h"
#include "cli/cli_programmers.h"
#include "config/config_file.h"
#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "firmware/can_level_groups.h"
#include "firmware/firmware_change.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_texts.h"
#include "firmware/flasher.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/firmware_version.h"
#include "link/hid_hidapi.h"
#include "platform/decimal_text.h"
#include "platform/text_utils.h"
#include "records/unit_record.h"
#include "safety/config_safety.h"
#include "safety/history_texts.h"
#include "safety/unit_store.h"
#include "tools/event_memory.h"
#include "ui/file_helpers.h"

namespace qv {

const char CLI_UNIT_IN_BOOTLOADER[] =
    "The unit is in its bootloader: no firmware runs on it. Flash a firmware file with "
    "'quorvelix-cli flash FILE'.";

namespace {

std::string trimmed(const std::string& text)
{
    size_t a = 0;
    size_t b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '('))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == ')'))
        --b;
    return text.substr(a, b - a);
}

std::string last_of(const std::vector<std::string>& texts)
{
    return texts.empty() ? std::string() : texts.back();
}

// The run of one command: the link, the unit, the report.
class Run {
public:
    Run(const CliOptions& options, CliEnvironment& env)
        : o_(options),
          env_(env),
          link_(env.bus, env.clock),
          connection_(link_, env.clock, env.events, facts_),
          report_(cli_command_name(*options.command))
    {
    }

    CliReport run();

private:
    // Find the programmer and the unit. Fills the unit's values into the
    // report. For commands that need an accepted unit a status other than Ok
    // ends the run.
    CliExit connect(bool flashing);
    void add_unit();

    CliExit identify();
    CliExit read_config();
    CliExit write_config();
    CliExit defaults();
    CliExit events();
    CliExit flash();
    // restore SERIAL --backup ID: the backup written as write-config writes
    // a file, into the unit of that serial number only.
    CliExit restore();

    // Controls for the identified unit, with the load and save flows over them.
    void make_controls();
    // The Save button with the variant question answered by --variant.
    CliExit save_to_unit();
    // The catalogue's file for `level` found and checked before anything
    // is written; a status other than Ok (with its message) when there is
    // none or it is unusable.
    CliExit find_change_file(int64_t level);
    // The change for `level`, as the window's answer "Yes" runs it, with the
    // file found before the write; true when a flash was started.
    bool change_firmware_for(int64_t level);
    // One flashing run of a file that passed its checks.
    CliExit run_flasher(FlashMode mode, const std::string& path);
    std::optional<EventCodes> read_events(EventMemory& memory);
    // The unit history's lines, as the window writes them: a save (once,
    // before a flash it hands over to) and a flash that reached the
    // bootloader. Nothing without a serial or a history folder.
    void record_save_line(WriteResult result);
    void record_flash_line(const std::string& path, FlashOutcome outcome);

    CliExit fail(CliExit exit, std::string message)
    {
        report_.finish(exit, std::move(message));
        return exit;
    }

    const CliOptions& o_;
    CliEnvironment& env_;
    Link link_;
    UnitFacts facts_;
    CliConnection connection_;
    CliReport report_;
    ConnectResult connected_ = ConnectResult::NoProgrammer;

    // The configuration a save is about to write, and whether its history
    // line is written.
    std::string save_text_;
    std::string save_file_;
    std::string save_action_ = "save";
    bool save_recorded_ = false;

    std::unique_ptr<ValueControls> controls_;
    std::unique_ptr<ConfigIo> io_;
    std::vector<std::string> messages_;
    // A firmware change by CAN level: its file, found before the write;
    // tried, and how it went.
    std::string change_file_;
    bool change_tried_ = false;
    std::optional<CliExit> change_exit_;
};

CliReport Run::run()
{
    CliExit exit = CliExit::Ok;
    switch (*o_.command) {
    case CliCommand::Identify: exit = identify(); break;
    case CliCommand::ReadConfig: exit = read_config(); break;
    case CliCommand::WriteConfig: exit = write_config(); break;
    case CliCommand::Defaults: exit = defaults(); break;
    case CliCommand::Events: exit = events(); break;
    case CliCommand::Flash: exit = flash(); break;
    case CliCommand::List:
    case CliCommand::FlashAll:
        // Commands of every programmer, not of one unit: cli_main runs them.
        exit = fail(CliExit::Usage, std::string(cli_command_name(*o_.command)) +
                                        " works with every programmer, not one unit");
        break;
    case CliCommand::History:
    case CliCommand::Restore: exit = restore(); break;
    }
    if (report_.exit() != exit)
        report_.finish(exit, report_.message());
    // The unit goes back to its own work when the programmer lets go.
    link_.close_link();
    return report_;
}

void Run::add_unit()
{
    const bool known =
        connected_ == ConnectResult::Accepted || connected_ == ConnectResult::Refused;
    if (!known)
        return;
    report_.add("device_type", json_number(facts_.device_type), "Device type",
                std::to_string(facts_.device_type));
    const std::string fw = firmware_version_text(facts_.firmware_version);
    report_.add("firmware", json_string(fw), "Firmware",
                connection_.status.empty() ? fw : connection_.status);
    const std::string variant =
        facts_.firmware_variant ? std::string(1, facts_.firmware_variant) : "";
    report_.add("variant", variant.empty() ? json_null() : json_string(variant), "Firmware variant",
                variant.empty() ? "-" : variant);
    report_.add("hardware_family", json_number(facts_.hardware_family));
    report_.add("hardware_version", json_number(facts_.hardware_version), "Hardware",
                format_text("%d.%d %s", {facts_.hardware_family, facts_.hardware_version,
                                         trimmed(connection_.hardware)}));
    report_.add("hardware", json_string(trimmed(connection_.hardware)));
    if (facts_.serial_number)
        report_.add("serial", json_number(*facts_.serial_number), "Serial",
                    unit_serial_text(*facts_.serial_number));
    else
        report_.add("serial", json_null(), "Serial", "-");
    report_.add("serial_text", json_string(connection_.serial));
    report_.add("supported", json_bool(connected_ == ConnectResult::Accepted));
}

CliExit Run::connect(bool flashing)
{
    connected_ = connection_.connect();
    add_unit();
    switch (connected_) {
    case ConnectResult::Accepted: return CliExit::Ok;
    case ConnectResult::Refused:
        if (flashing) {
            // The window's firmware dialog offers "Change firmware" for such a unit.
            report_.warn(connection_.refusal);
            return CliExit::Ok;
        }
        return fail(CliExit::RefusedUnit, connection_.refusal);
    case ConnectResult::Bootloader:
        report_.add("bootloader", json_bool(true));
        if (flashing)
            return CliExit::Ok;
        return fail(CliExit::RefusedUnit, CLI_UNIT_IN_BOOTLOADER);
    case ConnectResult::NoProgrammer:
        // A programmer this user may not open: say what to install.
        if (env_.bus.open_denied())
            return fail(CliExit::NoProgrammer,
                        format_text(TXT_PROGRAMMER_NO_PERMISSION, {UDEV_RULE_PATH}));
        return fail(CliExit::NoProgrammer, no_programmer_message(env_.bus));
    case ConnectResult::NoAnswer:
        return fail(CliExit::NoProgrammer,
                    "The programmer is there, but no unit answers behind it.");
    }
    return CliExit::NoProgrammer;
}

CliExit Run::identify()
{
    const CliExit exit = connect(false);
    if (exit == CliExit::Ok)
        report_.finish(CliExit::Ok);
    return exit;
}

void Run::make_controls()
{
    controls_ =
        std::make_unique<ValueControls>(facts_.firmware_version, vehicle_table(), lang_index());
    io_ = std::make_unique<ConfigIo>(link_, facts_, *controls_);
    io_->show_message = [this](const std::string& text) { messages_.push_back(text); };
    io_->ask_question = [this](const std::string&) {
        // Asked only when the level's group differs from the unit's variant:
        // "Yes" is a --variant that names the other one.
        return o_.variant != 0 && o_.variant != facts_.firmware_variant;
    };
    io_->change_firmware = [this](int64_t level) { return change_firmware_for(level); };
}

CliExit Run::read_config()
{
    if (const CliExit exit = connect(false); exit != CliExit::Ok)
        return exit;
    make_controls();
    if (!io_->load_configuration(LoadFromUnit))
        return fail(CliExit::ReadError, last_of(messages_));
    // The load's last message is the mismatch warning when the level and the
    // firmware variant disagree.
    // The window's text tells the user to press its Save button; the
    // command line says what to run instead.
    if (last_of(messages_) == ui_text(TXT_FIRMWARE_LEVEL_MISMATCH))
        report_.warn(format_text(
            "The unit's CAN level needs firmware variant %s; the unit runs variant %s. "
            "Write the configuration with --variant %s to change the firmware.",
            {std::string(1, can_level_group_letter(controls_->loaded(ConfigField::CanLevel))),
             std::string(1, facts_.firmware_variant),
             std::string(1, can_level_group_letter(controls_->loaded(ConfigField::CanLevel)))}));

    const std::string text = config_file_text(*controls_);
    const std::string path = config_file_name(o_.file);
    std::vector<std::string> file_messages;
    if (write_file(path, text, [&](const std::string& m) { file_messages.push_back(m); }) !=
        FileResult::Ok)
        return fail(CliExit::WriteError, last_of(file_messages));
    report_.add("file", json_string(path), "File", path);
    report_.add("can_level", json_number(controls_->loaded(ConfigField::CanLevel)), "CAN level",
                std::to_string(controls_->loaded(ConfigField::CanLevel)));
    report_.add("vehicle_id", json_number(controls_->selected_vehicle_id()));
    report_.finish(CliExit::Ok, ui_text(TXT_CONFIG_LOADED));
    return CliExit::Ok;
}

CliExit Run::write_config()
{
    // The file first: a file that cannot be used needs no unit.
    std::vector<std::string> file_messages;
    const std::optional<std::string> bytes = read_file(
        o_.file, CONFIG_FILE_MAX, [&](const std::string& m) { file_messages.push_back(m); });
    report_.add("file", json_string(o_.file), "File", o_.file);
    if (!bytes)
        return fail(CliExit::InvalidFile, last_of(file_messages));
    const std::vector<ConfigLine> lines = parse_config_file(*bytes);
    int known = 0;
    for (const ConfigLine& line : lines)
        for (const ConfigKey& key : config_key_table)
            if (line.key == key.key)
                ++known;
    if (known == 0)
        return fail(CliExit::InvalidFile, ui_text(TXT_FILE_CORRUPTED));

    if (const CliExit exit = connect(false); exit != CliExit::Ok)
        return exit;
    make_controls();
    // As in the window: the unit's configuration is on the pages once it is
    // identified; the file's lines then replace what they name.
    if (!io_->load_configuration(LoadSilent))
        return fail(CliExit::ReadError, last_of(messages_));
    apply_config_file(lines, *controls_, facts_.firmware_version);
    save_file_ = o_.file;
    return save_to_unit();
}

CliExit Run::restore()
{
    // The backup first: one this bench does not hold needs no unit.
    report_.add("backup", json_string(o_.backup), "Backup", o_.backup);
    std::optional<std::string> text;
    if (!env_.units_root.empty()) {
        UnitStore store(env_.units_root, env_.clock);
        for (const std::string& note : store_notes(store))
            report_.warn(note);
        // This bench's backup, or one another bench sent to the server.
        std::optional<UnitRecord> r = store.records().find(o_.backup);
        if (!r && env_.server_records) {
            const EveryBench every = records_of_every_bench(o_.serial, {}, env_.server_records,
                                                            RecordKind::Backup);
            if (every.server_unreachable)
                report_.warn(ui_text(TXT_RECORDS_SERVER_UNREACHABLE));
            for (const UnitRecord& held : every.records)
                if (held.id == o_.backup)
                    r = held;
        }
        if (r && r->kind == RecordKind::Backup && r->serial == o_.serial)
            text = r->body;
    }
    if (!text)
        return fail(CliExit::InvalidFile, format_text("No backup '%s' of unit %s is kept here.",
                                                      {o_.backup, std::to_string(o_.serial)}));
    if (const CliExit exit = connect(false); exit != CliExit::Ok)
        return exit;
    if (facts_.serial_number != o_.serial)
        return fail(CliExit::RefusedUnit,
                    format_text("The unit reports serial number %s, not %s: nothing was written.",
                                {facts_.serial_number ? std::to_string(*facts_.serial_number)
                                                      : std::string("-"),
                                 std::to_string(o_.serial)}));
    make_controls();
    if (!io_->load_configuration(LoadSilent))
        return fail(CliExit::ReadError, last_of(messages_));
    apply_config_file(parse_config_file(*text), *controls_, facts_.firmware_version);
    save_file_ = o_.backup;
    save_action_ = "restore";
    return save_to_unit();
}

CliExit Run::defaults()
{
    if (const CliExit exit = connect(false); exit != CliExit::Ok)
        return exit;
    make_controls();
    io_->load_configuration(LoadDefaults);
    return save_to_unit();
}

CliExit Run::save_to_unit()
{
    messages_.clear();
    const std::string level_text = controls_->entry_text(ConfigField::CanLevel);
    const bool numeric = all_digits(level_text) && !level_text.empty() && level_text.size() < 19;
    report_.add("can_level",
                numeric ? json_number(read_decimal(level_text)) : json_string(level_text),
                "CAN level", level_text);

    // The window asks after writing whether to change the firmware; here the
    // answer must be on the command line before anything is written.
    if (all_digits(level_text) && can_level_valid(read_decimal(level_text))) {
        const int64_t level = read_decimal(level_text);
        if (io_->can_level_matches_firmware(level, false) != LevelMatch::Compatible) {
            const char group = can_level_group_letter(level);
            report_.add("needed_variant", json_string(std::string(1, group)));
            if (o_.variant == 0)
                return fail(
                    CliExit::RefusedValue,
                    format_text(
                        "CAN level %s needs firmware variant %s; the unit runs variant %s. "
                        "Give --variant %s to change the firmware after writing, or "
                        "--variant %s to keep it.",
                        {level_text, std::string(1, group), std::string(1, facts_.firmware_variant),
                         std::string(1, group), std::string(1, facts_.firmware_variant)}));
            // The change runs once the configuration is written: a missing or
            // broken file must stop the run before the unit is touched.
            if (o_.variant != facts_.firmware_variant)
                if (const CliExit found = find_change_file(level); found != CliExit::Ok)
                    return found;
        }
    }

    save_text_ = config_text_of(*controls_);
    // The configuration stays in the records until the unit has taken it,
    // as the window's Save keeps it.
    std::optional<UnitStore> journal;
    if (!env_.units_root.empty())
        journal.emplace(env_.units_root, env_.clock);
    const auto write = [this] { return io_->write_configuration(); };
    const WriteResult result =
        journal ? write_with_journal(*journal, facts_.serial_number, *controls_, write) : write();
    record_save_line(result);
    switch (result) {
    case WriteResult::BadLevel:
    case WriteResult::BadIgnoreCode:
    case WriteResult::BadVoltage: return fail(CliExit::RefusedValue, last_of(messages_));
    case WriteResult::WriteError: return fail(CliExit::WriteError, last_of(messages_));
    case WriteResult::Saved:
        report_.add("firmware_change", json_string("none"));
        report_.finish(CliExit::Ok, ui_text(TXT_CONFIG_SAVED));
        return CliExit::Ok;
    case WriteResult::Declined:
        report_.add("firmware_change", json_string("kept"), "Firmware", "kept");
        report_.warn(
            "The CAN level and the unit's firmware variant do not match; the firmware "
            "was kept, as --variant asked.");
        report_.finish(CliExit::Ok, ui_text(TXT_CONFIG_SAVED));
        return CliExit::Ok;
    case WriteResult::ChangeFirmware:
        if (!change_tried_ || !change_exit_) {
            report_.add("firmware_change", json_string("failed"), "Firmware", "not changed");
            return fail(CliExit::FlashError,
                        messages_.empty()
                            ? "No firmware file for this CAN level in the firmware folder '" +
                                  env_.firmware_folder + "'."
                            : last_of(messages_));
        }
        if (*change_exit_ != CliExit::Ok) {
            report_.add("firmware_change", json_string("failed"), "Firmware", "not changed");
            return *change_exit_;
        }
        report_.add("firmware_change", json_string("changed"), "Firmware", "changed");
        report_.finish(CliExit::Ok, ui_text(TXT_PROGRAMMED_OK));
        return CliExit::Ok;
    }
    // A refusal this program does not know by name: the write's own message.
    return fail(CliExit::RefusedValue, last_of(messages_));
}

class CliChangeView final : public FirmwareChangeView {
public:
    explicit CliChangeView(std::function<void(const std::string&)> flash,
                           std::vector<std::string>& messages)
        : flash_(std::move(flash)), messages_(messages)
    {
    }
    // Only the change by CAN level runs here, which asks for no version.
    std::optional<int> choose_version_row(const std::vector<int>&) override { return std::nullopt; }
    void show_message(const std::string& text) override { messages_.push_back(text); }
    void flash_given_file(const std::string& path) override { flash_(path); }

private:
    std::function<void(const std::string&)> flash_;
    std::vector<std::string>& messages_;
};

CliExit Run::find_change_file(int64_t level)
{
    const std::string variant(1, can_level_group_letter(level));
    const std::string missing = format_text(
        "No firmware file of version %s variant %s (for CAN level %s) in the "
        "firmware folder '%s'; nothing was written.",
        {firmware_version_text(facts_.firmware_version), variant, std::to_string(level),
         env_.firmware_folder});
    if (env_.firmware_folder.empty())
        return fail(CliExit::FlashError, missing);
    FirmwareChangeRequest request;
    request.mode = CatalogueMatchUnit;
    request.can_level = level;
    request.unit_firmware = facts_.firmware_version;
    request.folder = env_.firmware_folder;
    // The catalogue's choice only: the view keeps the file instead of flashing it.
    std::vector<std::string> found_messages;
    std::string found;
    CliChangeView view([&found](const std::string& path) { found = path; }, found_messages);
    if (change_firmware(request, view) != FirmwareChangeResult::FlashStarted || found.empty())
        return fail(CliExit::FlashError, missing);
    report_.add("firmware_file", json_string(found), "Firmware file", found);
    std::vector<uint8_t> bytes;
    if (!read_firmware_file(found, bytes))
        return fail(CliExit::FlashError,
                    error_opening_file_text(found, errno) + "\nNothing was written.");
    if (check_firmware(bytes) != FirmwareCheck::Good)
        return fail(CliExit::FlashError,
                    format_text("%s: %s Nothing was written.",
                                {found, std::string(ui_text(TXT_FILE_CORRUPTED))}));
    change_file_ = found;
    return CliExit::Ok;
}

bool Run::change_firmware_for(int64_t)
{
    change_tried_ = true;
    // Only a file found and checked before the write is flashed.
    if (change_file_.empty())
        return false;
    // The save has gone through before the flash starts.
    record_save_line(WriteResult::ChangeFirmware);
    if (env_.before_flash && !o_.no_backup) {
        const CliExit backup = env_.before_flash(link_, facts_, report_);
        if (backup != CliExit::Ok) {
            change_exit_ = backup;
            return true;
        }
    }
    change_exit_ = run_flasher(FlashGivenFile, change_file_);
    return true;
}

CliExit Run::run_flasher(FlashMode mode, const std::string& path)
{
    CliFlashView view(path, env_.err_terminal, env_.err);
    Flasher flasher(link_, env_.clock, env_.events, view);
    const FlashResult result = flasher.flash_firmware(mode, path);
    if (flasher.last_outcome)
        record_flash_line(path, *flasher.last_outcome);
    report_.add("blocks", json_number(static_cast<int64_t>(flasher.blocks_programmed)));
    if (!view.label.empty())
        report_.add("bootloader_version", json_string(view.label), "Bootloader", view.label);
    if (result == FlashResult::FileUnusable)
        return fail(CliExit::InvalidFile, ui_text(TXT_FILE_CORRUPTED));
    if (!flasher.last_outcome) {
        // The run stopped at the file: its message says why.
        return fail(CliExit::InvalidFile, last_of(view.messages));
    }
    if (*flasher.last_outcome != FlashOutcome::Programmed)
        return fail(CliExit::FlashError, last_of(view.messages));
    report_.finish(CliExit::Ok, last_of(view.messages));
    return CliExit::Ok;
}

CliExit Run::flash()
{
    report_.add("file", json_string(o_.file), "File", o_.file);
    // The checks of the flashing run, before any device is touched.
    std::vector<uint8_t> bytes;
    if (!read_firmware_file(o_.file, bytes))
        return fail(CliExit::InvalidFile, error_opening_file_text(o_.file, errno));
    if (check_firmware(bytes) != FirmwareCheck::Good)
        return fail(CliExit::InvalidFile, ui_text(TXT_FILE_CORRUPTED));
    report_.add("image_bytes", json_number(static_cast<int64_t>(firmware_image_size(bytes))));

    if (const CliExit exit = connect(true); exit != CliExit::Ok)
        return exit;
    if (connected_ != ConnectResult::Bootloader && env_.before_flash && !o_.no_backup) {
        const CliExit backup = env_.before_flash(link_, facts_, report_);
        if (backup != CliExit::Ok)
            return fail(backup, report_.message());
    }
    return run_flasher(
        connected_ == ConnectResult::Bootloader ? FlashInBootloader : FlashChooseFile, o_.file);
}

void Run::record_save_line(WriteResult result)
{
    if (save_recorded_ || env_.units_root.empty())
        return;
    save_recorded_ = true;
    UnitStore store(env_.units_root, env_.clock);
    for (const std::string& note : store_notes(store))
        report_.warn(note);
    if (!record_save(store, facts_, save_action_, save_file_, save_text_, result))
        report_.warn(
            format_text("The unit history in '%s' could not be written.", {store.store_folder()}));
}

void Run::record_flash_line(const std::string& path, FlashOutcome outcome)
{
    // A unit found only in its bootloader told no serial.
    const bool identified =
        connected_ == ConnectResult::Accepted || connected_ == ConnectResult::Refused;
    if (!identified || !facts_.serial_number || env_.units_root.empty())
        return;
    UnitStore store(env_.units_root, env_.clock);
    for (const std::string& note : store_notes(store))
        report_.warn(note);
    std::vector<uint8_t> file;
    read_firmware_file(path, file);
    // The new firmware is known only once the unit is identified again,
    // which this run does not wait for.
    const HistoryLine line =
        flash_history_line(store, *facts_.serial_number, facts_.device_type,
                           facts_.firmware_version, facts_.firmware_variant, path, file, outcome);
    if (!store.append_history(line))
        report_.warn(
            format_text("The unit history in '%s' could not be written.", {store.store_folder()}));
}

std::optional<EventCodes> Run::read_events(EventMemory& memory)
{
    // No old reply may count as this one.
    link_.rx_frame.set_command(0);
    for (int turn = 0; turn < CLI_EVENT_READ_TURNS && link_.is_open(); ++turn) {
        if (const std::optional<EventCodes> codes = memory.event_memory_poll())
            return codes;
        if (link_.wait_turn() != FrameResult::Frame)
            link_.rx_frame.set_command(0);
    }
    return std::nullopt;
}

CliExit Run::events()
{
    if (const CliExit exit = connect(false); exit != CliExit::Ok)
        return exit;
    EventMemory memory(link_);
    const std::optional<EventCodes> codes = read_events(memory);
    if (!codes)
        return fail(CliExit::ReadError, ui_text(TXT_CONFIG_LOAD_ERROR));
    std::vector<JsonValue> items;
    for (int i = 0; i < EVENT_COUNT; ++i) {
        const unsigned code = (*codes)[static_cast<size_t>(i)];
        items.push_back(
            json_object({{"code", json_number(code)}, {"text", json_string(event_text(code))}}));
        report_.add_line(format_text("Event %d", {i + 1}),
                         format_text("%s (%d)", {event_text(code), static_cast<int>(code)}));
    }
    report_.add("events", json_array(items));
    if (!o_.erase) {
        report_.finish(CliExit::Ok);
        return CliExit::Ok;
    }
    memory.erase();
    // The unit does not answer the erase: read the memory again to know.
    const std::optional<EventCodes> after = read_events(memory);
    const bool erased = after && *after == EventCodes{0, 0, 0};
    report_.add("erased", json_bool(erased), "Erased", erased ? "yes" : "no");
    if (!erased)
        return fail(CliExit::WriteError, ui_text(TXT_WRITE_ERROR));
    report_.finish(CliExit::Ok);
    return CliExit::Ok;
}

}  // namespace

CliReport run_cli_command(const CliOptions& options, CliEnvironment& env)
{
    Run run(options, env);
    return run.run();
}

}  // namespace qv
