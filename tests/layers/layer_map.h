// The map of src/ as docs/architecture.md draws it, read from the document
// itself so that the map and the check of the code cannot drift apart.
//
// Two parts of the document are read:
// - the floors diagram (the first fenced block): every "floor N" box names
//   its folders as words ending in '/';
// - the table under "## What each folder owns", one row per folder, with
//   the columns "Folder", "May include" and "Publishes". In "May include"
//   every backticked `name/` is a folder whose headers the row's files may
//   include (`sim/` is the simulator beside src/), "nothing" stands for an
//   empty list, and the words "no toolkit" keep the folder free of the
//   toolkit. "Publishes" lists, backticked, the headers of the row's folder
//   that folders of the same floor may include, or says "nothing"; a header
//   followed by backticked folders ("`config/x_gtk.h` for `safety/`") is
//   published to those folders only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv::layers {

// The simulator beside src/: a folder of no floor that a row may list.
inline const std::string SIMULATOR = "sim";

struct FolderRule {
    int floor = -1;                     // -1: the diagram does not place it
    std::set<std::string> may_include;  // folder names ("link", "sim")
    bool no_toolkit = false;
    // Headers relative to src/ ("radio/radio_tunnel.h"), each with the
    // floor-mates it is published to (empty: every floor-mate).
    std::map<std::string, std::set<std::string>> publishes;
};

struct LayerMap {
    std::map<std::string, FolderRule> folders;  // by folder name ("config")
    // What is wrong with the document itself, one sentence each; a map
    // with errors is not used to judge the code.
    std::vector<std::string> errors;
};

// `src_files` are the paths of every file under src/, relative to it
// ("ui/widgets_gtk.h"); a folder exists when a file lies in it.
LayerMap read_layer_map(const std::string& document, const std::set<std::string>& src_files);

}  // namespace qv::layers
