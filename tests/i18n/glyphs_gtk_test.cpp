// The program's shared fonts and the letters of every language: each font
// asks for Liberation with DejaVu behind it, and every text of every
// language, laid out in each of those fonts, draws every character with a
// real glyph of one of the families asked for (no empty box, no letter
// borrowed from some other font on the machine).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/fonts_gtk.h"

namespace qv {
namespace {

struct AskedFont {
    const char* name;
    PangoFontDescription* Fonts::*member;
    const char* families;
    int points;
    PangoWeight weight;
};

constexpr const char* SANS = "Liberation Sans,DejaVu Sans";
constexpr const char* MONO = "Liberation Mono,DejaVu Sans Mono";

const AskedFont ASKED[] = {
    {"sans9", &Fonts::sans9, SANS, 9, PANGO_WEIGHT_NORMAL},
    {"sans8", &Fonts::sans8, SANS, 8, PANGO_WEIGHT_NORMAL},
    {"sans7", &Fonts::sans7, SANS, 7, PANGO_WEIGHT_NORMAL},
    {"sans18", &Fonts::sans18, SANS, 18, PANGO_WEIGHT_NORMAL},
    {"sans12", &Fonts::sans12, SANS, 12, PANGO_WEIGHT_NORMAL},
    {"sans10_bold", &Fonts::sans10_bold, SANS, 10, PANGO_WEIGHT_BOLD},
    {"sans14", &Fonts::sans14, SANS, 14, PANGO_WEIGHT_NORMAL},
    {"mono10", &Fonts::mono10, MONO, 10, PANGO_WEIGHT_NORMAL},
};

std::set<std::string> split_families(const char* list)
{
    std::set<std::string> out;
    std::istringstream in(list ? list : "");
    for (std::string f; std::getline(in, f, ',');)
        if (!f.empty())
            out.insert(f);
    return out;
}

TEST(ProgramFonts, AskForLiberationWithDejaVuBehindInTheirSizes)
{
    Fonts fonts;
    fonts.create();
    for (const AskedFont& a : ASKED) {
        SCOPED_TRACE(a.name);
        const PangoFontDescription* f = fonts.*a.member;
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(pango_font_description_get_family(f), a.families);
        EXPECT_EQ(pango_font_description_get_size(f), a.points * PANGO_SCALE);
        EXPECT_FALSE(pango_font_description_get_size_is_absolute(f));
        EXPECT_EQ(pango_font_description_get_weight(f), a.weight);
        EXPECT_EQ(pango_font_description_get_style(f), PANGO_STYLE_NORMAL);
    }
}

// The families of the fonts Pango chose for the runs of `layout`.
std::set<std::string> drawn_families(PangoLayout* layout)
{
    std::set<std::string> out;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (!run || !run->item->analysis.font)
            continue;
        PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
        out.insert(pango_font_description_get_family(d));
        pango_font_description_free(d);
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    return out;
}

TEST(ProgramFonts, EveryTextOfEveryLanguageDrawsOnlyKnownGlyphsOfTheFamiliesAskedFor)
{
    Fonts fonts;
    fonts.create();
    PangoContext* context = gdk_pango_context_get();
    PangoLayout* layout = pango_layout_new(context);
    int laid_out = 0;
    for (const AskedFont& a : ASKED) {
        pango_layout_set_font_description(layout, fonts.*a.member);
        const std::set<std::string> asked = split_families(a.families);
        for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
            // The language's own name in the Language menu, then its texts.
            std::vector<std::string> texts{lang_table[lang].menu_name};
            for (int n = 0; n < UI_TEXT_COUNT; ++n)
                texts.emplace_back(ui_text_in(lang, TextId{n}));
            for (const std::string& text : texts) {
                if (text.empty())
                    continue;
                pango_layout_set_text(layout, text.c_str(), -1);
                ++laid_out;
                const int unknown = pango_layout_get_unknown_glyphs_count(layout);
                EXPECT_EQ(unknown, 0) << a.name << ", " << lang_table[lang].code << ": \"" << text
                                      << "\" has " << unknown << " characters without a glyph";
                for (const std::string& family : drawn_families(layout))
                    EXPECT_TRUE(asked.count(family))
                        << a.name << ", " << lang_table[lang].code << ": \"" << text
                        << "\" is drawn partly in " << family << ", not in " << a.families;
            }
        }
    }
    g_object_unref(layout);
    g_object_unref(context);
    EXPECT_GT(laid_out, LANGUAGE_COUNT * static_cast<int>(std::size(ASKED)) * 100);
}

}  // namespace
}  // namespace qv
