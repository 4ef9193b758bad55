// The Language menu marks the language in use: radio items, one per
// language, the one in use active; choosing another passes its code on,
// and while the program stays in its language the mark stays with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_menus_gtk.h"
#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

class LanguageMenu : public ::testing::TestWithParam<int> {
protected:
    int saved_language = lang_index();
    std::vector<std::string> chosen;
    GtkWidget* item = nullptr;

    void SetUp() override
    {
        set_language(GetParam());
        item = build_language_menu([this](std::string_view code) { chosen.emplace_back(code); });
        g_object_ref_sink(item);
    }
    void TearDown() override
    {
        gtk_widget_destroy(item);
        g_object_unref(item);
        test::pump_events();
        set_language(saved_language);
    }
    std::vector<GtkWidget*> items()
    {
        return test::children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)));
    }
    // The indices of the marked items.
    std::vector<int> marked()
    {
        std::vector<int> out;
        const std::vector<GtkWidget*> all = items();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(all[i])))
                out.push_back(static_cast<int>(i));
        return out;
    }
};

TEST_P(LanguageMenu, MarksTheLanguageInUse)
{
    const std::vector<GtkWidget*> all = items();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(LANGUAGE_COUNT));
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(GTK_IS_RADIO_MENU_ITEM(all[i])) << i;
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(all[i]));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), lang_table[i].menu_name);
    }
    EXPECT_EQ(marked(), std::vector<int>{GetParam()});
    EXPECT_TRUE(chosen.empty()) << "marking is no choice";
}

TEST_P(LanguageMenu, ChoosingPassesTheCodeAndTheMarkStaysWithTheLanguageInUse)
{
    const std::vector<GtkWidget*> all = items();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(LANGUAGE_COUNT));
    const int other = (GetParam() + 1) % LANGUAGE_COUNT;
    gtk_menu_item_activate(GTK_MENU_ITEM(all[static_cast<std::size_t>(other)]));
    EXPECT_EQ(chosen, std::vector<std::string>{lang_table[other].code});
    // The choice did not restart the program (the user stayed): the
    // language in use is still the marked one.
    EXPECT_EQ(marked(), std::vector<int>{GetParam()});

    gtk_menu_item_activate(GTK_MENU_ITEM(all[static_cast<std::size_t>(GetParam())]));
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(marked(), std::vector<int>{GetParam()});

    // Once the program runs in the chosen language, a new menu marks it.
    set_language(other);
    GtkWidget* again = build_language_menu([](std::string_view) {});
    g_object_ref_sink(again);
    const std::vector<GtkWidget*> again_items =
        test::children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(again)));
    ASSERT_EQ(again_items.size(), static_cast<std::size_t>(LANGUAGE_COUNT));
    EXPECT_TRUE(gtk_check_menu_item_get_active(
        GTK_CHECK_MENU_ITEM(again_items[static_cast<std::size_t>(other)])));
    EXPECT_FALSE(gtk_check_menu_item_get_active(
        GTK_CHECK_MENU_ITEM(again_items[static_cast<std::size_t>(GetParam())])));
    gtk_widget_destroy(again);
    g_object_unref(again);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageMenu, ::testing::Range(0, LANGUAGE_COUNT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(lang_table[info.param].code);
                         });

}  // namespace
}  // namespace qv
