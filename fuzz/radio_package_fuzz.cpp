// Feeds arbitrary bytes to the package reader (end record search, directory
// walk, local headers, CRC) and the manifest parser. An accepted package
// must keep to the size rules, and every file the manifest names must be
// found again with the same bytes.
//
// A byte mutated inside an archive entry almost always breaks its CRC-32,
// and the reader then stops before the manifest and the size rules. So the
// mutator, after libFuzzer's own mutation, mends three archives of four:
// for each directory entry it makes the local header agree with the
// directory (stored, no flags, sizes, name length) and writes the CRC-32 of the entry's bytes
// into both. The fourth keeps its damage, for the reader's refusals.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/crc.h"
#include "radio_firmware/radio_package.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

constexpr uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr uint32_t DIR_ENTRY_SIGNATURE = 0x02014B50;
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr size_t END_RECORD_SIZE = 22;
constexpr size_t DIR_ENTRY_SIZE = 46;
constexpr size_t LOCAL_HEADER_SIZE = 30;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

uint32_t get(const uint8_t* p, size_t n)
{
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

void put(uint8_t* p, size_t n, uint32_t v)
{
    for (size_t i = 0; i < n; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// The local headers and CRC-32 fields made to agree with the directory.
void mend_archive(uint8_t* data, size_t size)
{
    if (size < END_RECORD_SIZE)
        return;
    size_t end = size - END_RECORD_SIZE + 1;
    while (end-- > 0 && get(data + end, 4) != END_RECORD_SIGNATURE) {
    }
    if (end == SIZE_MAX)
        return;
    const size_t dir_size = get(data + end + 12, 4);
    const size_t dir_at = get(data + end + 16, 4);
    if (dir_at > end || dir_size > end - dir_at)
        return;
    const size_t dir_end = dir_at + dir_size;
    for (size_t at = dir_at; at < dir_end && dir_end - at >= DIR_ENTRY_SIZE;) {
        uint8_t* e = data + at;
        if (get(e, 4) != DIR_ENTRY_SIGNATURE)
            return;
        const uint32_t stored = get(e + 20, 4);
        const uint32_t name_len = get(e + 28, 2);
        const size_t local = get(e + 42, 4);
        const size_t next = at + DIR_ENTRY_SIZE + name_len + get(e + 30, 2) + get(e + 32, 2);
        put(e + 8, 4, 0);  // stored, no flags
        put(e + 24, 4, stored);
        if (local <= size && size - local >= LOCAL_HEADER_SIZE) {
            uint8_t* l = data + local;
            put(l, 4, LOCAL_HEADER_SIGNATURE);
            put(l + 18, 4, stored);
            put(l + 22, 4, stored);
            put(l + 26, 2, name_len);
            const size_t data_at = local + LOCAL_HEADER_SIZE + name_len + get(l + 28, 2);
            if (data_at <= size && size - data_at >= stored) {
                const uint32_t crc = qv::crc32_step(0, data + data_at, stored);
                put(e + 16, 4, crc);
                put(l + 14, 4, crc);
            }
        }
        if (next <= at)
            return;
        at = next;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 4 != 0)
        mend_archive(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    (void)parse_manifest(file);
    const ZipReader zip(file);
    if (zip.valid()) {
        (void)zip.find("manifest.json");
        (void)zip.find("");
    }
    if (std::optional<RadioPackage> package = read_radio_package(file)) {
        check(package->dat.size() > PACKAGE_DAT_ABOVE && package->bin.size() > PACKAGE_BIN_ABOVE &&
              size >= PACKAGE_MIN_SIZE);
        const auto manifest = zip.find("manifest.json");
        check(manifest.has_value());
        const auto items = parse_manifest(*manifest);
        check(items.has_value());
        // The last item of each kind is the one the package holds.
        std::optional<std::string_view> dat, bin;
        for (const ManifestItem& item : *items) {
            const auto found = zip.find(item.name);
            check(found.has_value());
            (item.is_bin ? bin : dat) = found;
        }
        check(dat && *dat == package->dat && bin && *bin == package->bin);
    }
    return 0;
}
