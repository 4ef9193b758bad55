// An open directory, closed when it goes out of scope: the one owner of
// opendir/closedir for folder listings (themes, firmware folders, the unit
// store, /proc, sysfs).
#pragma once
#include <dirent.h>

#include <string>

namespace qv {

class Directory {
public:
    explicit Directory(const std::string& path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // False when the folder could not be opened.
    explicit operator bool() const { return dir_ != nullptr; }
    // The next entry ("." and ".." included), nullptr at the end.
    const dirent* next();
    // The descriptor of the open folder, for the *at() calls; -1 when closed.
    int fd() const;

private:
    DIR* dir_;
};

}  // namespace qv
