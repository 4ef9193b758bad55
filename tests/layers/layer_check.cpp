/*
 * Checks the files of src/ against a LayerMap and returns each breach as a Violation with its
 * rule, subject and a one-line message. check_files builds one Tree from all files, holding each
 * file's SourceScan and indexes of where types are defined. For each file it passes every include
 * to check_include, and every forward-declared or std::function-named type to
 * Tree::climbing_definition. Tree::may_include answers whether a folder may include one header;
 * reachable closes that set over the headers' own includes and caches it per folder;
 * climbing_definition uses both. check_map_is_used works the other way round, reporting map
 * permissions and publications that no include uses.
 */
#include "layers/layer_check.h"

#include "layers/source_scan.h"

#include <map>
#include <set>

namespace qv::layers {
namespace {

// Besides the *_gtk files, the one file that may include the toolkit, unless its folder's row
// forbids it.
const std::string COMPOSITION_MAIN = "app/main.cpp";
// Headers the build generates, outside every folder.
const std::set<std::string> GENERATED = {"qv_version.h"};
// The first word of a toolkit header ("gtk/gtk.h", "glib-object.h", "X11/Xlib.h").
const std::set<std::string> TOOLKIT_WORDS = {"gtk",   "gdk",   "gio", "glib", "gobject",
                                             "pango", "cairo", "atk", "X11"};

std::string folder_of(const std::string& path)
{
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_gtk_file(const std::string& path)
{
    return ends_with(path, "_gtk.cpp") || ends_with(path, "_gtk.h");
}

// True for a *_gtk.h target, or for a target whose first word, cut at the first '/', '.' or '-',
// is a toolkit word: "glib-object.h" gives "glib" and "X11/Xlib.h" gives "X11". Without a
// separator, the whole target is the word.
bool is_toolkit(const Include& inc)
{
    if (ends_with(inc.target, "_gtk.h"))
        return true;
    const auto end = inc.target.find_first_of("/.-");
    return TOOLKIT_WORDS.count(inc.target.substr(0, end)) > 0;
}

bool is_header(const std::string& path)
{
    return ends_with(path, ".h");
}

// Indexes shared by every check of one run; it keeps a reference to the map, which must outlive
// it.
struct Tree {
    const LayerMap& map;
    std::map<std::string, SourceScan> scans;                    // by path
    std::map<std::string, std::set<std::string>> defined_in;    // type -> headers defining it
    std::map<std::string, std::set<std::string>> reach_cache;   // folder -> headers it may see
    std::map<std::string, std::set<std::string>> folder_types;  // folder -> types its files define

    Tree(const LayerMap& m, const std::vector<SourceFile>& files) : map(m)
    {
        for (const SourceFile& f : files) {
            // Types of any file count for their folder, but only types defined in headers go into
            // defined_in, since only a header can be included to reach them. A repeated path keeps
            // its last scan.
            SourceScan& scan = scans[f.path] = scan_source(f.text);
            for (const std::string& type : scan.defined_types) {
                folder_types[folder_of(f.path)].insert(type);
                if (is_header(f.path))
                    defined_in[type].insert(f.path);
            }
        }
    }

    // May a file of `from` include `header` (a path under src/)?
    bool may_include(const std::string& from, const std::string& header) const
    {
        const std::string to = folder_of(header);
        if (to == from)
            return true;
        const auto rule = map.folders.find(from);
        const auto target = map.folders.find(to);
        if (rule == map.folders.end() || target == map.folders.end() ||
            !rule->second.may_include.count(to))
            return false;
        // A lower floor opens all its headers. An equal or higher floor opens only its published
        // headers: an empty consumer set publishes to every folder that lists it, and a non-empty
        // set only to the folders it names, so config/pages_gtk.h reaches safety/ but not
        // modules/.
        if (target->second.floor < rule->second.floor)
            return true;
        const auto published = target->second.publishes.find(header);
        return published != target->second.publishes.end() &&
               (published->second.empty() || published->second.count(from));
    }

    // The headers whose types a file of `folder` may name: those it may
    // include and, through them, what they include in turn.
    const std::set<std::string>& reachable(const std::string& folder)
    {
        // Cached per folder; the returned reference stays valid because std::map never moves its
        // elements on insert.
        auto cached = reach_cache.find(folder);
        if (cached != reach_cache.end())
            return cached->second;
        std::set<std::string>& seen = reach_cache[folder];
        std::vector<std::string> todo;
        // The seeds are the headers the folder may include directly. The walk then follows their
        // includes without the rules, so a header reached only through another counts, as Flasher
        // does for modules/ through config/config_io.h.
        for (const auto& [path, scan] : scans)
            if (is_header(path) && may_include(folder, path))
                todo.push_back(path);
        while (!todo.empty()) {
            const std::string path = todo.back();
            todo.pop_back();
            // seen is also the visited set, so include cycles end.
            if (!seen.insert(path).second)
                continue;
            const auto scan = scans.find(path);
            if (scan == scans.end())
                continue;
            // Only targets that are files of this run are followed; system and library headers
            // drop out.
            for (const Include& inc : scan->second.includes)
                if (scans.count(inc.target))
                    todo.push_back(inc.target);
        }
        return seen;
    }

    // The header that defines `type` out of the reach of `folder`, or "" when
    // the type is the folder's own, reachable, or no type of src/.
    std::string climbing_definition(const std::string& folder, const std::string& type)
    {
        const auto defined = defined_in.find(type);
        // A type defined in no header of src/ never climbs.
        if (defined == defined_in.end())
            return {};
        const auto own = folder_types.find(folder);
        if (own != folder_types.end() && own->second.count(type))
            return {};
        const std::set<std::string>& reach = reachable(folder);
        for (const std::string& header : defined->second)
            if (reach.count(header))
                return {};
        // When no defining header is reachable, the alphabetically first one is named.
        return *defined->second.begin();
    }
};

// Applies the rules to one include. The folder of path must have a row, since at() throws
// otherwise; check_files ensures this by skipping files without a row.
void check_include(const Tree& tree, const std::string& path, const Include& inc,
                   std::vector<Violation>& out)
{
    const std::string from = folder_of(path);
    const FolderRule& rule = tree.map.folders.at(from);
    // The toolkit test runs first and does not return, so the same include still meets the folder
    // rules below.
    if (is_toolkit(inc)) {
        const std::string shown = inc.angle ? "<" + inc.target + ">" : "\"" + inc.target + "\"";
        // A "no toolkit" row takes precedence: such a folder reports ToolkitInToolkitFree even for
        // a *_gtk file or app/main.cpp.
        if (rule.no_toolkit)
            out.push_back({path, Rule::ToolkitInToolkitFree, inc.target,
                           path + ": includes the toolkit (" + shown + ") in " + from +
                               "/, which the map keeps free of it"});
        else if (!is_gtk_file(path) && path != COMPOSITION_MAIN)
            out.push_back({path, Rule::ToolkitOutsideGtkFile, inc.target,
                           path + ": includes the toolkit (" + shown + ") but is no *_gtk file"});
    }
    const std::string to = folder_of(inc.target);
    const bool known = to == SIMULATOR || tree.map.folders.count(to);
    // An angle include of an unknown folder is a system or library header. An angle include of a
    // known folder is checked like a quoted one, so <config/config_io.h> from ui/ still climbs.
    if (inc.angle && !known)
        return;  // a header of the system or of a library
    // Unknown quoted includes are errors, including folderless ones such as "loose.h", except the
    // generated header.
    if (!known) {
        if (!GENERATED.count(inc.target))
            out.push_back(
                {path, Rule::IncludeOfNoFolder, inc.target,
                 path + ": includes \"" + inc.target + "\", which lies in no folder of the map"});
        return;
    }
    if (to == from)
        return;
    // The row's list decides first; the simulator is checked by this list alone.
    if (!rule.may_include.count(to)) {
        out.push_back({path, Rule::IncludeNotAllowed, inc.target,
                       path + ": includes " + inc.target + ", but the map does not let " + from +
                           "/ include " + to + "/"});
        return;
    }
    // A listed folder whose header may_include still refuses lies on the same or a higher floor
    // and does not publish that header to this folder.
    if (to != SIMULATOR && !tree.may_include(from, inc.target))
        out.push_back({path, Rule::IncludeNotPublished, inc.target,
                       path + ": includes " + inc.target + ", which " + to +
                           "/ does not publish to " + from + "/"});
}

}  // namespace

const char* rule_name(Rule rule)
{
    switch (rule) {
    case Rule::FolderWithoutRow: return "a folder without a row";
    case Rule::IncludeOfNoFolder: return "an include of no folder";
    case Rule::IncludeNotAllowed: return "an include the folder's row does not allow";
    case Rule::IncludeNotPublished: return "an unpublished header of a floor-mate";
    case Rule::ToolkitOutsideGtkFile: return "the toolkit outside *_gtk files and app/main.cpp";
    case Rule::ToolkitInToolkitFree: return "the toolkit in a folder kept free of it";
    case Rule::ForwardDeclarationClimbs: return "a forward declaration that climbs";
    case Rule::CallbackClimbs: return "a callback that climbs";
    case Rule::PermissionUnused: return "a permission of the map that no file uses";
    case Rule::PublicationUnused: return "a published header that no floor-mate includes";
    }
    return "?";
}

std::vector<Violation> check_files(const LayerMap& map, const std::vector<SourceFile>& files)
{
    std::vector<Violation> out;
    Tree tree(map, files);
    for (const SourceFile& f : files) {
        const std::string folder = folder_of(f.path);
        const auto rule = map.folders.find(folder);
        // A folder without a row gets one violation, and no further checks for the file.
        if (rule == map.folders.end()) {
            out.push_back({f.path, Rule::FolderWithoutRow, folder,
                           f.path + ": folder '" + folder + "' has no row in the map"});
            continue;
        }
        // Reported by the file name alone, even when the file includes nothing.
        if (rule->second.no_toolkit && is_gtk_file(f.path))
            out.push_back({f.path, Rule::ToolkitInToolkitFree, f.path,
                           f.path + ": a *_gtk file in " + folder +
                               "/, which the map keeps free of the toolkit"});
        const SourceScan& scan = tree.scans.at(f.path);
        for (const Include& inc : scan.includes)
            check_include(tree, f.path, inc, out);
        // Unlike the callback types below, forward-declared types are not deduplicated here.
        for (const std::string& type : scan.forward_declared) {
            const std::string header = tree.climbing_definition(folder, type);
            if (!header.empty())
                out.push_back({f.path, Rule::ForwardDeclarationClimbs, type,
                               f.path + ": declares " + type + " ahead, whose " + header +
                                   " the map does not let " + folder + "/ include"});
        }
        std::set<std::string> named;
        for (const std::string& type : scan.callback_names) {
            // Each type is reported once per file, however many std::function types name it.
            if (!named.insert(type).second)
                continue;
            const std::string header = tree.climbing_definition(folder, type);
            if (!header.empty())
                out.push_back({f.path, Rule::CallbackClimbs, type,
                               f.path + ": a std::function names " + type + ", whose " + header +
                                   " the map does not let " + folder + "/ include"});
        }
    }
    return out;
}

// Rescans the files itself instead of building a Tree, and skips files whose folder has no row.
std::vector<Violation> check_map_is_used(const LayerMap& map, const std::vector<SourceFile>& files)
{
    std::map<std::string, std::set<std::string>> used_folders;    // folder -> folders it includes
    std::map<std::string, std::set<std::string>> floor_mates_of;  // header -> folders including it
    for (const SourceFile& f : files) {
        const std::string from = folder_of(f.path);
        const auto rule = map.folders.find(from);
        if (rule == map.folders.end())
            continue;
        for (const Include& inc : scan_source(f.text).includes) {
            const std::string to = folder_of(inc.target);
            // Includes within the file's own folder and includes of unknown folders use no
            // permission; the simulator does.
            if (to == from || (to != SIMULATOR && !map.folders.count(to)))
                continue;
            used_folders[from].insert(to);
            const auto target = map.folders.find(to);
            // Only includes between folders of one floor use a publication, since lower floors
            // need none.
            if (target != map.folders.end() && target->second.floor == rule->second.floor)
                floor_mates_of[inc.target].insert(from);
        }
    }
    std::vector<Violation> out;
    for (const auto& [folder, rule] : map.folders) {
        // operator[] yields an empty set for a folder none of whose files includes anything, so
        // every one of its permissions is reported.
        for (const std::string& to : rule.may_include)
            if (!used_folders[folder].count(to))
                out.push_back({folder + "/", Rule::PermissionUnused, to + "/",
                               "docs/architecture.md: lets " + folder + "/ include " + to +
                                   "/, but no file of " + folder +
                                   "/ does; take it out of 'May include'"});
        for (const auto& [header, consumers] : rule.publishes) {
            const std::set<std::string>& users = floor_mates_of[header];
            // An open publication is unused only when no floor-mate includes it. A publication
            // with listed consumers is reported once for each named consumer that does not include
            // it.
            if (consumers.empty() && users.empty())
                out.push_back({folder + "/", Rule::PublicationUnused, header,
                               "docs/architecture.md: " + folder + "/ publishes " + header +
                                   ", but no folder of its floor includes it; take it out of "
                                   "'Publishes'"});
            for (const std::string& consumer : consumers)
                if (!users.count(consumer))
                    out.push_back({folder + "/", Rule::PublicationUnused, header,
                                   "docs/architecture.md: " + folder + "/ publishes " + header +
                                       " to " + consumer + "/, which does not include it; take " +
                                       consumer + "/ out of 'Publishes'"});
        }
    }
    return out;
}

}  // namespace qv::layers
