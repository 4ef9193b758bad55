// Builds small zip archives in memory for the package reader's tests, with
// knobs to break each rule the reader checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crc.h"

namespace qv::test {

// One archive entry; with local_size_differs the local header's compressed size is one more than
// the size the central directory gives.
struct ZipEntryPlan {
    std::string name;
    std::string data;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint16_t flags = 0;
    bool bad_crc = false;  // the stored CRC is off by one
    bool local_size_differs = false;
};

// disk is written into the end record's disk number field as it stands.
struct ZipPlan {
    std::vector<ZipEntryPlan> entries;
    std::string comment;
    int comment_length_delta = 0;  // written comment length minus the real one
    uint16_t disk = 0;
};

// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
inline void put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// The low half goes first, so 32-bit values are little-endian as well.
inline void put32(std::string& s, uint32_t v)
{
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}

// Writes each entry's local header, name and data in plan order, while collecting its central
// directory record in a separate string with that header's offset. It then appends the directory
// and an end record carrying the entry count, the directory size and its offset. Data is written
// as given, with no compression, whatever the method says.
inline std::string build_zip(const ZipPlan& plan)
{
    std::string out;
    std::string dir;
    for (const ZipEntryPlan& e : plan.entries) {
        const uint32_t crc = crc32_step(0, e.data) + (e.bad_crc ? 1 : 0);
        const auto size = static_cast<uint32_t>(e.data.size());
        // The offset is taken before the header is written; the central record stores it so a
        // reader can find the entry.
        const auto local = static_cast<uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put32(out, 0);  // time, date
        put32(out, crc);
        put32(out, size + (e.local_size_differs ? 1 : 0));
        put32(out, size);
        put16(out, static_cast<uint16_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(dir, 0x02014B50);
        put16(dir, 20);
        put16(dir, 20);
        put16(dir, e.flags);
        put16(dir, e.method);
        put32(dir, 0);
        put32(dir, crc);
        put32(dir, size);
        put32(dir, size);
        put16(dir, static_cast<uint16_t>(e.name.size()));
        put16(dir, 0);  // extra
        put16(dir, 0);  // comment
        put16(dir, 0);  // disk
        put16(dir, 0);  // internal attributes
        put32(dir, 0);  // external attributes
        put32(dir, local);
        dir += e.name;
    }
    // The central directory begins right after the last entry's data.
    const auto dir_at = static_cast<uint32_t>(out.size());
    out += dir;
    put32(out, 0x06054B50);
    put16(out, plan.disk);
    put16(out, 0);
    put16(out, static_cast<uint16_t>(plan.entries.size()));
    put16(out, static_cast<uint16_t>(plan.entries.size()));
    put32(out, static_cast<uint32_t>(dir.size()));
    put32(out, dir_at);
    // comment_length_delta makes the stored length disagree with the comment actually appended: a
    // 3-byte comment with delta -1 stores 2.
    put16(out,
          static_cast<uint16_t>(static_cast<int>(plan.comment.size()) + plan.comment_length_delta));
    out += plan.comment;
    return out;
}

// Bytes 0, 1, 2, ... mixed so that every value occurs, END and ESC among them.
inline std::string pattern_bytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    // A linear congruential sequence; each byte is bits 16 to 23 of the state, and the seed only
    // moves the start so different seeds give different bytes.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

inline std::string manifest_text(const std::string& first_key, const std::string& first,
                                 const std::string& second_key, const std::string& second)
{
    // The two pairs are placed under manifest.application in the order given, and the values are
    // inserted without escaping.
    return "{\n  \"manifest\": {\n    \"application\": {\n      \"" + first_key + "\": \"" + first +
           "\",\n      \"" + second_key + "\": \"" + second + "\"\n    }\n  }\n}\n";
}

// A package whose manifest names app.bin and app.dat.
inline std::string build_package(const std::string& dat, const std::string& bin,
                                 bool dat_first = false)
{
    ZipPlan plan;
    plan.entries.push_back({"app.bin", bin});
    plan.entries.push_back({"app.dat", dat});
    // dat_first changes only the key order inside the manifest; the entries stay app.bin, app.dat,
    // manifest.json.
    plan.entries.push_back(
        {"manifest.json", dat_first ? manifest_text("dat_file", "app.dat", "bin_file", "app.bin")
                                    : manifest_text("bin_file", "app.bin", "dat_file", "app.dat")});
    return build_zip(plan);
}

}  // namespace qv::test
