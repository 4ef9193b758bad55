/*
 * Picks the start-up language from "--lang", then the saved setting, then the locale, stores the
 * chosen code back into the settings, and makes the matching table entry current.
 */
#include "app/language_choice.h"

#include "i18n/ui_text.h"
#include "platform/processes.h"

namespace qv {

int choose_language(const CommandLine& cl, Settings& settings, const EnvReader& env)
{
    // Recorded before any code is looked at, so that a restart keeps them even on the early return
    // when no code is found.
    set_program_path(cl.program);
    set_restart_skip_version_check(cl.skip_version_check);
    set_restart_kept_words(transport_words(cl));

    std::string code;
    const bool from_command_line = cl.lang.has_value();
    if (from_command_line) {
        code = *cl.lang;
    } else {
        code = settings.language;
        if (code.empty())
            code = locale_language_code(env);
        if (code.empty()) {
            set_language(0);
            return 0;
        }
    }

    // Reset first: an unknown code leaves index 0 current, and lang_index() then returns 0.
    set_language(0);
    settings.language = cut_utf8(code, LANGUAGE_CODE_MAX);
    if (from_command_line)
        settings.save_settings();

    const int index = language_for_code(settings.language);
    if (index >= 0)
        set_language(index);
    return lang_index();
}

}  // namespace qv
