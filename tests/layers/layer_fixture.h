// A small world for the layer check's own tests: a map written like
// docs/architecture.md and a tree of files in memory that keeps it, with
// every permission and publication of the map in use. A test breaks one
// rule by changing one thing.
#pragma once

#include "layers/layer_check.h"

#include <set>
#include <string>
#include <vector>

namespace qv::layers::fixture {

// The map: floors 0 platform/, 1 link/, 2 ui/, 3 config/ firmware/
// modules/ safety/, 4 app/ cli/.
std::string map_document();

// Files that keep the map exactly.
std::vector<SourceFile> tree();

// The paths of `files`, as read_layer_map wants them.
std::set<std::string> paths_of(const std::vector<SourceFile>& files);

// `files` with the file at `path` replaced by `text` (added when absent).
std::vector<SourceFile> with_file(std::vector<SourceFile> files, const std::string& path,
                                  const std::string& text);

// `document` with its one occurrence of `from` replaced by `to`; an empty
// string when `from` does not occur exactly once (the test then fails on it).
std::string with_text(const std::string& document, const std::string& from, const std::string& to);

}  // namespace qv::layers::fixture
