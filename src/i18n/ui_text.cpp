/*
 * Serves the user-interface texts by language index. Each language's embedded text file is parsed
 * at most once, on first lookup, into a fixed array of UI_TEXT_COUNT strings owned by a
 * function-local static Tables. Building any other language first builds English (record 0). Where
 * a translation is missing, or its printf conversions differ from English, the English text is
 * used instead. The current language is a relaxed atomic index that ui_text reads on every call.
 */
#include "i18n/ui_text.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "i18n/text_table.h"

// Compiled in by cmake/data_texts.cmake.
#define QV_DECLARE_TEXTS(code, name)              \
    extern const unsigned char qv_texts_##code[]; \
    extern const std::size_t qv_texts_##code##_size;
// Expands to one extern pair per language, e.g. qv_texts_en and qv_texts_en_size.
QV_LANGUAGES(QV_DECLARE_TEXTS)
#undef QV_DECLARE_TEXTS

namespace qv {

namespace {

std::string_view view(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

using LanguageTexts = std::array<std::string, UI_TEXT_COUNT>;

// Each language's table is parsed on its first use: at start-up that is
// English and the chosen language only.
class Tables {
public:
    const LanguageTexts& get(int lang)
    {
        // call_once makes concurrent first lookups of one language wait for a single build. lang_
        // never changes size and is never rebuilt, so the c_str pointers handed out by ui_text_in
        // stay valid.
        std::call_once(once_[lang], [this, lang] { build(lang); });
        return lang_[lang];
    }

private:
    void build(int lang)
    {
        ParsedTextTable t = parse_text_table(embedded_text_table(lang), UI_TEXT_COUNT);
        if (lang == 0) {
            for (int n = 0; n < UI_TEXT_COUNT; ++n)
                lang_[0][n] = std::move(t.texts[n]);
            return;
        }
        // A nested call_once on English's own flag builds it if needed. Language 0 returned above,
        // so this never re-enters the flag that is already running.
        const LanguageTexts& en = get(0);
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            // A missing translation, or one whose printf conversions differ
            // from English (it would be filled with the wrong arguments),
            // reads as the English text.
            bool usable = t.present[n] && same_printf_conversions(t.texts[n], en[n]);
            // en[n] is copied, not moved, because English's table stays in use.
            lang_[lang][n] = usable ? std::move(t.texts[n]) : en[n];
        }
    }

    std::array<LanguageTexts, LANGUAGE_COUNT> lang_;
    std::array<std::once_flag, LANGUAGE_COUNT> once_;
};

Tables& tables()
{
    static Tables t;
    return t;
}

// Relaxed order is enough here: only the index is shared, and the tables are guarded by their
// call_once flags.
std::atomic<int> current_lang{0};

}  // namespace

std::string_view embedded_text_table(int lang)
{
#define QV_TEXT_VIEW(code, name) view(qv_texts_##code, qv_texts_##code##_size),
    static const std::string_view tables[] = {QV_LANGUAGES(QV_TEXT_VIEW)};
#undef QV_TEXT_VIEW
    if (lang < 0 || lang >= LANGUAGE_COUNT)
        return {};
    return tables[lang];
}

const char* ui_text_in(int lang, TextId id)
{
    const int n = text_number(id);
    if (lang < 0 || lang >= LANGUAGE_COUNT || n < 0 || n >= UI_TEXT_COUNT)
        return "";
    // Both indices are checked before they reach once_ and lang_, which have no bounds check.
    return tables().get(lang)[n].c_str();
}

const char* ui_text(TextId id)
{
    return ui_text_in(current_lang.load(std::memory_order_relaxed), id);
}

int lang_index()
{
    return current_lang.load(std::memory_order_relaxed);
}

void set_language(int index)
{
    // An index outside the table falls back to 0 instead of being stored.
    current_lang.store(index >= 0 && index < LANGUAGE_COUNT ? index : 0, std::memory_order_relaxed);
}

int find_language(std::string_view code)
{
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
        if (code == lang_table[i].code)
            return i;
    return -1;
}

}  // namespace qv
