#include "i18n/language.h"

#include <linux/close_range.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "i18n/ui_text.h"
#include "settings/settings.h"

namespace qv {

namespace {

std::string& kept_program_path()
{
    static std::string path;
    return path;
}

bool skip_version_check_flag = false;

}  // namespace

const char* system_env(const char* name) { return std::getenv(name); }

std::string locale_language_code(const EnvReader& env)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env ? env(name) : nullptr;
        if (!value || !*value)
            continue;
        std::string code(value);
        code = code.substr(0, code.find_first_of(".@"));
        if (code.empty() || code == "C" || code == "POSIX")
            return {};
        return code;
    }
    return {};
}

int choose_language(int argc, const char* const* argv, Settings& settings, const EnvReader& env)
{
    kept_program_path() = (argc > 0 && argv && argv[0]) ? argv[0] : "";

    bool skip = false;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "tavisk") == 0)
            skip = true;
    set_restart_skip_version_check(skip);

    std::string code;
    bool from_command_line = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--lang") == 0) {
            code = argv[i + 1] ? argv[i + 1] : "";
            from_command_line = true;
            break;
        }
    }
    if (!from_command_line) {
        code = settings.language;
        if (code.empty())
            code = locale_language_code(env);
        if (code.empty()) {
            set_language(0);
            return 0;
        }
    }

    set_language(0);
    settings.language = cut_utf8(code, LANGUAGE_CODE_MAX);
    if (from_command_line)
        settings.save_settings();

    std::string_view base(settings.language);
    base = base.substr(0, base.find('_'));
    int index = find_language(base);
    if (index >= 0)
        set_language(index);
    return lang_index();
}

const std::string& program_path() { return kept_program_path(); }

std::string executable_path()
{
    const std::string& kept = kept_program_path();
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
    return kept;
}

void set_restart_skip_version_check(bool on) { skip_version_check_flag = on; }

bool restart_skip_version_check() { return skip_version_check_flag; }

std::vector<std::string> build_restart_command(std::string_view program, bool skip_version_check,
                                               std::optional<std::string_view> code)
{
    std::vector<std::string> args;
    args.emplace_back(program);
    if (skip_version_check)
        args.emplace_back("tavisk");
    if (code) {
        args.emplace_back("--lang");
        args.emplace_back(*code);
    }
    return args;
}

void exec_or_exit(const std::vector<std::string>& args)
{
    if (!args.empty() && !args[0].empty()) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::fflush(nullptr);
        // The new instance must not inherit the programmer, sockets or log
        // file of this one.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execv(argv[0], argv.data());
    }
    std::exit(0);
}

void restart_program(std::optional<std::string_view> code)
{
    exec_or_exit(build_restart_command(executable_path(), restart_skip_version_check(), code));
}

void select_language(std::string_view code)
{
    if (code == lang_table[lang_index()].code)
        return;
    restart_program(code);
}

}  // namespace qv
