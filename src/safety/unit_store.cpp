#include "safety/unit_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "link/firmware_version.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/hex.h"

namespace qv {

namespace {

constexpr char OFFER_FILE[] = "restore-offer";
constexpr char PENDING_FILE[] = "pending-save.cfg";
constexpr char HISTORY_FILE[] = "history.tsv";
// A configuration file is small; anything far bigger was not written here.
constexpr size_t STORED_FILE_MAX = 64 * 1024;
// The history is read whole for the window; beyond this it is cut.
constexpr size_t HISTORY_MAX = 4 * 1024 * 1024;
constexpr size_t HISTORY_FIELDS_BEFORE_VARIANTS = 9;
constexpr size_t HISTORY_FIELDS = 11;

bool make_folder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

// Every folder of the path in turn, as `mkdir -p` does.
bool make_folders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            if (!make_folder(path.substr(0, at)))
                return false;
        }
    }
    return true;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string field_text(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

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
    const char* end = strptime(copy.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (!end || *end != '\0')
        return std::nullopt;
    return static_cast<int64_t>(timegm(&tm));
}

std::string csv_field(const std::string& text)
{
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
    return variant == 'A' || variant == 'B' ? std::string(1, variant) : std::string();
}

std::optional<char> read_variant(std::string_view f)
{
    if (f.empty())
        return char{0};
    if (f == "A" || f == "B")
        return f[0];
    return std::nullopt;
}

}  // namespace

std::string history_tsv_line(const HistoryLine& line)
{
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

std::string UnitStore::unit_folder(uint32_t serial) const
{
    return root_ + "/" + std::to_string(serial);
}

std::string UnitStore::path(uint32_t serial, const char* name) const
{
    return unit_folder(serial) + "/" + name;
}

bool UnitStore::make_unit_folder(uint32_t serial)
{
    return !root_.empty() && make_folders(unit_folder(serial));
}

std::optional<std::string> UnitStore::write_backup(uint32_t serial, std::string_view cfg_text)
{
    if (!make_unit_folder(serial))
        return std::nullopt;
    const time_t t = static_cast<time_t>(clock_.wall_time());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string name = unit_folder(serial) + "/backup-" + stamp;
    std::string candidate = name + ".cfg";
    for (int n = 2; exists(candidate); ++n) {
        if (n > 1000)
            return std::nullopt;
        candidate = name + "-" + std::to_string(n) + ".cfg";
    }
    if (replace_file(candidate, cfg_text) != FileResult::Ok)
        return std::nullopt;
    return candidate;
}

bool UnitStore::set_restore_offer(uint32_t serial, const std::string& backup_path)
{
    const size_t slash = backup_path.rfind('/');
    const std::string name =
        slash == std::string::npos ? backup_path : backup_path.substr(slash + 1);
    return make_unit_folder(serial) &&
           replace_file(path(serial, OFFER_FILE), name + "\n") == FileResult::Ok;
}

bool UnitStore::has_restore_offer(uint32_t serial) const
{
    return !root_.empty() && exists(path(serial, OFFER_FILE));
}

void UnitStore::drop_restore_offer(uint32_t serial)
{
    if (!root_.empty())
        unlink(path(serial, OFFER_FILE).c_str());
}

std::optional<std::string> UnitStore::take_restore_offer(uint32_t serial)
{
    if (root_.empty())
        return std::nullopt;
    std::string text;
    if (read_regular_file(path(serial, OFFER_FILE), 1024, text) != FileResult::Ok)
        return std::nullopt;
    drop_restore_offer(serial);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // Only a backup of this folder is offered: a name, never a path.
    if (text.empty() || text.find('/') != std::string::npos || text == "." || text == "..")
        return std::nullopt;
    const std::string backup = unit_folder(serial) + "/" + text;
    std::string bytes;
    if (read_regular_file(backup, STORED_FILE_MAX, bytes) != FileResult::Ok)
        return std::nullopt;
    return backup;
}

bool UnitStore::begin_save(uint32_t serial, std::string_view cfg_text)
{
    return make_unit_folder(serial) &&
           replace_file(path(serial, PENDING_FILE), cfg_text) == FileResult::Ok;
}

void UnitStore::end_save(uint32_t serial)
{
    if (!root_.empty())
        unlink(path(serial, PENDING_FILE).c_str());
}

std::optional<std::string> UnitStore::pending_save(uint32_t serial) const
{
    if (root_.empty())
        return std::nullopt;
    std::string text;
    if (read_regular_file(path(serial, PENDING_FILE), STORED_FILE_MAX, text) != FileResult::Ok)
        return std::nullopt;
    return text;
}

bool UnitStore::append_history(const HistoryLine& line)
{
    if (!make_unit_folder(line.serial))
        return false;
    const std::string text = history_tsv_line(line) + "\n";
    // One write of a short line in append mode: lines never interleave, and
    // nothing already in the file is touched.
    UniqueFd fd(open(path(line.serial, HISTORY_FILE).c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!write_all(fd.get(), text.data(), text.size()))
        return false;
    return fd.close();
}

std::vector<HistoryLine> UnitStore::read_history(uint32_t serial) const
{
    std::vector<HistoryLine> lines;
    std::string text;
    if (root_.empty() ||
        read_regular_file(path(serial, HISTORY_FILE), HISTORY_MAX, text) != FileResult::Ok)
        return lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (auto line = parse_history_line(std::string_view(text).substr(start, end - start)))
            lines.push_back(std::move(*line));
        start = end + 1;
    }
    return lines;
}

std::vector<uint32_t> UnitStore::serials() const
{
    std::vector<uint32_t> out;
    if (root_.empty())
        return out;
    Directory dir(root_);
    if (!dir)
        return out;
    while (const dirent* entry = dir.next()) {
        const auto serial = read_unsigned(entry->d_name);
        if (serial && std::to_string(*serial) == entry->d_name)
            out.push_back(static_cast<uint32_t>(*serial));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace qv
