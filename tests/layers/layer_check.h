// The check of src/ against the map of docs/architecture.md (layer_map.h).
//
// A file of folder A may include, besides its own folder:
// - any header of a folder its row lists under "May include" on a lower
//   floor, and the simulator when `sim/` is listed;
// - of a listed folder on its own floor, only the headers that folder
//   publishes (features use one another through their published headers).
// The toolkit (gtk/, gdk/, glib, gobject/, pango/, cairo, atk/, X11/, gio/
// and every *_gtk.h) is included only by *_gtk files and app/main.cpp, and
// never in a folder whose row says "no toolkit", where no *_gtk file lives
// either.
// A type climbs when it is defined in a header of src/ that the file cannot
// reach: neither in its own folder nor in what the headers it may include
// include in turn. Declaring such a type ahead (`class X;`, `struct X;`,
// `enum class X : T;`) or naming it in a std::function counts as including
// its header.
#pragma once

#include "layers/layer_map.h"

#include <string>
#include <vector>

namespace qv::layers {

struct SourceFile {
    std::string path;  // relative to src/, e.g. "ui/dialogs_gtk.cpp"
    std::string text;
};

enum class Rule {
    FolderWithoutRow,       // a file in a folder the map has no row for
    IncludeOfNoFolder,      // a quoted include of neither a folder of src/ nor the simulator
    IncludeNotAllowed,      // a folder its row does not list
    IncludeNotPublished,    // a floor-mate's header that it does not publish
    ToolkitOutsideGtkFile,  // the toolkit in a file that is not *_gtk nor app/main.cpp
    ToolkitInToolkitFree,   // the toolkit, or a *_gtk file, in a "no toolkit" folder
    ForwardDeclarationClimbs,
    CallbackClimbs,
    PermissionUnused,   // the map lists a folder that no file of the row includes
    PublicationUnused,  // a published header that no floor-mate includes
};

const char* rule_name(Rule rule);

struct Violation {
    std::string file;  // relative to src/; the folder ("net/") for the map's own entries
    Rule rule;
    std::string subject;  // the include, the type or the map entry
    std::string message;  // one line: "file: what, and why"
};

// What each file does against the map.
std::vector<Violation> check_files(const LayerMap& map, const std::vector<SourceFile>& files);

// Entries of the map that the files do not use: a map that says more than
// the code does is as wrong as code that does more than the map says.
std::vector<Violation> check_map_is_used(const LayerMap& map, const std::vector<SourceFile>& files);

}  // namespace qv::layers
