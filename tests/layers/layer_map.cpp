/*
 * Turns the map document into per-folder rules and checks the document against itself and the
 * given src/ paths. read_floors maps folders to floors from the first fenced block, and read_rows
 * takes the raw cells of the folder table. read_layer_map joins both with the folders that hold
 * files, parses each row's permissions and publications, then checks consumers and upward
 * includes. Faults are appended to map.errors as sentences rather than thrown, so one read reports
 * as many as it finds; find_circles runs last, and only on an error-free map.
 */
#include "layers/layer_map.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

namespace qv::layers {
namespace {

const std::string TABLE_HEADING = "## What each folder owns";

// getline drops each '\n' but keeps a '\r', which trimmed removes later. Empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Strips spaces, tabs and '\r' from both ends: " a b\r" gives "a b", and a line of only these
// gives "".
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The `...` spans of a table cell.
std::vector<std::string> backticked(const std::string& cell)
{
    // Pairs backticks left to right and keeps only the text inside each pair, so "`ui/`, `link/`;
    // no toolkit" gives "ui/" and "link/". An unpaired last backtick is ignored.
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = cell.find('`', at)) != std::string::npos) {
        const auto end = cell.find('`', at + 1);
        if (end == std::string::npos)
            break;
        out.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

// "config/" -> "config"; anything else -> "".
std::string folder_token(const std::string& token)
{
    // regex_match needs the whole token to be one name plus a slash. "config/" gives "config",
    // while "config/config_io.h", "Config/" and "config" give "". This is how the Publishes loop
    // tells folders from headers.
    static const std::regex folder(R"re(([a-z][a-z0-9_]*)/)re");
    std::smatch m;
    return std::regex_match(token, m, folder) ? m[1].str() : std::string();
}

// Only the first segment counts: "ui/widgets_gtk.h" gives "ui", "a/b/c.h" gives "a", and a
// top-level "main.cpp" gives "".
std::string folder_of(const std::string& path)
{
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folders of every "floor N" box of the first fenced block.
std::map<std::string, int> read_floors(const std::vector<std::string>& lines,
                                       std::vector<std::string>& errors)
{
    // A box opens only on a line that is just "floor N" and a top border, such as " floor 4
    // +----+". A bare border closes it.
    static const std::regex floor_line(R"re(^\s*floor\s+(\d+)\s+\+-+\+\s*$)re");
    static const std::regex border(R"re(^\s*\+-+\+\s*$)re");
    // A folder word is a lower-case name with a slash, preceded by line start, a space or '|' and
    // followed by a space, '|' or line end. So "| app/   composition" yields app, while
    // "config/x.h" yields nothing.
    static const std::regex folder_word(R"re((^|[\s|])([a-z][a-z0-9_]*)/(?=[\s|]|$))re");
    std::map<std::string, int> floors;
    std::set<int> numbers;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind("```", 0) != 0)
        ++i;
    if (i == lines.size()) {
        errors.push_back("the document has no floors diagram (a fenced block of 'floor N' boxes)");
        return floors;
    }
    int floor = -1;
    bool in_box = false;
    // Reads up to the closing fence, or to the end of the text if the block is never closed.
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, floor_line)) {
            floor = std::stoi(m[1]);
            if (!numbers.insert(floor).second)
                errors.push_back("the diagram draws floor " + std::to_string(floor) + " twice");
            in_box = true;
            continue;
        }
        // Lines between boxes, such as the arrows and " sim/  the simulator", are skipped.
        if (!in_box)
            continue;
        if (std::regex_match(lines[i], border)) {
            in_box = false;
            continue;
        }
        const std::string& line = lines[i];
        for (auto it = std::sregex_iterator(line.begin(), line.end(), folder_word);
             it != std::sregex_iterator(); ++it) {
            const std::string folder = (*it)[2];
            // emplace keeps the first floor, so the folder stays where it was first placed. A
            // repeat, in another box or in the same one, is reported each time it appears.
            if (!floors.emplace(folder, floor).second)
                errors.push_back("the diagram places " + folder + "/ on more than one floor");
        }
    }
    if (floors.empty())
        errors.push_back("the floors diagram names no folder");
    return floors;
}

// Drops one bar at each end of the trimmed row and splits on every remaining '|', so "| `a/` | x |
// |" gives "`a/`", "x" and "". When find returns npos, npos minus start still spans the rest of
// the string.
std::vector<std::string> cells_of(const std::string& row)
{
    std::string inner = trimmed(row);
    if (!inner.empty() && inner.front() == '|')
        inner.erase(0, 1);
    if (!inner.empty() && inner.back() == '|')
        inner.pop_back();
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const auto bar = inner.find('|', start);
        cells.push_back(trimmed(inner.substr(start, bar - start)));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return cells;
}

struct Row {
    std::string folder;
    std::string may_include;
    std::string publishes;
};

