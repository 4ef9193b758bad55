// Flashing from a watched folder: once a folder is watched, every firmware
// file ("*.bin") that appears in it is flashed into the connected unit
// without a question, as soon as it is at least 3 seconds old.
//
// File times are in 100-nanosecond units since 1601-01-01 UTC.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware/flasher.h"

namespace qv {

// A file must be this old (3 s) before it is flashed.
constexpr uint64_t AUTO_FLASH_SETTLE_TIME = 30000000;

struct FolderEntry {
    std::string name;
    uint64_t write_time = 0;
};

// File time of a moment given in seconds and nanoseconds since 1970.
uint64_t file_time_from_unix(int64_t seconds, int64_t nanoseconds);
// The system's current time as a file time.
uint64_t system_file_time();
// The regular files of `folder` whose names end in ".bin" (in any case), in
// the order the system lists them; empty when the folder cannot be listed.
std::vector<FolderEntry> list_firmware_files(const std::string& folder);

class AutoFlash {
public:
    // Starts watching (or watching another folder); newest_file_time stays.
    void watch(const std::string& folder) { watched_folder = folder; }
    bool watching() const { return !watched_folder.empty(); }

    // One look at the folder, once per main-loop turn with an open
    // programmer: flashes the newest file once it has settled, retries a
    // file that failed its checks on the next turn. Files present at the
    // first look are never flashed.
    void auto_flash_poll();

    std::string watched_folder;  // empty: not watching
    uint64_t newest_file_time = 0;
    std::string firmware_file_name;

    // flash_firmware with FlashGivenFile: FileUnusable when the file could
    // not be used (unreadable, marker or CRC wrong), else Finished (flashed
    // or failed with a message).
    std::function<FlashResult(const std::string& path)> flash_given_file;
    // Seams for tests: the clock and the listing.
    std::function<uint64_t()> now = system_file_time;
    std::function<std::vector<FolderEntry>(const std::string& folder)> list = list_firmware_files;
};

}  // namespace qv
