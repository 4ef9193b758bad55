// The user-interface texts and the language records.
//
// Every text the user sees is taken by number from the current language's
// table: ui_text(n). The tables live as data in texts/<code>.txt, are
// compiled into the program and are parsed once, on the first lookup.
// Names for the numbers: text_ids.h.
#pragma once
#include <string_view>

#include "i18n/text_ids.h"

namespace qv {

constexpr int UI_TEXT_COUNT = 391;

// The current language's text `id`; "" for a number outside 0..390. The
// pointer stays valid for the life of the program.
const char* ui_text(TextId id);

// Text `id` of language `lang` (an index into lang_table); "" when either
// is out of range.
const char* ui_text_in(int lang, TextId id);

struct LanguageRecord {
    const char* code;       // language code used with "--lang" and in the settings file
    const char* menu_name;  // the language's own name, for the Language menu
};

// The built-in languages, in menu order, ended by a record whose code is
// null. Record 0 (English) is the default. The record's texts are
// ui_text_in(index, n); the menu item of record i calls
// select_language(lang_table[i].code) (language.h).
inline constexpr LanguageRecord lang_table[] = {
    {"en", "English"},
    {"pl", "Polski"},
    {"de", "Deutsch"},
    {"ru", "Русский"},
    {"bg", "български"},
    {"cs", "český"},
    {"el", "ελληνικά"},
    {nullptr, nullptr},
};
constexpr int LANGUAGE_COUNT = 7;

// Index of the current record of lang_table.
int lang_index();

// Makes record `index` current; an index outside the table selects English.
void set_language(int index);

// The index of the record whose code equals `code` exactly (case matters),
// or -1.
int find_language(std::string_view code);

// The text file of language `lang` as compiled into the program ("" for an
// index outside the table).
std::string_view embedded_text_table(int lang);

}  // namespace qv
