#include "platform/processes.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <memory>

namespace qv {

std::string program_file_name(const std::string& program_path)
{
    size_t slash = program_path.rfind('/');
    return slash == std::string::npos ? program_path : program_path.substr(slash + 1);
}

namespace {

// The base name of a process's executable: the target of exe when it can be
// read (our own user's processes), else the kernel's command name.
bool process_base_name(const std::string& dir, std::string& out)
{
    char buf[4096];
    ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        out = program_file_name(target);
        return true;
    }
    std::ifstream comm(dir + "/comm");
    if (!comm || !std::getline(comm, out))
        return false;
    return true;
}

}  // namespace

int count_processes_named(const std::string& name, const std::string& proc_root)
{
    if (name.empty())
        return 0;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(proc_root.c_str()), closedir);
    if (!d)
        return 0;
    int count = 0;
    while (dirent* e = readdir(d.get())) {
        bool numeric = e->d_name[0] != '\0';
        for (const char* c = e->d_name; *c; ++c)
            numeric = numeric && std::isdigit(static_cast<unsigned char>(*c));
        if (!numeric)
            continue;
        std::string base;
        if (process_base_name(proc_root + "/" + e->d_name, base) &&
            base.find(name) != std::string::npos)
            ++count;
    }
    return count;
}

}  // namespace qv
