// The update package of the later radio module generations: a zip archive
// read by our own reader over stored entries only (no decompression),
// holding "manifest.json", the init packet (dat file) and the firmware
// image (bin file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A zip archive as found in memory. The end-of-central-directory record is
// looked for backwards from 22 bytes before the end, over at most 1000
// positions, and must agree with the file (comment length, one disk,
// directory before the record).
class ZipReader {
public:
    explicit ZipReader(std::string_view archive);
    // The end record was found and agrees with the file.
    bool valid() const { return valid_; }
    // The data of the stored entry named exactly `name`; nothing when it is
    // missing, when the directory walk meets an entry that is compressed,
    // flagged or damaged before it, when its local header disagrees or its
    // CRC-32 does not match.
    std::optional<std::string_view> find(std::string_view name) const;

private:
    std::string_view zip_;
    bool valid_ = false;
    size_t dir_at_ = 0;
    size_t dir_end_ = 0;
};

// One item of the manifest's application list.
struct ManifestItem {
    bool is_bin = false;  // "bin_file", else "dat_file"
    std::string name;
};
// The manifest with every space, tab, line feed and carriage return
// removed must begin {"manifest":{"application":{ and go on with
// "bin_file":"name" / "dat_file":"name" items separated by commas; the
// first item without a comma after it ends the list. Nothing when it
// does not.
std::optional<std::vector<ManifestItem>> parse_manifest(std::string_view manifest);

constexpr size_t PACKAGE_MIN_SIZE = 1200;
// The dat file must be longer than this, the bin file longer than the next.
constexpr size_t PACKAGE_DAT_ABOVE = 139;
constexpr size_t PACKAGE_BIN_ABOVE = 999;

struct RadioPackage {
    std::string dat;  // the init packet
    std::string bin;  // the firmware image
};
// The package in `file`, or nothing when any rule fails.
std::optional<RadioPackage> read_radio_package(std::string_view file);

}  // namespace qv
