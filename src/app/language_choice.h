// Choosing the language at start-up, from the command line, the settings
// file or the locale.
#pragma once
#include "app/command_line.h"
#include "i18n/language.h"
#include "settings/settings.h"

namespace qv {

// Runs after the settings file is loaded and before any text is used. The
// code comes from "--lang", else from settings.language, else from the
// locale. The code, cut to 19 bytes, becomes settings.language, and the
// settings file is written when it came from the command line. No match
// (or no code at all) keeps English. Also keeps the program path and
// "tavisk" for restarts. Returns the chosen lang_table index, which is also
// made current.
int choose_language(const CommandLine& cl, Settings& settings, const EnvReader& env = system_env);

}  // namespace qv
