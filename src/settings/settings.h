// The program's per-user settings file, ".quorvelix" in the home folder.
//
// File layout, in this order, no header and no version:
//   1 byte    update check: 0 = do not check at start-up, anything else = check
//   string    language code (at most 19 bytes)
//   string    firmware folder (last_folder)
//   string    log folder
//   string    spare folder (read and written back, used by nothing)
//   string    configuration folder
//   25 strings  console filter texts, slots 1 to 25 (at most 49 bytes each)
// Every string is UTF-8 and NUL-terminated. The whole file is at most 4995
// bytes. Missing trailing strings read as empty; a missing or empty file
// gives the defaults (update check on, everything else empty).
//
// Over-long values are cut to their fields at a UTF-8 character boundary
// (language 19 bytes, filter texts 49). The folders have no field of their
// own but share what is left of the 4995 bytes; a folder that does not fit
// is written as empty (unknown) rather than cut, since a cut path would
// name another folder: the longest folders are dropped first. The values in
// memory are not changed by saving.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace qv {

constexpr std::size_t SETTINGS_FILE_MAX = 4995;
constexpr std::size_t LANGUAGE_CODE_MAX = 19;
constexpr int FILTER_TEXT_COUNT = 25;
constexpr std::size_t FILTER_TEXT_MAX = 49;

// The user's home folder: $HOME, else the password database's entry; "" when
// neither is known.
std::string home_folder();

// $HOME/.quorvelix, or "" without a home folder.
std::string default_settings_path();

struct Settings {
    explicit Settings(std::string file_path = default_settings_path()) : path(std::move(file_path))
    {
    }

    std::string path;  // where load_settings and save_settings read and write

    bool update_check = true;
    std::string language;       // saved language code, before any "_" is cut
    std::string last_folder;    // firmware files (file chooser of the flashing)
    std::string log_folder;     // last log file
    std::string spare_folder;   // kept unchanged
    std::string config_folder;  // last configuration file
    std::array<std::string, FILTER_TEXT_COUNT> filter_texts;

    // Resets every value to its default and reads the file at `path`.
    // Returns false when nothing could be read (missing, empty, not a regular
    // file); the defaults then apply and nothing is shown.
    bool load_settings();

    // Writes the whole file from the values in memory, replacing the old one.
    // Returns false when it could not be written; callers ignore that.
    bool save_settings() const;

    // The file's bytes for the current values (at most 4995).
    std::string to_bytes() const;

    // Sets every value from file bytes (at most the first 4995 are read);
    // no bytes gives the defaults.
    void from_bytes(std::string_view bytes);
};

}  // namespace qv
