// A fresh directory under /tmp for one test, removed with its contents.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qv::test {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp fills in the XXXXXX of a writable array in place; if it fails, path_ stays empty
        // and both file() and the cleanup work with that empty path.
        char tmpl[] = "/tmp/qv_test_XXXXXX";
        const char* p = mkdtemp(tmpl);
        path_ = p ? p : "";
    }
    ~TempDir() { remove_all(path_); }
    // A copy would remove the same directory a second time when destroyed.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    static void remove_all(const std::string& p)
    {
        if (p.empty())
            return;
        struct stat st {};
        // lstat rather than stat, so a symlink is removed itself and never followed into its
        // target, such as the pty that tests link to.
        if (lstat(p.c_str(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (DIR* d = opendir(p.c_str())) {
                while (const dirent* e = readdir(d)) {
                    std::string n = e->d_name;
                    if (n != "." && n != "..")
                        remove_all(p + "/" + n);
                }
                closedir(d);
            }
            // The directory is removed only after its contents; errors from rmdir and unlink are
            // ignored.
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
    std::string path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    // trunc lets shorter content replace a longer old file; write errors are not reported.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& path)
{
    // Uses lstat, so a dangling symlink still counts as existing.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace qv::test
