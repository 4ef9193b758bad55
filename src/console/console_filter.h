// Which log lines the console window shows while its filter is on.
//
// A line whose text (after its 23-character stamp) begins with "*" is
// tagged: its tag is the word after the "*" (one blank after it skipped),
// at most 49 characters, ending at a blank, a line break or the end. A
// tagged line is shown when an enabled slot holds an empty text or its tag;
// an untagged line when "untagged" is set.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace qv {

constexpr int FILTER_SLOTS = FILTER_TEXT_COUNT;  // 25 tag slots

// The tag of a log line (stamp included); none for an untagged line.
std::optional<std::string_view> line_tag(std::string_view line);

struct ConsoleFilter {
    bool active = false;
    bool untagged = false;
    uint32_t mask = 0;  // bit n: slot n (0-based) enabled
    std::array<std::string, FILTER_SLOTS> texts;

    bool slot_enabled(int slot) const { return (mask >> slot) & 1u; }
    // Whether the view shows this line (stamp included; `head` is enough).
    bool accepts(std::string_view line) const;
    // The accepted lines of `log`, in order, each with its "\r\n" (the last
    // may be open).
    std::string filter_log(std::string_view log) const;
};

}  // namespace qv
