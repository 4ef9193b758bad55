/*
 * Keeps the DIR* opened by the constructor; when that open failed, next reports no entries and fd
 * gives -1.
 */
#include "platform/directory.h"

namespace qv {

Directory::Directory(const std::string& path) : dir_(::opendir(path.c_str())) {}

Directory::~Directory()
{
    if (dir_)
        ::closedir(dir_);
}

const dirent* Directory::next()
{
    return dir_ ? ::readdir(dir_) : nullptr;
}

int Directory::fd() const
{
    return dir_ ? ::dirfd(dir_) : -1;
}

}  // namespace qv
