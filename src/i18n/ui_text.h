// The user-interface texts and the language records.
//
// Every text the user sees is taken by number from the current language's
// table: ui_text(n). The tables live as data in texts/<code>.txt, are
// compiled into the program and are parsed once, on the first lookup.
// Names for the numbers: text_ids.h.
#pragma once
#include <iterator>
#include <string_view>

#include "i18n/text_ids.h"

namespace qv {

// One more than the highest named text number: a new text named in
// text_ids.h (and given in texts/) counts without a change here.
constexpr int highest_text_number()
{
    int highest = -1;
    for (const TextIdName& t : ALL_TEXT_IDS)
        highest = text_number(t.id) > highest ? text_number(t.id) : highest;
    return highest;
}
constexpr int UI_TEXT_COUNT = highest_text_number() + 1;

// The current language's text `id`; "" for a number outside 0..UI_TEXT_COUNT - 1. The
// pointer stays valid for the life of the program.
const char* ui_text(TextId id);

// Text `id` of language `lang` (an index into lang_table); "" when either
// is out of range.
const char* ui_text_in(int lang, TextId id);

struct LanguageRecord {
    const char* code;       // language code used with "--lang" and in the settings file
    const char* menu_name;  // the language's own name, for the Language menu
};

// The built-in languages, in menu order: X(code, the language's own name).
// Record 0 (English) is the default. Each language's table is the file
// texts/<code>.txt, compiled into the program.
#define QV_LANGUAGES(X) \
    X(en, "English")    \
    X(pl, "Polski")     \
    X(de, "Deutsch")    \
    X(ru, "Русский")    \
    X(bg, "български")  \
    X(cs, "český")      \
    X(el, "ελληνικά")

// The language records ended by a record whose code is null. The record's
// texts are ui_text_in(index, n); the menu item of record i calls
// select_language(lang_table[i].code) (language.h).
#define QV_LANGUAGE_RECORD(code, name) {#code, name},
inline constexpr LanguageRecord lang_table[] = {
    QV_LANGUAGES(QV_LANGUAGE_RECORD){nullptr, nullptr},
};
#undef QV_LANGUAGE_RECORD
constexpr int LANGUAGE_COUNT = static_cast<int>(std::size(lang_table)) - 1;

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
