// Running processes, for the single-instance test, and starting this
// program again (another language, another theme).
#pragma once
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The file-name part of a program path (after the last "/").
std::string program_file_name(const std::string& program_path);

// How many running processes of user `uid` have an executable whose base
// name contains `name` as a substring. proc_root is "/proc" except in
// tests. Processes of other users, and those whose executable cannot be
// read, are skipped.
int count_processes_named(const std::string& name, const std::string& proc_root = "/proc",
                          uid_t uid = ::geteuid());

// The copies of the window program `name` that run, for its single-instance
// test: the processes count_processes_named counts, less those of the
// command-line program beside it (`name` + "-cli"), which may run as many
// times at once as there are programmers.
int count_window_processes(const std::string& name, const std::string& proc_root = "/proc",
                           uid_t uid = ::geteuid());

// Keeps argv[0] as the program path for restarts.
void set_program_path(std::string_view argv0);

// argv[0] as kept by set_program_path ("" before it ran).
const std::string& program_path();

// The executable to start again: the kept argv[0] when it is an absolute
// path to an executable, otherwise the running executable (/proc/self/exe),
// otherwise the kept argv[0].
std::string executable_path();

// Whether restarts pass "tavisk" on. The start-up sets it from the command
// line.
void set_restart_skip_version_check(bool on);
bool restart_skip_version_check();

// Words every restart passes on as they stand (the start-up keeps the
// words that choose the devices: a simulated session stays simulated).
void set_restart_kept_words(std::vector<std::string> words);
const std::vector<std::string>& restart_kept_words();

// The argument vector of a restart: the program path, "tavisk" when
// skip_version_check is set, the kept words, then "--lang" and the code
// when one is given. "maximized" is never passed on.
std::vector<std::string> build_restart_command(std::string_view program, bool skip_version_check,
                                               std::optional<std::string_view> code,
                                               const std::vector<std::string>& kept = {});

// Replaces the process with `args` (args[0] is the program) through execv,
// never a shell, so no path or code can change what runs. Descriptors other
// than 0-2 are not inherited. When the program cannot be started the
// process exits with status 0 all the same.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& args);

// Starts the program again (with "--lang CODE" when a code is given) and ends
// this process with status 0, whether or not the new one could be started.
// The theme choice calls it without a code.
[[noreturn]] void restart_program(std::optional<std::string_view> code);

}  // namespace qv
