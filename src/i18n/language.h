// The language of the user's locale, and switching to another language.
// The language is fixed for the life of the process: a change from the
// menu starts a new instance with "--lang CODE" and ends this one, so no
// window ever has to be re-labelled.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Reads an environment variable like getenv: null or "" when it is not set.
using EnvReader = std::function<const char*(const char* name)>;

// getenv.
const char* system_env(const char* name);

// The language part of the user's locale: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, cut before any "." or "@" ("pl_PL.UTF-8" gives
// "pl_PL"). "" when none is set or the locale is "C" or "POSIX", which name
// no language.
std::string locale_language_code(const EnvReader& env);

// The lang_table index for a language code as saved or given with
// "--lang": the code is cut at its first "_" and compared exactly with the
// table's codes; -1 for no match.
int language_for_code(std::string_view code);

// The codes of the language table in its order, for messages: "en, pl,
// de, ...".
std::string language_codes_text();

// Menu action of a language record: nothing when `code` is the current
// language's code, otherwise restart_program(code).
void select_language(std::string_view code);

}  // namespace qv