// The rows of the table under TABLE_HEADING; reports a table without the
// needed columns or with a row of another width.
std::vector<Row> read_rows(const std::vector<std::string>& lines, std::vector<std::string>& errors)
{
    std::vector<Row> rows;
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return trimmed(l) == TABLE_HEADING; });
    if (it == lines.end()) {
        errors.push_back("the document has no section '" + TABLE_HEADING + "'");
        return rows;
    }
    ++it;
    // Skips prose after the heading but stops at the next "## " heading, so a table in a later
    // section is not taken for this one.
    while (it != lines.end() && trimmed(*it).rfind('|', 0) != 0 &&
           trimmed(*it).rfind("## ", 0) != 0)
        ++it;
    if (it == lines.end() || trimmed(*it).rfind('|', 0) != 0) {
        errors.push_back("the section '" + TABLE_HEADING + "' has no table");
        return rows;
    }
    const std::vector<std::string> header = cells_of(*it);
    bool columns_found = true;
    // A missing column is reported and returns index 0, but columns_found then stops the read
    // before any row uses it. All three columns are looked up, so each missing one is named.
    auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        if (at == header.end()) {
            errors.push_back("the folder table has no column '" + name + "'");
            columns_found = false;
            return std::size_t(0);
        }
        return std::size_t(at - header.begin());
    };
    const std::size_t folder_col = column("Folder");
    const std::size_t include_col = column("May include");
    const std::size_t publish_col = column("Publishes");
    if (!columns_found)
        return rows;
    ++it;
    // Accepts dash cells with optional colons and outer bars, such as "|---|---|". Its cell count
    // is not compared with the header.
    static const std::regex separator(R"re(^\|?(\s*:?-+:?\s*\|)*\s*:?-+:?\s*\|?$)re");
    if (it == lines.end() || !std::regex_match(trimmed(*it), separator)) {
        errors.push_back("the folder table has no separator line under its header");
        return rows;
    }
    // The table ends at the first line not starting with '|', such as the blank line before "##
    // Conventions".
    for (++it; it != lines.end() && trimmed(*it).rfind('|', 0) == 0; ++it) {
        const std::vector<std::string> cells = cells_of(*it);
        if (cells.size() != header.size()) {
            errors.push_back("the folder table has a row of " + std::to_string(cells.size()) +
                             " cells under a header of " + std::to_string(header.size()) + ": " +
                             trimmed(*it));
            continue;
        }
        const std::vector<std::string> names = backticked(cells[folder_col]);
        // The Folder cell must hold exactly one backticked span, and that span must be a `name/`.
        // So "modules" and "`a/` `b/`" are both rejected.
        if (names.size() != 1 || folder_token(names[0]).empty()) {
            errors.push_back("the folder table has a row whose Folder cell is not one `name/`: " +
                             cells[folder_col]);
            continue;
        }
        rows.push_back({folder_token(names[0]), cells[include_col], cells[publish_col]});
    }
    if (rows.empty())
        errors.push_back("the folder table has no rows");
    return rows;
}

// Same-floor permissions that run in a circle.
void find_circles(const LayerMap& map, std::vector<std::string>& errors)
{
    std::set<std::string> done, on_path;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        // The circle is the path from the first visit of folder onward, closed by folder itself.
        if (on_path.count(folder)) {
            std::string circle;
            for (auto it = std::find(path.begin(), path.end(), folder); it != path.end(); ++it)
                circle += *it + "/ -> ";
            errors.push_back("the map lets folders of one floor include each other in a circle: " +
                             circle + folder + "/");
            return;
        }
        if (done.count(folder))
            return;
        on_path.insert(folder);
        path.push_back(folder);
        const FolderRule& rule = map.folders.at(folder);
        for (const std::string& next : rule.may_include) {
            const auto target = map.folders.find(next);
            if (target != map.folders.end() && target->second.floor == rule.floor)
                visit(next);
        }
        // Undoing path and on_path on the way out keeps them describing only the current chain. A
        // folder reached again by another route is therefore not taken for a circle.
        path.pop_back();
        on_path.erase(folder);
        done.insert(folder);
    };
    for (const auto& [folder, rule] : map.folders)
        visit(folder);
}

}  // namespace

