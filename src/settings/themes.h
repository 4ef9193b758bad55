// The GTK themes installed beside the program, and the theme resource file
// that makes the next start use one of them.
//
// Themes directory: for the program X/bin/quorvelix it is X/share/themes/.
// Every entry in it whose name does not begin with "." is a theme name.
// The theme file is ".kqgrc-2.0" in the home folder, written whole:
//   gtk-theme-name = "NAME"
//   gtk-cursor-theme-name = "NAME"
//   gtk-icon-theme-name = "NAME"
// The program does not read that file itself; the GTK start-up does.
//
// A name goes between double quotes of a GTK resource file, where a double
// quote would end the string early, a backslash starts an escape and a line
// break ends the line: any of these could make the file say something else
// than the theme name. Such names, control characters, and names longer than
// 99 bytes are refused: not listed and never written.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

constexpr std::size_t THEME_MAX_COUNT = 500;
constexpr std::size_t THEME_NAME_MAX = 99;

// The themes directory of a program path: the path cut at its second-last
// "/" followed by "/share/themes/". None for a path with fewer than two "/".
std::optional<std::string> themes_directory(std::string_view program_path);

// Whether `name` can stand as a theme name (see above).
bool theme_name_acceptable(std::string_view name);

struct ThemeList {
    bool directory_found = false;      // false: no Themes menu at all
    std::vector<std::string> names;    // in byte order; empty for an empty directory
    std::vector<std::string> refused;  // names left out because they are unsafe or too long
};

// Lists `directory`: names not beginning with "." and acceptable, sorted in
// ascending byte order (upper-case before lower-case), at most the first
// THEME_MAX_COUNT of that order.
ThemeList list_themes(const std::string& directory);

// The theme file's text for `name`.
std::string theme_file_text(std::string_view name);

// $HOME/.kqgrc-2.0, or "" without a home folder. The GTK start-up parses
// this file (gtk_rc_parse) before the first window is built.
std::string theme_file_path();

// Writes the theme file for `name` at `path` (created or truncated).
// Returns false, writing nothing, for a name that is not acceptable, and
// false when the file cannot be written.
bool write_theme_file(const std::string& path, std::string_view name);

// The theme choice of the Themes menu: writes the theme file (a failure is
// ignored) and restarts the program without a language argument.
[[noreturn]] void apply_theme(std::string_view name);

}  // namespace qv
