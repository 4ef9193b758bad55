/*
 * Decides line by line what the console view shows: line_tag takes the tag after the stamp,
 * accepts compares it with the enabled slots, and filter_log applies accepts to every line of a
 * whole log.
 */
#include "console/console_filter.h"

#include "platform/console_log.h"

namespace qv {

std::optional<std::string_view> line_tag(std::string_view line)
{
    if (line.size() <= LINE_STAMP_LENGTH || line[LINE_STAMP_LENGTH] != '*')
        return std::nullopt;
    std::string_view rest = line.substr(LINE_STAMP_LENGTH + 1);
    if (!rest.empty() && rest[0] == ' ')
        rest.remove_prefix(1);
    // A line "<stamp>* abc def\r\n" gives the tag "abc"; "<stamp>*\r\n" gives an empty tag, which
    // only an empty slot text matches.
    const std::size_t end = rest.find_first_of(" \r\n");
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    return rest.substr(0, FILTER_TEXT_MAX);
}

bool ConsoleFilter::accepts(std::string_view line) const
{
    if (!active)
        return true;
    const std::optional<std::string_view> tag = line_tag(line);
    if (!tag)
        return untagged;
    for (int slot = 0; slot < FILTER_SLOTS; ++slot)
        if (slot_enabled(slot) && (texts[slot].empty() || texts[slot] == *tag))
            return true;
    return false;
}

std::string ConsoleFilter::filter_log(std::string_view log) const
{
    if (!active)
        return std::string(log);
    std::string shown;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        // end + 1 keeps the newline inside the line; a last line without one runs to the end of
        // the log.
        end = end == std::string_view::npos ? log.size() : end + 1;
        const std::string_view line = log.substr(at, end - at);
        if (accepts(line))
            shown.append(line);
        at = end;
    }
    return shown;
}

}  // namespace qv
