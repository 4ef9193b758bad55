// The settings file on arbitrary bytes, two ways:
//
// As the file: the loader must not crash, must keep every field within its
// limit, and what it saves must read back unchanged.
//
// As values in memory (byte 0 odd): a folder the user picked can be far
// longer than the file has room for, and only then does saving drop
// folders. The rest of the input, split at NUL bytes, gives the language,
// the four folders and the filter texts; a folder's first byte is a repeat
// count, and the folder is the rest of its piece repeated 1 + 4 * count
// times, so that a few bytes of input make folders of thousands of bytes.
// The saved file must stay within its limit, keep or drop each folder
// whole, drop the longest first and only as many as it must, and read back
// to the same file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"
#include "settings/settings.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void as_file(std::string_view file)
{
    qv::Settings s("");
    s.from_bytes(file);
    check(s.language.size() <= qv::LANGUAGE_CODE_MAX);
    for (const std::string& f : s.filter_texts)
        check(f.size() <= qv::FILTER_TEXT_MAX);

    const std::string bytes = s.to_bytes();
    check(bytes.size() <= qv::SETTINGS_FILE_MAX);
    qv::Settings again("");
    again.from_bytes(bytes);
    check(again.to_bytes() == bytes);
}

std::string repeated_folder(std::string_view piece)
{
    if (piece.empty())
        return {};
    const size_t times = 1 + 4 * static_cast<size_t>(static_cast<uint8_t>(piece[0]));
    const std::string_view unit = piece.substr(1);
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

void as_values(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at <= text.size() && pieces.size() < 5 + qv::FILTER_TEXT_COUNT;) {
        const size_t nul = std::min(text.find('\0', at), text.size());
        pieces.push_back(text.substr(at, nul - at));
        at = nul + 1;
    }
    pieces.resize(5 + qv::FILTER_TEXT_COUNT);

    qv::Settings s("");
    s.update_check = text.size() % 2 == 0;
    s.language = std::string(pieces[0]);
    std::array<std::string*, 4> folders = {&s.last_folder, &s.log_folder, &s.spare_folder,
                                           &s.config_folder};
    for (size_t i = 0; i < folders.size(); ++i)
        *folders[i] = repeated_folder(pieces[1 + i]);
    for (int i = 0; i < qv::FILTER_TEXT_COUNT; ++i)
        s.filter_texts[static_cast<size_t>(i)] = std::string(pieces[5 + static_cast<size_t>(i)]);

    const std::string bytes = s.to_bytes();
    check(bytes.size() <= qv::SETTINGS_FILE_MAX);
    check(!bytes.empty() && (bytes[0] != 0) == s.update_check);

    qv::Settings back("");
    back.from_bytes(bytes);
    check(back.language == qv::cut_utf8(s.language, qv::LANGUAGE_CODE_MAX));
    for (int i = 0; i < qv::FILTER_TEXT_COUNT; ++i)
        check(back.filter_texts[static_cast<size_t>(i)] ==
              qv::cut_utf8(s.filter_texts[static_cast<size_t>(i)], qv::FILTER_TEXT_MAX));
    const std::array<const std::string*, 4> read = {&back.last_folder, &back.log_folder,
                                                    &back.spare_folder, &back.config_folder};
    size_t longest_kept = 0;
    size_t shortest_dropped = SIZE_MAX;
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string whole = qv::cut_utf8(*folders[i], std::string::npos);
        if (*read[i] == whole) {
            longest_kept = std::max(longest_kept, whole.size());
        } else {
            // Dropped, never cut.
            check(read[i]->empty());
            shortest_dropped = std::min(shortest_dropped, whole.size());
        }
    }
    if (shortest_dropped != SIZE_MAX) {
        check(longest_kept <= shortest_dropped);
        // The last folder dropped did not fit beside the others.
        check(bytes.size() + shortest_dropped > qv::SETTINGS_FILE_MAX);
    }
    check(back.to_bytes() == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    as_file(bytes);
    if (size > 0 && (data[0] & 1))
        as_values(bytes.substr(1));
    return 0;
}
