/*
 * Finds the themes directory beside the program, lists names that can stand inside the GTK
 * resource file's quotes, and writes that file for a chosen name, which write_theme_file checks
 * again.
 */
#include "settings/themes.h"

#include <algorithm>
#include <cstdio>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "settings/settings.h"

namespace qv {

std::optional<std::string> themes_directory(std::string_view program_path)
{
    std::size_t last = program_path.rfind('/');
    if (last == std::string_view::npos || last == 0)
        return std::nullopt;
    // For "/opt/q/bin/quorvelix" this cut gives "/opt/q/share/themes/"; a path like "bin/q" has no
    // second slash and gives none, and last == 0 is refused first so last - 1 cannot wrap.
    std::size_t second_last = program_path.rfind('/', last - 1);
    if (second_last == std::string_view::npos)
        return std::nullopt;
    return std::string(program_path.substr(0, second_last)) + "/share/themes/";
}

bool theme_name_acceptable(std::string_view name)
{
    if (name.empty() || name.size() > THEME_NAME_MAX)
        return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes of 0x80 and above pass, so UTF-8 names are kept; below 0x20 covers the line break.
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\')
            return false;
    }
    return true;
}

ThemeList list_themes(const std::string& directory)
{
    ThemeList list;
    Directory dir(directory);
    if (!dir)
        return list;
    list.directory_found = true;
    while (const dirent* e = dir.next()) {
        std::string_view name(e->d_name);
        // Hidden entries, "." and ".." are skipped without being counted as refused.
        if (name.empty() || name[0] == '.')
            continue;
        if (theme_name_acceptable(name))
            list.names.emplace_back(name);
        else
            list.refused.emplace_back(name);
    }
    // std::string compares as unsigned bytes: upper-case before lower-case.
    std::sort(list.names.begin(), list.names.end());
    // Sorting before cutting keeps the first 500 in byte order, not the first 500 read; refused
    // names are neither sorted nor capped.
    if (list.names.size() > THEME_MAX_COUNT)
        list.names.resize(THEME_MAX_COUNT);
    return list;
}

std::string theme_file_text(std::string_view name)
{
    std::string n(name);
    return "gtk-theme-name = \"" + n + "\"\ngtk-cursor-theme-name = \"" + n +
           "\"\ngtk-icon-theme-name = \"" + n + "\"\n";
}

std::string theme_file_path()
{
    std::string home = home_folder();
    if (home.empty())
        return {};
    if (home.back() != '/')
        home += '/';
    return home + ".kqgrc-2.0";
}

bool write_theme_file(const std::string& path, std::string_view name)
{
    if (path.empty() || !theme_name_acceptable(name))
        return false;
    // Whole or not at all: GTK reads this file at every start.
    return replace_file(path, theme_file_text(name)) == FileResult::Ok;
}

void apply_theme(std::string_view name)
{
    write_theme_file(theme_file_path(), name);
    restart_program(std::nullopt);
}

}  // namespace qv
