/*
 * Checks how history entries read in the user's language: the unit serial written as the main
 * window writes it, and stored action names translated into the current language, with names that
 * have no translation shown as stored.
 */
#include "safety/history_texts.h"

#include <gtest/gtest.h>

#include "i18n/ui_text.h"

namespace qv {
namespace {

TEST(HistoryTexts, SerialReadsAsOnTheMainWindow)
{
    EXPECT_EQ(unit_serial_text(1234), "220000001234");
    EXPECT_EQ(unit_serial_text(0), "220000000000");
    EXPECT_EQ(unit_serial_text(4294967294u), "224294967294");
}

TEST(HistoryTexts, ActionsFollowTheLanguageAndUnknownOnesStayAsStored)
{
    struct Restore {
        // Switches back to language 0 on every exit from the test, so German does not carry into
        // later tests.
        ~Restore() { set_language(0); }
    } restore;
    set_language(find_language("de"));
    const struct {
        const char* action;
        const char* shown;
    } cases[] = {
        {"save", "Speichern"},   {"restore", "Wiederherstellung"}, {"flash", "Flashen"},
        {"backup", "Sicherung"}, {"prepare", "prepare"},           {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history_action_text(c.action), c.shown) << c.action;
}

}  // namespace
}  // namespace qv
