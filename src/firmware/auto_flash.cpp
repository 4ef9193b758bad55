#include "firmware/auto_flash.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>

#include "platform/directory.h"

namespace qv {

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t EPOCH_DIFFERENCE_S = 11644473600ULL;
constexpr uint64_t UNITS_PER_SECOND = 10000000ULL;

bool has_bin_suffix(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'b' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'i' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 'n';
}
}  // namespace

uint64_t file_time_from_unix(int64_t seconds, int64_t nanoseconds)
{
    // Times before 1601 do not occur on files; they count as 0.
    const int64_t since_1601 = seconds + static_cast<int64_t>(EPOCH_DIFFERENCE_S);
    if (since_1601 < 0)
        return 0;
    return static_cast<uint64_t>(since_1601) * UNITS_PER_SECOND +
           static_cast<uint64_t>(nanoseconds / 100);
}

uint64_t system_file_time()
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return file_time_from_unix(ts.tv_sec, ts.tv_nsec);
}

std::vector<FolderEntry> list_firmware_files(const std::string& folder)
{
    std::vector<FolderEntry> files;
    Directory dir(folder);
    if (!dir)
        return files;
    const int dir_fd = dir.fd();
    while (const dirent* e = dir.next()) {
        const std::string name = e->d_name;
        if (!has_bin_suffix(name))
            continue;
        struct stat st {};
        if (fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({name, file_time_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
    }
    return files;
}

void AutoFlash::auto_flash_poll()
{
    if (watched_folder.empty())
        return;
    uint64_t p = newest_file_time;
    for (const FolderEntry& e : list(watched_folder)) {
        // Among files of the same newest time the first listed wins.
        if (e.write_time > newest_file_time) {
            newest_file_time = e.write_time;
            firmware_file_name = watched_folder + "/" + e.name;
        }
    }
    // Nothing ever seen: from now on any file counts as new.
    if (newest_file_time == 0) {
        newest_file_time = 1;
        p = 1;
    }
    // The first look only records what is there already.
    if (newest_file_time == p || p == 0)
        return;
    // A time in the future gives a huge unsigned age: old enough at once.
    const uint64_t age = now() - newest_file_time;
    if (age < AUTO_FLASH_SETTLE_TIME) {
        newest_file_time = p;  // looked at again on the next turn
        return;
    }
    if (!flash_given_file || flash_given_file(firmware_file_name) == FlashResult::FileUnusable)
        newest_file_time = p;  // unusable (still being written?): tried again
}

}  // namespace qv
