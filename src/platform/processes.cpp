/*
 * Counts one user's running processes by executable name for the single-instance test, and
 * restarts the program by replacing this process through execv. The restart settings (argv[0], the
 * kept words and the skip flag) are held in file-local state that start-up sets. restart_program
 * reads them through executable_path and the getters, builds the argument vector with
 * build_restart_command and hands it to exec_or_exit. The setters must run before a restart for
 * their values to be passed on.
 */
#include "platform/processes.h"

#include <linux/close_range.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <memory>

#include "platform/directory.h"

namespace qv {

int count_window_processes(const std::string& name, const std::string& proc_root, uid_t uid)
{
    if (name.empty())
        return 0;
    // The substring match also counts the "-cli" program, so its count is taken off: two "qv" and
    // three "qv-cli" processes give 5 - 3 = 2.
    return count_processes_named(name, proc_root, uid) -
           count_processes_named(name + "-cli", proc_root, uid);
}

std::string program_file_name(const std::string& program_path)
{
    size_t slash = program_path.rfind('/');
    // With no slash the whole path is kept: "qv" stays "qv", and "/usr/bin/qv" gives "qv".
    return slash == std::string::npos ? program_path : program_path.substr(slash + 1);
}

namespace {

// The base name of a process's executable, when the process belongs to
// `uid` and its exe link can be read. Other users' programs never count:
// on a shared machine one user's running copy must not refuse another's.
bool process_base_name(const std::string& dir, uid_t uid, std::string& out)
{
    struct stat st {};
    // The owner of the /proc/<pid> directory is taken as the process's user; a failed stat, for
    // example of a process that has just ended, skips it too.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
        return false;
    char buf[4096];
    // readlink does not end the text with a NUL, so the returned length n builds the string, and
    // one byte of the buffer is left spare.
    ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    std::string target(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    // An executable replaced or removed on disk reads with a " (deleted)" suffix, which is cut so
    // the base name still matches.
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    out = program_file_name(target);
    return true;
}

}  // namespace

int count_processes_named(const std::string& name, const std::string& proc_root, uid_t uid)
{
    if (name.empty())
        return 0;
    Directory d(proc_root);
    if (!d)
        return 0;
    int count = 0;
    while (const dirent* e = d.next()) {
        // Only all-digit entries are process directories, so "self" and other names are skipped;
        // an empty name is never numeric.
        bool numeric = e->d_name[0] != '\0';
        for (const char* c = e->d_name; *c; ++c)
            numeric = numeric && std::isdigit(static_cast<unsigned char>(*c));
        if (!numeric)
            continue;
        std::string base;
        // A substring match: "qv" also counts "qv-cli" and any other base name that contains it.
        if (process_base_name(proc_root + "/" + e->d_name, uid, base) &&
            base.find(name) != std::string::npos)
            ++count;
    }
    return count;
}

namespace {

std::string& kept_program_path()
{
    // A function-local static is built on first use, so setters called early in start-up find it
    // ready.
    static std::string path;
    return path;
}

bool skip_version_check_flag = false;

std::vector<std::string>& kept_words()
{
    static std::vector<std::string> words;
    return words;
}

}  // namespace

void set_restart_kept_words(std::vector<std::string> words)
{
    kept_words() = std::move(words);
}

const std::vector<std::string>& restart_kept_words()
{
    return kept_words();
}

void set_program_path(std::string_view argv0)
{
    kept_program_path() = std::string(argv0);
}

const std::string& program_path()
{
    return kept_program_path();
}

std::string executable_path()
{
    const std::string& kept = kept_program_path();
    // A bare or relative argv[0] such as "qv" depends on PATH or the working directory, which
    // execv does not search, so only an absolute executable path is used as it stands.
    if (!kept.empty() && kept[0] == '/' && access(kept.c_str(), X_OK) == 0)
        return kept;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string self(buf, static_cast<size_t>(n));
        // An executable replaced on disk (an update) reads as "... (deleted)";
        // the path itself then names the new one.
        const std::string deleted = " (deleted)";
        if (self.size() > deleted.size() &&
            self.compare(self.size() - deleted.size(), deleted.size(), deleted) == 0)
            self.resize(self.size() - deleted.size());
        if (access(self.c_str(), X_OK) == 0)
            return self;
    }
    // When neither path is usable the kept argv[0] is returned, even if empty; exec_or_exit then
    // exits without an exec.
    return kept;
}

void set_restart_skip_version_check(bool on)
{
    skip_version_check_flag = on;
}

bool restart_skip_version_check()
{
    return skip_version_check_flag;
}

std::vector<std::string> build_restart_command(std::string_view program, bool skip_version_check,
                                               std::optional<std::string_view> code,
                                               const std::vector<std::string>& kept)
{
    std::vector<std::string> args;
    // Example: program "/opt/qv", skip set, kept {"a"} and code "de" give {"/opt/qv", "tavisk",
    // "a", "--lang", "de"}.
    args.emplace_back(program);
    if (skip_version_check)
        args.emplace_back("tavisk");
    args.insert(args.end(), kept.begin(), kept.end());
    if (code) {
        args.emplace_back("--lang");
        args.emplace_back(*code);
    }
    return args;
}

void exec_or_exit(const std::vector<std::string>& args)
{
    if (!args.empty() && !args[0].empty()) {
        // execv takes a NULL-ended array of char*; the pointers stay valid because args outlives
        // the call.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // exec drops buffered stdio output, so all streams are flushed first.
        std::fflush(nullptr);
        // The new instance must not inherit the programmer, sockets or log
        // file of this one.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // close_range only marks the descriptors close-on-exec, so a failed execv leaves them open
        // until the exit below.
        execv(argv[0], argv.data());
    }
    // Reached only when args is empty, args[0] is empty or execv failed; the exit status is 0 in
    // each case.
    std::exit(0);
}

void restart_program(std::optional<std::string_view> code)
{
    exec_or_exit(build_restart_command(executable_path(), restart_skip_version_check(), code,
                                       restart_kept_words()));
}

}  // namespace qv
