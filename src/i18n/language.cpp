/*
 * Reads the locale's language from the environment, maps a code to a lang_table index, switches
 * language by restarting the program, and lists the table's codes.
 */
#include "i18n/language.h"

#include <cstdlib>

#include "i18n/ui_text.h"
#include "platform/processes.h"

namespace qv {

const char* system_env(const char* name)
{
    return std::getenv(name);
}

std::string locale_language_code(const EnvReader& env)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env ? env(name) : nullptr;
        // Only the first set, non-empty variable decides, so LC_ALL=C with LANG=pl_PL still gives
        // "".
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

int language_for_code(std::string_view code)
{
    // "pl_PL" is looked up as "pl", and a code without "_" is looked up whole.
    return find_language(code.substr(0, code.find('_')));
}

void select_language(std::string_view code)
{
    if (code == lang_table[lang_index()].code)
        return;
    restart_program(code);
}

std::string language_codes_text()
{
    std::string codes;
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
        codes += std::string(i ? ", " : "") + lang_table[i].code;
    return codes;
}

}  // namespace qv
