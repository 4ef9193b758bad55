// The translations themselves: nothing left in English without a reason,
// and times written with the units of the language's own script.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "i18n/text_table.h"
#include "i18n/ui_text.h"

namespace qv {
namespace {

// Parses the embedded table of language index lang into UI_TEXT_COUNT slots, so every number has a
// slot even when it is absent.
ParsedTextTable parsed(int lang)
{
    return parse_text_table(embedded_text_table(lang), UI_TEXT_COUNT);
}

// Holds the listed exceptions keyed by (language code, text number), and one message for each line
// of the list that could not be used.
struct SameAsEnglish {
    std::map<std::pair<std::string, int>, std::string> reasons;  // (code, number) -> reason
    std::vector<std::string> errors;
};

// texts/same_as_english.txt: "<code> <number> <reason>" per line, '#' comments.
SameAsEnglish read_same_as_english(const std::string& path)
{
    SameAsEnglish out;
    std::ifstream in(path);
    // A file that cannot be read gives a single error and an empty map, and the test then fails on
    // both.
    if (!in) {
        out.errors.push_back("cannot read " + path);
        return out;
    }
    std::string line;
    // n counts every line, comments and blank lines included, so each error names the line as it
    // stands in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string code, reason;
        int number = -1;
        words >> code >> number;
        // The rest of the line, with its leading blank, becomes the reason. After a failed read of
        // the number nothing is taken, so the reason stays empty and the line is rejected below.
        std::getline(words, reason);
        // Requiring an index above 0 rejects "en" itself as well as unknown codes, for which
        // find_language returns -1.
        const bool known = find_language(code) > 0;
        if (!known || number < 0 || number >= UI_TEXT_COUNT ||
            reason.find_first_not_of(' ') == std::string::npos) {
            out.errors.push_back("line " + std::to_string(n) + ": " + line);
            continue;
        }
        // A repeated (code, number) pair keeps its first reason and is reported.
        if (!out.reasons.emplace(std::make_pair(code, number), reason).second)
            out.errors.push_back("line " + std::to_string(n) + " repeats an entry: " + line);
    }
    return out;
}

TEST(Translations, AnEntryReadsAsInEnglishOnlyWithAListedReason)
{
    const SameAsEnglish same =
        read_same_as_english(std::string(QV_SOURCE_DIR) + "/src/i18n/texts/same_as_english.txt");
    for (const std::string& e : same.errors)
        ADD_FAILURE() << "same_as_english.txt " << e;
    // This stops the test from passing when nothing at all was read from the list.
    ASSERT_FALSE(same.reasons.empty());
    const ParsedTextTable en = parsed(0);
    for (int l = 1; l < LANGUAGE_COUNT; ++l) {
        const std::string code = lang_table[l].code;
        const ParsedTextTable t = parsed(l);
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            const bool listed = same.reasons.count({code, n}) > 0;
            // A text that is absent does not count as equal, so a missing entry is never taken for
            // English.
            const bool equal = t.present[n] && t.texts[n] == en.texts[n];
            if (equal && !listed)
                ADD_FAILURE() << code << " text " << n << " is left in English: \"" << en.texts[n]
                              << "\"";
            // The check works in both directions, so a list entry whose text has since been
            // translated also fails.
            if (listed && !equal)
                ADD_FAILURE() << code << " text " << n << " is listed as English but reads \""
                              << t.texts[n] << "\"";
        }
    }
}

TEST(Translations, TimesUseTheUnitsOfTheLanguagesScript)
{
    // A number followed by an English time unit ("500ms", "30s.", "1s-99min").
    const std::regex english_unit(R"((^|[^%\w])\d+([.,]\d+)? ?(ms|s|min)([^\w]|$))");
    // A digit, a decimal point and a time unit in Latin, Cyrillic or Greek letters, such as "0.5
    // s". This is checked in every language other than English.
    const std::regex decimal_point(R"(\d\.\d+ ?(s|ms|с|мс|δευτ))");
    // Only these codes must not use English units; the other languages share the Latin units.
    const std::set<std::string> own_script = {"ru", "bg", "el"};
    int english_times = 0;
    const ParsedTextTable en = parsed(0);
    for (int n = 0; n < UI_TEXT_COUNT; ++n)
        english_times += std::regex_search(en.texts[n], english_unit);
    // If the pattern stopped matching English, the per-language check would pass without testing
    // anything.
    EXPECT_GE(english_times, 30) << "the check below must have times to look at";
    for (int l = 1; l < LANGUAGE_COUNT; ++l) {
        const std::string code = lang_table[l].code;
        const ParsedTextTable t = parsed(l);
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            if (own_script.count(code))
                EXPECT_FALSE(std::regex_search(t.texts[n], english_unit))
                    << code << " text " << n << ": \"" << t.texts[n] << "\"";
            // Unlike the unit check, this one covers every translated language.
            EXPECT_FALSE(std::regex_search(t.texts[n], decimal_point))
                << code << " text " << n << " writes a decimal point: \"" << t.texts[n] << "\"";
        }
    }
}

}  // namespace
}  // namespace qv
