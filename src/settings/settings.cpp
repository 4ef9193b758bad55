/*
 * Converts Settings to and from the file's flat byte layout and reads or replaces that file.
 * from_bytes takes the flag byte and then NUL-terminated strings in the same fixed order to_bytes
 * writes them; load_settings resets to defaults before parsing.
 */
#include "settings/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace qv {

std::string home_folder()
{
    // An unset or empty HOME falls through to the password database entry for the real user id.
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string default_settings_path()
{
    std::string home = home_folder();
    if (home.empty())
        return {};
    // Avoids a doubled slash: HOME "/home/u" gives "/home/u/.quorvelix" and HOME "/" gives
    // "/.quorvelix".
    if (home.back() != '/')
        home += '/';
    return home + ".quorvelix";
}

void Settings::from_bytes(std::string_view bytes)
{
    bytes = bytes.substr(0, SETTINGS_FILE_MAX);
    update_check = bytes.empty() || bytes[0] != 0;

    // The cursor starts past the flag byte; for "\x01en\0/fw" language becomes "en", last_folder
    // "/fw" (no terminator needed at the end) and every later string empty.
    std::size_t pos = bytes.empty() ? 0 : 1;
    // The next NUL-terminated string; past the end every string is empty.
    auto next = [&]() -> std::string_view {
        if (pos >= bytes.size())
            return {};
        std::size_t end = bytes.find('\0', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view s = bytes.substr(pos, end - pos);
        pos = end + 1;
        return s;
    };
    language = cut_utf8(next(), LANGUAGE_CODE_MAX);
    last_folder = std::string(next());
    log_folder = std::string(next());
    spare_folder = std::string(next());
    config_folder = std::string(next());
    for (std::string& f : filter_texts)
        f = cut_utf8(next(), FILTER_TEXT_MAX);
}

std::string Settings::to_bytes() const
{
    std::array<std::string, 4> folders = {
        cut_utf8(last_folder, std::string::npos), cut_utf8(log_folder, std::string::npos),
        cut_utf8(spare_folder, std::string::npos), cut_utf8(config_folder, std::string::npos)};
    std::string lang = cut_utf8(language, LANGUAGE_CODE_MAX);
    std::array<std::string, FILTER_TEXT_COUNT> filters;
    // Counts the flag byte, the language and its NUL, one NUL per folder, and each filter text
    // with its NUL.
    std::size_t fixed = 1 + lang.size() + 1 + folders.size();
    for (int i = 0; i < FILTER_TEXT_COUNT; ++i) {
        filters[i] = cut_utf8(filter_texts[i], FILTER_TEXT_MAX);
        fixed += filters[i].size() + 1;
    }
    // The fixed fields need at most 1 + 20 + 4 + 25 * 50 bytes, so dropping
    // folders always brings the file within its limit.
    auto total = [&] {
        std::size_t t = fixed;
        for (const std::string& f : folders)
            t += f.size();
        return t;
    };
    // With fixed 100 and folders of 3000, 2000, 10 and 10 bytes the total 5120 is too large, so
    // the 3000-byte folder is emptied, leaving 2120; ties drop the first.
    while (total() > SETTINGS_FILE_MAX) {
        auto longest = std::max_element(
            folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        longest->clear();
    }

    std::string out;
    out.reserve(total());
    out.push_back(update_check ? 1 : 0);
    out += lang;
    out.push_back('\0');
    for (const std::string& f : folders) {
        out += f;
        out.push_back('\0');
    }
    for (const std::string& f : filters) {
        out += f;
        out.push_back('\0');
    }
    return out;
}

bool Settings::load_settings()
{
    // Resetting first means a failed read leaves the defaults; an empty file reads without error
    // but still reports false.
    from_bytes({});
    std::string data;
    if (read_regular_file(path, SETTINGS_FILE_MAX, data) != FileResult::Ok)
        return false;
    from_bytes(data);
    return !data.empty();
}

bool Settings::save_settings() const
{
    return replace_file(path, to_bytes()) == FileResult::Ok;
}

}  // namespace qv
