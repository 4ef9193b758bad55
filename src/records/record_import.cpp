/*
 * Moves each numbered unit folder under the units root into the record store, one folder per write
 * transaction. import_unit_folders lists the folders whose names pass serial_of and sorts them by
 * serial. For each folder not yet marked done, it calls read_folder, which turns the folder's
 * backup files, history lines, restore offer and pending save into a FolderContent. It then calls
 * import_folder, which writes that content and the folder's done mark. Record ids are built from
 * key(), so unchanged file content gives the same id on a later run. A folder is renamed aside
 * once it is marked done, whether that happened now or on an earlier run.
 */
#include "records/record_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/decimal_text.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "records/record_ids.h"

namespace qv {

namespace {

// Beyond these sizes a file was not written by the program.
constexpr size_t BACKUP_FILE_MAX = 1024 * 1024;
constexpr size_t HISTORY_FILE_MAX = 64 * 1024 * 1024;

// What read_folder gathers from one folder. The backup records come first in `records`, in sorted
// file-name order, and `backup_names[i]` is the file name of `records[i]`; the history records
// follow them. offer_name and pending stay empty when their files are absent.
struct FolderContent {
    std::vector<UnitRecord> records;
    std::vector<std::string> backup_names;  // beside the backup records, in order
    std::optional<std::string> offer_name;
    std::optional<std::string> pending;
};

// A unit folder's name: the serial number without leading zeros.
std::optional<uint32_t> serial_of(const char* name)
{
    const std::string_view text(name);
    // A lone "0" passes this test, but "07" is refused, so each serial has only one folder name
    // that maps to it.
    if (text.size() > 1 && text[0] == '0')
        return std::nullopt;
    return parse_uint32_digits(text);
}

// Uses lstat, so a symbolic link reports itself rather than its target and is never counted as a
// regular file. The modification time is filled in only on success.
bool is_regular(const std::string& path, int64_t* mtime = nullptr)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (mtime)
        *mtime = static_cast<int64_t>(st.st_mtime);
    return true;
}

// The whole file, or nothing: a file beyond `max` is not cut short.
bool read_whole(const std::string& path, size_t max, std::string& out)
{
    struct stat st {};
    // The size is checked before reading: a file larger than `max` fails here instead of being
    // read in part.
    if (lstat(path.c_str(), &st) != 0 || st.st_size < 0 || static_cast<size_t>(st.st_size) > max)
        return false;
    // Reading up to max + 1 bytes and then requiring the length to equal the lstat size catches a
    // file that changed size between the two calls.
    return read_regular_file(path, max + 1, out) == FileResult::Ok && out.size() <= max &&
           out.size() == static_cast<size_t>(st.st_size);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// "backup-20260101-120000.cfg" (or "...-2.cfg") to its UTC time.
std::optional<int64_t> backup_name_time(const std::string& name)
{
    std::tm tm{};
    // strptime stops after the seconds and the rest of the name is not checked, so "-2.cfg" and
    // ".cfg" both pass. A name that does not fit the pattern gives nullopt, and the caller falls
    // back to the file's mtime.
    const char* end = strptime(name.c_str(), "backup-%Y%m%d-%H%M%S", &tm);
    if (!end)
        return std::nullopt;
    return static_cast<int64_t>(timegm(&tm));
}

// The first field of a history line, "2026-01-01 00:00:00", to its time.
std::optional<int64_t> history_line_time(std::string_view line)
{
    const std::string first(line.substr(0, line.find('\t')));
    std::tm tm{};
    const char* end = strptime(first.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    // Unlike backup names, the whole first field must match the pattern, so trailing text in the
    // field makes the time unknown.
    if (!end || *end != '\0')
        return std::nullopt;
    return static_cast<int64_t>(timegm(&tm));
}

// "4.30" to 0x41E; 0 for anything else.
uint32_t firmware_number(std::string_view text)
{
    unsigned major = 0, minor = 0;
    char rest = 0;
    const std::string copy(text);
    // sscanf must fill exactly two fields: "4" yields 1 and "4.30x" yields 3, so both return 0.
    // With 4 and 30 the result is 4 << 8 | 30 = 0x41E.
    if (std::sscanf(copy.c_str(), "%u.%u%c", &major, &minor, &rest) != 2 || major > 255 ||
        minor > 255)
        return 0;
    return major << 8 | minor;
}

// The firmware a history line leaves the unit with: the fifth field (after),
// else the fourth (before).
uint32_t history_line_firmware(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    // At most five fields are split off, and the fifth stops at the next tab. For
    // "t\ta\tb\t4.20\t4.30\tx" the fifth field is "4.30". A line with fewer than five fields gives
    // 0.
    while (fields.size() < 5) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() < 5)
        return 0;
    const uint32_t after = firmware_number(fields[4]);
    // An empty or unparsable fifth field gives 0, so the fourth field is used. If both fail, the
    // firmware is 0.
    return after ? after : firmware_number(fields[3]);
}

// Joins kind, serial, name and content with NUL separators, so neighbouring fields cannot run into
// each other. Only the content, which comes last, can itself hold NUL bytes.
std::string key(const std::string& kind, uint32_t serial, const std::string& name,
                std::string_view content)
{
    std::string k = kind;
    k += '\0';
    k += std::to_string(serial);
    k += '\0';
    k += name;
    k += '\0';
    k.append(content);
    return k;
}

// Everything of the folder, or nothing when a file of it cannot be read.
std::optional<FolderContent> read_folder(const std::string& folder, uint32_t serial,
                                         const std::string& bench)
{
    FolderContent content;
    std::vector<std::string> names;
    {
        Directory dir(folder);
        if (!dir)
            return std::nullopt;
        while (const dirent* entry = dir.next())
            names.emplace_back(entry->d_name);
    }
    // Sorting fixes the order of the backup records, and therefore the pairing with backup_names,
    // no matter what order the directory lists its entries in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        int64_t mtime = 0;
        // A ".tmp" file is a copy whose rename never happened: the file it
        // was to replace still holds what counted.
        const bool backup = name.rfind("backup-", 0) == 0 && name.size() > 11 &&
                            name.compare(name.size() - 4, 4, ".cfg") == 0;
        // A name must start with "backup-", end in ".cfg" and be longer than 11 characters.
        // Anything else, including the ".tmp" copies, is skipped without failing the folder.
        if (!backup || !is_regular(path, &mtime))
            continue;
        UnitRecord r;
        if (!read_whole(path, BACKUP_FILE_MAX, r.body))
            return std::nullopt;
        // Each backup's id depends on its file name as well as its body, so two files with
        // identical content still get two records.
        r.id = stable_record_id(key("backup", serial, name, r.body));
        r.kind = RecordKind::Backup;
        r.serial = serial;
        r.time = backup_name_time(name).value_or(mtime);
        r.bench = bench;
        content.records.push_back(std::move(r));
        content.backup_names.push_back(name);
    }
    const std::string history = folder + "/history.tsv";
    if (is_regular(history)) {
        std::string text;
        if (!read_whole(history, HISTORY_FILE_MAX, text))
            return std::nullopt;
        size_t start = 0;
        // `number` counts physical lines, and blank lines advance it as well. Each line's id
        // therefore stays the same as long as the lines above it are unchanged.
        for (size_t number = 1; start < text.size(); ++number) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            // Every line goes in as it is, one that the reader skips too:
            // nothing of the file is lost.
            UnitRecord r;
            r.id = stable_record_id(key("history", serial, std::to_string(number), line));
            r.kind = RecordKind::History;
            r.serial = serial;
            // A line without a readable time is stored with time 0, which places it first in time
            // order.
            r.time = history_line_time(line).value_or(0);
            r.firmware = history_line_firmware(line);
            r.bench = bench;
            r.body = std::move(line);
            content.records.push_back(std::move(r));
        }
    }
    const std::string offer = folder + "/restore-offer";
    if (is_regular(offer)) {
        std::string text;
        if (!read_whole(offer, 1024, text))
            return std::nullopt;
        // Trailing newline and carriage return characters are removed so the text can be compared
        // exactly with a backup file name.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        content.offer_name = text;
    }
    const std::string pending = folder + "/pending-save.cfg";
    if (is_regular(pending)) {
        std::string text;
        if (!read_whole(pending, BACKUP_FILE_MAX, text))
            return std::nullopt;
        content.pending = std::move(text);
    }
    return content;
}

