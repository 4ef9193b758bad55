// Choosing the language at start-up and restarting the program in another
// one. The language is fixed for the life of the process: a change from the
// menu starts a new instance with "--lang CODE" and ends this one, so no
// window ever has to be re-labelled.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Settings;

// Reads an environment variable like getenv: null or "" when it is not set.
using EnvReader = std::function<const char*(const char* name)>;

// getenv.
const char* system_env(const char* name);

// The language part of the user's locale: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, cut before any "." or "@" ("pl_PL.UTF-8" gives
// "pl_PL"). "" when none is set or the locale is "C" or "POSIX", which name
// no language.
std::string locale_language_code(const EnvReader& env);

// Start-up choice of the language; run after the settings file is loaded and
// before any text is used. The code comes from the first "--lang" among
// argv[1] .. argv[argc-2] (the last word is never taken, it would have no
// value), else from settings.language, else from the locale. The code, cut
// to 19 bytes, becomes settings.language, and the settings file is written
// when it came from the command line. The code is then cut at its first "_"
// and compared exactly with the codes of lang_table; no match (or no code at
// all) keeps English. Also keeps argv[0] as the program path and notes
// "tavisk" for restarts. Returns the chosen lang_table index, which is also
// made current.
int choose_language(int argc, const char* const* argv, Settings& settings,
                    const EnvReader& env = system_env);

// argv[0] as kept by choose_language ("" before it ran).
const std::string& program_path();

// The executable to start again: the kept argv[0] when it is an absolute
// path to an executable, otherwise the running executable (/proc/self/exe),
// otherwise the kept argv[0].
std::string executable_path();

// Whether restarts pass "tavisk" on. choose_language sets it from the command
// line; the program entry may set it too.
void set_restart_skip_version_check(bool on);
bool restart_skip_version_check();

// The argument vector of a restart: the program path, "tavisk" when
// skip_version_check is set, then "--lang" and the code when one is given.
// "maximized" is never passed on.
std::vector<std::string> build_restart_command(std::string_view program,
                                               bool skip_version_check,
                                               std::optional<std::string_view> code);

// Replaces the process with `args` (args[0] is the program) through execv,
// never a shell, so no path or code can change what runs. Descriptors other
// than 0-2 are not inherited. When the program cannot be started the
// process exits with status 0 all the same.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& args);

// Starts the program again (with "--lang CODE" when a code is given) and ends
// this process with status 0, whether or not the new one could be started.
// The theme choice calls it without a code.
[[noreturn]] void restart_program(std::optional<std::string_view> code);

// Menu action of a language record: nothing when `code` is the current
// language's code, otherwise restart_program(code).
void select_language(std::string_view code);

}  // namespace qv
