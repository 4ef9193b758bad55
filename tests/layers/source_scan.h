// What the layer check needs to know of one C++ file, read without a
// compiler: its includes, the types it defines, the types it declares
// ahead, and the names its std::function callbacks use.
#pragma once

#include <string>
#include <vector>

namespace qv::layers {

struct Include {
    std::string target;  // as written between the quotes or angle brackets
    bool angle = false;  // <...> rather than "..."
};

struct SourceScan {
    std::vector<Include> includes;
    // class/struct/union/enum with a body, and `using Name = ...;`.
    std::vector<std::string> defined_types;
    // `class Name;`, `struct Name;`, `enum class Name : T;` (not `friend`).
    std::vector<std::string> forward_declared;
    // Every identifier inside the angle brackets of a std::function, apart
    // from those qualified by std::.
    std::vector<std::string> callback_names;
};

SourceScan scan_source(const std::string& text);

}  // namespace qv::layers