// One folder in one transaction; false when it did not go in whole.
bool import_folder(RecordStore& store, const std::string& folder, const FolderContent& content,
                   uint32_t serial, int64_t now, bool& already)
{
    // Starts the write transaction before checking the done mark. Another process may have
    // imported this folder since the caller checked, and in that case nothing is written and
    // `already` reports it.
    already = false;
    if (!store.begin_write())
        return false;
    if (store.import_done(folder)) {
        store.rollback();
        already = true;
        return true;
    }
    std::vector<std::string> ids;
    bool ok = true;
    // Once an add fails, `ok && ...` skips the remaining adds, but every id is still collected.
    // That does not matter because the transaction is rolled back.
    for (const UnitRecord& r : content.records) {
        ok = ok && store.add(r);
        ids.push_back(r.id);
    }
    // Duplicate ids are removed so that count_stored, which counts each stored id once, can be
    // compared with the list size. A record that was already stored under its id counts as
    // present.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ok && content.offer_name) {
        // The offer names one of the folder's backups, else it offers nothing.
        const auto at = std::find(content.backup_names.begin(), content.backup_names.end(),
                                  *content.offer_name);
        if (at != content.backup_names.end())
            ok = store.keep_restore_offer(
                serial, content.records[static_cast<size_t>(at - content.backup_names.begin())].id);
    }
    if (ok && content.pending)
        ok = store.keep_pending_save(serial, *content.pending);
    // The done mark, with its record count, is written only after every id has been confirmed
    // present in the store.
    ok = ok && store.count_stored(ids) == ids.size() &&
         store.set_import_done(folder, ids.size(), now);
    if (!ok) {
        store.rollback();
        return false;
    }
    return store.commit();
}

}  // namespace

