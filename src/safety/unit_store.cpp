/*
 * Keeps each unit's backups, history lines, restore offers and pending saves as records in one
 * RecordStore file beside the units folder, and turns history lines into tab-separated text and
 * CSV and back. A HistoryLine becomes a record body through history_tsv_line and comes back
 * through parse_history_line, so the two must agree on field order and formats: UTC time text,
 * decimal serial and type, "major.minor" firmware, eight hex digits of CRC and optional variant
 * letters. The constructor opens the store and imports the old unit folders, and the UnitStore
 * methods after it forward to store_.
 */
#include "safety/unit_store.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "link/firmware_version.h"
#include "platform/hex.h"
#include "records/record_ids.h"

namespace qv {

namespace {

// The field count of lines stored before the two variant fields existed; such lines still parse,
// with both variants left at 0.
constexpr size_t HISTORY_FIELDS_BEFORE_VARIANTS = 9;
constexpr size_t HISTORY_FIELDS = 11;

// Tabs and line breaks are the separators of a stored line, so each becomes a blank: "a\tb" is
// written as "a b", and the line still splits into the right number of fields.
std::string field_text(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// Yields one piece more than there are tabs and keeps empty pieces: "a\t\tb" gives "a", "", "b",
// and "" gives one empty piece. The views point into text, which must outlive the result.
std::vector<std::string_view> split_tabs(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        out.push_back(text.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return out;
        start = tab + 1;
    }
}

// Each character is read with hex_value in HexCase::Upper, and any digit not below base is
// rejected, so with base 10 a letter fails. Empty text fails. The value is checked after each
// digit, so anything above 0xFFFFFFFF fails at once and a result always fits uint32_t.
std::optional<uint64_t> read_unsigned(std::string_view text, int base = 10)
{
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = hex_value(c, HexCase::Upper);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

// "4.30" back to 0x41E; "" is 0.
std::optional<uint32_t> read_firmware(std::string_view text)
{
    if (text.empty())
        return 0;
    // Both parts must be numbers of 0..255: "4.5" gives 0x405, while "4", "4." or "256.0" give
    // nothing.
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto major = read_unsigned(text.substr(0, dot));
    const auto minor = read_unsigned(text.substr(dot + 1));
    if (!major || !minor || *major > 255 || *minor > 255)
        return std::nullopt;
    return static_cast<uint32_t>(*major << 8 | *minor);
}

// "2026-01-01 00:00:00" back to seconds.
std::optional<int64_t> read_utc_time(std::string_view text)
{
    std::tm tm{};
    const std::string copy(text);
    // The whole text must match, so trailing characters fail. timegm reads the fields as UTC
    // rather than local time, the inverse of utc_time_text.
    const char* end = strptime(copy.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (!end || *end != '\0')
        return std::nullopt;
    return static_cast<int64_t>(timegm(&tm));
}

std::string csv_field(const std::string& text)
{
    // Text without a comma, quote, CR or LF goes out as it is. Otherwise the field is quoted and
    // each quote doubled: say "x" becomes "say ""x""".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::string default_units_root()
{
    // Only absolute paths are used, so a relative XDG_DATA_HOME falls back to HOME. With neither,
    // the root is empty, which store_path_of turns into an empty store path.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/quorvelix/units";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/quorvelix/units";
    return {};
}

std::string utc_time_text(int64_t time)
{
    const time_t t = static_cast<time_t>(time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string firmware_text(uint32_t version)
{
    // Version 0 means not known and is written as an empty field, which read_firmware reads back
    // as 0.
    if (version == 0)
        return {};
    return firmware_version_text(version);
}

std::string firmware_text(uint32_t version, char variant)
{
    std::string text = firmware_text(version);
    if (!text.empty() && variant)
        text += std::string(" ") + variant;
    return text;
}

namespace {

std::string variant_field(char variant)
{
    // Any value other than 'A' or 'B', 0 included, is written as an empty field, which
    // read_variant reads back as 0.
    return variant == 'A' || variant == 'B' ? std::string(1, variant) : std::string();
}

std::optional<char> read_variant(std::string_view f)
{
    // An empty field means not known; any text other than the single letter A or B makes the whole
    // line fail to parse.
    if (f.empty())
        return char{0};
    if (f == "A" || f == "B")
        return f[0];
    return std::nullopt;
}

}  // namespace

std::string history_tsv_line(const HistoryLine& line)
{
    // parse_history_line reads the CRC back only when its text is exactly eight characters long.
    std::string crc;
    append_hex32(crc, line.file_crc32);
    std::string out = utc_time_text(line.time);
    for (const std::string& field :
         {std::to_string(line.serial), std::to_string(line.device_type),
          firmware_text(line.firmware_before), firmware_text(line.firmware_after),
          field_text(line.action), field_text(line.file_name), std::string(crc),
          field_text(line.result), variant_field(line.variant_before),
          variant_field(line.variant_after)}) {
        out += '\t';
        out += field;
    }
    return out;
}

std::optional<HistoryLine> parse_history_line(std::string_view text)
{
    const std::vector<std::string_view> f = split_tabs(text);
    if (f.size() != HISTORY_FIELDS && f.size() != HISTORY_FIELDS_BEFORE_VARIANTS)
        return std::nullopt;
    HistoryLine line;
    const auto time = read_utc_time(f[0]);
    const auto serial = read_unsigned(f[1]);
    const auto type = read_unsigned(f[2]);
    const auto before = read_firmware(f[3]);
    const auto after = read_firmware(f[4]);
    // A CRC field that is not eight characters fails the line, as do an empty action and a type
    // above 65535.
    const auto crc = f[7].size() == 8 ? read_unsigned(f[7], 16) : std::nullopt;
    if (!time || !serial || !type || *type > 65535 || !before || !after || !crc || f[5].empty())
        return std::nullopt;
    line.time = *time;
    line.serial = static_cast<uint32_t>(*serial);
    line.device_type = static_cast<int>(*type);
    line.firmware_before = *before;
    line.firmware_after = *after;
    line.action = std::string(f[5]);
    line.file_name = std::string(f[6]);
    line.file_crc32 = static_cast<uint32_t>(*crc);
    line.result = std::string(f[8]);
    if (f.size() == HISTORY_FIELDS) {
        const auto before_variant = read_variant(f[9]);
        const auto after_variant = read_variant(f[10]);
        if (!before_variant || !after_variant)
            return std::nullopt;
        line.variant_before = *before_variant;
        line.variant_after = *after_variant;
    }
    return line;
}

std::string history_csv(const std::vector<HistoryLine>& lines)
{
    std::string out =
        "time (UTC),serial,device type,firmware before,firmware "
        "after,action,file,CRC-32,result,variant before,variant after\r\n";
    for (const HistoryLine& line : lines) {
        // Each line goes through its stored tab form, so the CSV cells carry the same time,
        // firmware and variant texts as the store.
        const std::string tsv = history_tsv_line(line);
        const std::vector<std::string_view> f = split_tabs(tsv);
        for (size_t i = 0; i < f.size(); ++i) {
            if (i)
                out += ',';
            out += csv_field(std::string(f[i]));
        }
        out += "\r\n";
    }
    return out;
}

namespace {

// The store file beside the units folder.
std::string store_path_of(const std::string& units_root)
{
    // "/home/u/.local/share/quorvelix/units" gives
    // "/home/u/.local/share/quorvelix/records.sqlite". A root without a slash gives a file in the
    // current folder, and an empty root gives an empty path.
    if (units_root.empty())
        return {};
    const size_t slash = units_root.rfind('/');
    if (slash == std::string::npos)
        return "records.sqlite";
    return units_root.substr(0, slash + 1) + "records.sqlite";
}

}  // namespace

// root_ is declared before store_, so it is already set when store_path_of(root_) runs in the
// initializer list; root itself has been moved from by then.
UnitStore::UnitStore(std::string root, Clock& clock)
    : root_(std::move(root)), clock_(clock), store_(store_path_of(root_), bench_name())
{
    opened_ = store_.open(clock_.wall_time());
    // The import runs only on a store that opened; after a failure imported_ keeps its default
    // value.
    if (opened_ != StoreOpen::Failed)
        imported_ = import_unit_folders(store_, root_, clock_.wall_time());
}

std::vector<std::string> store_notes(const UnitStore& store)
{
    std::vector<std::string> notes;
    if (!store.set_aside_path().empty())
        notes.push_back(format_text(TXT_RECORDS_SET_ASIDE, {store.set_aside_path()}));
    for (const std::string& folder : store.import_report().failed)
        notes.push_back(format_text(TXT_RECORDS_IMPORT_FAILED, {folder}));
    return notes;
}

std::string UnitStore::store_folder() const
{
    const std::string& path = store_.path();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::optional<std::string> UnitStore::write_backup(uint32_t serial, std::string_view cfg_text,
                                                   uint32_t firmware)
{
    UnitRecord r;
    r.id = new_record_id();
    r.kind = RecordKind::Backup;
    r.serial = serial;
    r.time = clock_.wall_time();
    r.bench = store_.bench();
    r.body = std::string(cfg_text);
    r.firmware = firmware;
    if (!store_.add(r))
        return std::nullopt;
    return r.id;
}

std::optional<std::string> UnitStore::backup_text(const std::string& backup_id) const
{
    std::optional<UnitRecord> r = store_.find(backup_id);
    if (!r || r->kind != RecordKind::Backup)
        return std::nullopt;
    return std::move(r->body);
}

std::vector<UnitRecord> UnitStore::backups(uint32_t serial) const
{
    return store_.unit_records(serial, RecordKind::Backup);
}

bool UnitStore::set_restore_offer(uint32_t serial, const std::string& backup_id)
{
    return store_.set_restore_offer(serial, backup_id);
}

bool UnitStore::has_restore_offer(uint32_t serial) const
{
    return store_.restore_offer(serial).has_value();
}

void UnitStore::drop_restore_offer(uint32_t serial)
{
    store_.drop_restore_offer(serial);
}

std::optional<std::string> UnitStore::take_restore_offer(uint32_t serial)
{
    // Read and dropped in one transaction: two programs never both offer it.
    if (!store_.begin_write())
        return std::nullopt;
    const std::optional<std::string> id = store_.restore_offer(serial);
    // On a failure inside the transaction, rollback keeps the offer. After the commit the offer is
    // gone, even when the backup is then missing or belongs to another unit and nothing is
    // returned.
    if (!id || !store_.drop_restore_offer(serial) || !store_.commit()) {
        store_.rollback();
        return std::nullopt;
    }
    const std::optional<UnitRecord> backup = store_.find(*id);
    if (!backup || backup->kind != RecordKind::Backup || backup->serial != serial)
        return std::nullopt;
    return id;
}

bool UnitStore::begin_save(uint32_t serial, std::string_view cfg_text)
{
    // The text stays stored until end_save drops it, so pending_save still returns it when
    // end_save was never called.
    return store_.set_pending_save(serial, std::string(cfg_text));
}

void UnitStore::end_save(uint32_t serial)
{
    store_.drop_pending_save(serial);
}

std::optional<std::string> UnitStore::pending_save(uint32_t serial) const
{
    return store_.pending_save(serial);
}

bool UnitStore::append_history(const HistoryLine& line)
{
    UnitRecord r;
    r.id = new_record_id();
    r.kind = RecordKind::History;
    r.serial = line.serial;
    r.time = line.time;
    r.bench = store_.bench();
    r.body = history_tsv_line(line);
    // The record's firmware is the one after the action when it is known, else the one before.
    r.firmware = line.firmware_after ? line.firmware_after : line.firmware_before;
    return store_.add(r);
}

std::vector<HistoryLine> UnitStore::read_history(uint32_t serial) const
{
    std::vector<HistoryLine> lines;
    for (const UnitRecord& r : store_.unit_records(serial, RecordKind::History))
        if (auto line = parse_history_line(r.body))
            lines.push_back(std::move(*line));
    return lines;
}

std::vector<uint32_t> UnitStore::serials() const
{
    return store_.serials();
}

}  // namespace qv
