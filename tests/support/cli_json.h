// A small reader for the command line's JSON output: checks that a text is
// exactly one JSON object on one line and hands out its top-level members
// as their encoded text.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace qv::test {

// The members of the object, or nothing when `line` is not one well-formed
// JSON object followed by a single newline.
std::optional<std::map<std::string, std::string>> json_members(const std::string& line);

// A JSON string's encoded text -> its value (the escapes the program writes).
std::string json_unquote(const std::string& encoded);

}  // namespace qv::test