ImportReport import_unit_folders(RecordStore& store, const std::string& units_root, int64_t now)
{
    ImportReport report;
    // With no units root or no open store, the report stays empty.
    if (units_root.empty() || !store.is_open())
        return report;
    std::vector<std::pair<uint32_t, std::string>> folders;
    {
        Directory dir(units_root);
        if (!dir)
            return report;
        while (const dirent* entry = dir.next()) {
            const auto serial = serial_of(entry->d_name);
            const std::string path = units_root + "/" + entry->d_name;
            struct stat st {};
            // Only directories, found through lstat so symbolic links are excluded, whose names
            // pass serial_of become candidates.
            if (serial && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                folders.emplace_back(*serial, path);
        }
    }
    // Sorted by serial first and then by path, so folders are imported in ascending serial order.
    std::sort(folders.begin(), folders.end());
    for (const auto& [serial, folder] : folders) {
        bool already = false;
        // A folder already marked done is not read again and adds nothing to the report; it is
        // only renamed aside below. A folder that fails to read or write is added to `failed`,
        // stays in place and is not renamed.
        if (!store.import_done(folder)) {
            const std::optional<FolderContent> content = read_folder(folder, serial, store.bench());
            if (!content || !import_folder(store, folder, *content, serial, now, already)) {
                report.failed.push_back(folder);
                continue;
            }
            if (!already) {
                ++report.folders;
                report.records += content->records.size();
            }
        }
        // Confirmed in the store: the folder goes aside, under a name the
        // import does not read again.
        std::string aside = folder + ".imported";
        // Tries "<folder>.imported" first, then "-2", "-3" and so on while those names exist, up
        // to n = 999.
        for (int n = 2; exists(aside) && n < 1000; ++n)
            aside = folder + ".imported-" + std::to_string(n);
        std::rename(folder.c_str(), aside.c_str());
    }
    return report;
}

}  // namespace qv
