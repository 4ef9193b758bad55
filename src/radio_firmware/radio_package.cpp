/*
 * Reads a radio update package from a zip archive held in memory, without decompressing anything.
 * ZipReader finds the end-of-central-directory record once, at construction. find then walks the
 * central directory for one exact name and checks that entry's local header and CRC-32 before it
 * hands back a view into the caller's buffer. parse_manifest turns the manifest text into a list
 * of bin and dat names. read_radio_package reads the manifest first, then each file it lists, then
 * applies the size floors, and copies the data out of the archive.
 */
#include "radio_firmware/radio_package.h"

#include "platform/crc.h"

namespace qv {

namespace {

constexpr uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr uint32_t DIR_ENTRY_SIGNATURE = 0x02014B50;
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr size_t END_RECORD_SIZE = 22;
constexpr size_t DIR_ENTRY_SIZE = 46;
constexpr size_t LOCAL_HEADER_SIZE = 30;
constexpr size_t END_RECORD_SEARCH = 1000;

// Little-endian reads, as zip stores every field; the caller must keep at+1 (at+3 for u32) inside
// the view.
uint16_t u16(std::string_view s, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}

uint32_t u32(std::string_view s, size_t at)
{
    return uint32_t{u16(s, at)} | (uint32_t{u16(s, at + 2)} << 16);
}

constexpr std::string_view MANIFEST_HEAD = "{\"manifest\":{\"application\":{";
constexpr std::string_view BIN_KEY = "\"bin_file\":\"";
constexpr std::string_view DAT_KEY = "\"dat_file\":\"";

}  // namespace

ZipReader::ZipReader(std::string_view archive) : zip_(archive)
{
    if (zip_.size() < END_RECORD_SIZE)
        return;
    const size_t last = zip_.size() - END_RECORD_SIZE;
    // Scans backwards from the last position where a whole 22-byte record fits, over at most 1000
    // positions and never before offset 0. For a 30-byte archive, last is 8 and positions 8 down
    // to 0 are tried. The first signature met ends the search, whether or not its fields agree.
    for (size_t step = 0; step < END_RECORD_SEARCH && step <= last; ++step) {
        const size_t at = last - step;
        if (u32(zip_, at) != END_RECORD_SIGNATURE)
            continue;
        const size_t comment = u16(zip_, at + 20);
        const uint64_t dir_size = u32(zip_, at + 12);
        const uint64_t dir_at = u32(zip_, at + 16);
        // Standard end-record fields: the disk numbers at +4 and +6 must be 0 and the entry counts
        // at +8 and +10 must match. The comment length at +20 must reach exactly to the end of the
        // file, and the directory must lie wholly before the record.
        valid_ = comment == zip_.size() - at - END_RECORD_SIZE && u16(zip_, at + 4) == 0 &&
                 u16(zip_, at + 6) == 0 && u16(zip_, at + 8) == u16(zip_, at + 10) &&
                 dir_at <= at && dir_at + dir_size <= at;
        if (valid_) {
            dir_at_ = static_cast<size_t>(dir_at);
            dir_end_ = static_cast<size_t>(dir_at + dir_size);
        }
        return;
    }
}

std::optional<std::string_view> ZipReader::find(std::string_view name) const
{
    if (!valid_)
        return std::nullopt;
    size_t at = dir_at_;
    // Each pass reads one 46-byte directory entry, and next skips its name, extra field and
    // comment, whose lengths sit at +28, +30 and +32. Any bad entry ends the walk with nothing,
    // even when the wanted name comes later.
    while (at < dir_end_) {
        if (dir_end_ - at < DIR_ENTRY_SIZE)
            return std::nullopt;
        // Stored, without flags, the same size both ways.
        if (u32(zip_, at) != DIR_ENTRY_SIGNATURE || u32(zip_, at + 8) != 0 ||
            u32(zip_, at + 20) != u32(zip_, at + 24))
            return std::nullopt;
        const size_t name_len = u16(zip_, at + 28);
        const size_t next =
            at + DIR_ENTRY_SIZE + name_len + u16(zip_, at + 30) + u16(zip_, at + 32);
        if (at + DIR_ENTRY_SIZE + name_len > dir_end_)
            return std::nullopt;
        if (zip_.substr(at + DIR_ENTRY_SIZE, name_len) != name) {
            at = next;
            continue;
        }
        const uint32_t crc = u32(zip_, at + 16);
        const uint32_t size = u32(zip_, at + 20);
        // The local header's offset, at +42 of the directory entry; that header must repeat the
        // size, the name length and the CRC.
        const size_t local = u32(zip_, at + 42);
        if (local > zip_.size() || zip_.size() - local < LOCAL_HEADER_SIZE)
            return std::nullopt;
        if (u32(zip_, local) != LOCAL_HEADER_SIGNATURE || u32(zip_, local + 18) != size ||
            u16(zip_, local + 26) != name_len || u32(zip_, local + 14) != crc)
            return std::nullopt;
        // Data starts after the 30-byte local header, the name and the local extra field, whose
        // length may differ from the directory's. The sum is taken in 64 bits so a large offset
        // cannot wrap.
        const uint64_t data_at =
            uint64_t{local} + LOCAL_HEADER_SIZE + name_len + u16(zip_, local + 28);
        if (data_at > zip_.size() || zip_.size() - data_at < size)
            return std::nullopt;
        const std::string_view data = zip_.substr(static_cast<size_t>(data_at), size);
        if (crc32_step(0, data) != crc)
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

std::optional<std::vector<ManifestItem>> parse_manifest(std::string_view manifest)
{
    // Whitespace is dropped everywhere, inside quoted names too, so a name containing a space no
    // longer matches its archive entry.
    std::string text;
    for (char c : manifest)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            text += c;
    if (text.compare(0, MANIFEST_HEAD.size(), MANIFEST_HEAD) != 0)
        return std::nullopt;
    std::vector<ManifestItem> items;
    size_t at = MANIFEST_HEAD.size();
    for (;;) {
        const std::string_view key = std::string_view(text).substr(at, BIN_KEY.size());
        ManifestItem item;
        if (key == BIN_KEY)
            item.is_bin = true;
        else if (key != DAT_KEY)
            return std::nullopt;
        // Both keys have the same length, so one advance serves either kind; the name runs up to
        // the next quote.
        at += BIN_KEY.size();
        const size_t close = text.find('"', at);
        if (close == std::string::npos)
            return std::nullopt;
        item.name = text.substr(at, close - at);
        items.push_back(std::move(item));
        at = close + 1;
        // Anything but a comma after the closing quote ends the list with what was read, so the
        // closing braces are never checked.
        if (at >= text.size() || text[at] != ',')
            return items;
        ++at;
    }
}

std::optional<RadioPackage> read_radio_package(std::string_view file)
{
    if (file.size() < PACKAGE_MIN_SIZE)
        return std::nullopt;
    const ZipReader zip(file);
    const std::optional<std::string_view> manifest = zip.find("manifest.json");
    if (!manifest)
        return std::nullopt;
    const std::optional<std::vector<ManifestItem>> items = parse_manifest(*manifest);
    if (!items)
        return std::nullopt;
    RadioPackage package;
    for (const ManifestItem& item : *items) {
        const std::optional<std::string_view> data = zip.find(item.name);
        if (!data)
            return std::nullopt;
        (item.is_bin ? package.bin : package.dat) = std::string(*data);
    }
    if (package.dat.size() <= PACKAGE_DAT_ABOVE || package.bin.size() <= PACKAGE_BIN_ABOVE)
        return std::nullopt;
    return package;
}

}  // namespace qv