LayerMap read_layer_map(const std::string& document, const std::set<std::string>& src_files)
{
    LayerMap map;
    std::vector<std::string>& errors = map.errors;
    const std::vector<std::string> lines = lines_of(document);
    // Both parts are read even when one fails, so the diagram's errors come first and both are
    // reported.
    const std::map<std::string, int> floors = read_floors(lines, errors);
    const std::vector<Row> rows = read_rows(lines, errors);

    std::set<std::string> existing;
    for (const std::string& file : src_files)
        if (!folder_of(file).empty())
            existing.insert(folder_of(file));

    for (const Row& row : rows) {
        if (map.folders.count(row.folder))
            errors.push_back("the folder table has two rows for " + row.folder + "/");
        if (!existing.count(row.folder))
            errors.push_back("the folder table names " + row.folder +
                             "/, which does not exist under src/");
        // operator[] creates the rule even for a folder with no files or no floor, so later checks
        // can still name it. An unplaced folder keeps floor -1.
        FolderRule& rule = map.folders[row.folder];
        const auto floor = floors.find(row.folder);
        if (floor == floors.end())
            errors.push_back("the floors diagram does not place " + row.folder + "/");
        else
            rule.floor = floor->second;
    }
    // These completeness checks are skipped when no row was read, since the table's own error
    // already stands and every folder would otherwise be listed.
    for (const std::string& folder : existing)
        if (!rows.empty() && !map.folders.count(folder))
            errors.push_back("src/" + folder + "/ has no row in the folder table");
    for (const auto& [folder, floor] : floors)
        if (!rows.empty() && !map.folders.count(folder))
            errors.push_back("the floors diagram places " + folder +
                             "/, which has no row in the folder table");

    // This second pass starts only after every row is in map.folders, so a permission may name a
    // folder whose row comes later.
    for (const Row& row : rows) {
        FolderRule& rule = map.folders[row.folder];
        const std::vector<std::string> includes = backticked(row.may_include);
        // "nothing" may appear anywhere in the cell, so "nothing; no toolkit" counts as an empty
        // list.
        if (includes.empty() && row.may_include.find("nothing") == std::string::npos)
            errors.push_back(row.folder +
                             "/: 'May include' names no `folder/` and does not say "
                             "'nothing'");
        for (const std::string& token : includes) {
            const std::string target = folder_token(token);
            if (target.empty())
                errors.push_back(row.folder + "/: 'May include' has `" + token +
                                 "`, which is not a `folder/`");
            else if (target == row.folder)
                errors.push_back(row.folder + "/: 'May include' lists the folder itself");
            else if (target != SIMULATOR && !map.folders.count(target))
                errors.push_back(row.folder + "/: 'May include' names " + target +
                                 "/, which has no row in the folder table");
            else
                rule.may_include.insert(target);
        }
        // Also a substring test: "`app/`, `sim/`; no toolkit" sets no_toolkit for cli/.
        rule.no_toolkit = row.may_include.find("no toolkit") != std::string::npos;

        // Tokens are read in order: a header token opens an entry, and folder tokens after it name
        // its consumers. So "`config/config_io.h`; `config/pages_gtk.h` for `safety/`" gives
        // config_io.h an empty set and pages_gtk.h {safety}. Words outside backticks, such as
        // "for", are ignored.
        const std::vector<std::string> published = backticked(row.publishes);
        if (published.empty() && row.publishes.find("nothing") == std::string::npos)
            errors.push_back(row.folder +
                             "/: 'Publishes' lists no header and does not say "
                             "'nothing'");
        std::string last_header;
        for (const std::string& token : published) {
            const std::string consumer = folder_token(token);
            if (!consumer.empty()) {
                if (last_header.empty())
                    errors.push_back(row.folder + "/: 'Publishes' names `" + token +
                                     "` before any header");
                else if (!map.folders.count(consumer))
                    errors.push_back(row.folder + "/: 'Publishes' gives " + last_header + " to " +
                                     consumer + "/, which has no row in the folder table");
                else
                    rule.publishes[last_header].insert(consumer);
                continue;
            }
            // Every non-folder token resets last_header, so a folder after a rejected header is
            // reported as coming before any header.
            last_header.clear();
            if (folder_of(token) != row.folder || token.size() < 3 ||
                token.compare(token.size() - 2, 2, ".h") != 0)
                errors.push_back(row.folder + "/: 'Publishes' has `" + token +
                                 "`, which is no header of " + row.folder + "/");
            else if (!src_files.count(token))
                errors.push_back(row.folder + "/: 'Publishes' names " + token +
                                 ", which does not exist under src/");
            else if (rule.publishes.count(token))
                errors.push_back(row.folder + "/: 'Publishes' names " + token + " twice");
            else {
                // operator[] inserts an empty consumer set, which means the header is published to
                // every floor-mate.
                rule.publishes[token];
                last_header = token;
            }
        }
    }

    // A header is published to floor-mates that may include its folder.
    for (const auto& [folder, rule] : map.folders)
        for (const auto& [header, consumers] : rule.publishes)
            for (const std::string& consumer : consumers) {
                const FolderRule& other = map.folders.at(consumer);
                if (other.floor != rule.floor)
                    errors.push_back(folder + "/: 'Publishes' gives " + header + " to " + consumer +
                                     "/, which is not on its floor");
                else if (!other.may_include.count(folder))
                    errors.push_back(folder + "/: 'Publishes' gives " + header + " to " + consumer +
                                     "/, which may not include " + folder + "/");
            }

    // Only upward includes are reported, and same-floor loops are left to find_circles. An
    // includer at -1 is skipped, and a target at -1 is never higher. Example: ui/ on floor 2
    // listing config/ on floor 3 gives 3 > 2, which "climbs".
    for (const auto& [folder, rule] : map.folders)
        for (const std::string& target : rule.may_include) {
            const auto to = map.folders.find(target);
            if (to != map.folders.end() && rule.floor >= 0 && to->second.floor > rule.floor)
                errors.push_back("the map lets " + folder + "/ (floor " +
                                 std::to_string(rule.floor) + ") include " + target + "/ (floor " +
                                 std::to_string(to->second.floor) + "): that climbs");
        }
    if (errors.empty())
        find_circles(map, errors);
    return map;
}

}  // namespace qv::layers
