// Edits on the settings pages that are not saved to the unit are asked
// about, in the real program against the simulated unit, before anything
// would drop them: closing the window, another language, "Load", "Default
// settings" and "Load configuration from file". Save writes them to the
// unit and goes on, Discard goes on without writing, Cancel keeps them and
// does nothing else. Without edits nothing is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "settings/temp_dir.h"
#include "sim/sim_config.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

enum class Action { Close, Language, LoadFromUnit, Defaults, LoadFromFile };
enum class Edit { None, Siren, BadCanLevel };
// The answer to the question; None: no question may come.
enum class Answer { None, Save, Discard, Cancel };

struct UnsavedCase {
    const char* name;
    Action action;
    Edit edit;
    Answer answer;
    // What the test expects: the action went on; the unit was written.
    bool goes_on;
    bool unit_written;
};

const UnsavedCase CASES[] = {
    {"CloseSave", Action::Close, Edit::Siren, Answer::Save, true, true},
    {"CloseDiscard", Action::Close, Edit::Siren, Answer::Discard, true, false},
    {"CloseCancel", Action::Close, Edit::Siren, Answer::Cancel, false, false},
    {"CloseUnedited", Action::Close, Edit::None, Answer::None, true, false},
    {"CloseSaveRefused", Action::Close, Edit::BadCanLevel, Answer::Save, false, false},
    {"LanguageSave", Action::Language, Edit::Siren, Answer::Save, true, true},
    {"LanguageDiscard", Action::Language, Edit::Siren, Answer::Discard, true, false},
    {"LanguageCancel", Action::Language, Edit::Siren, Answer::Cancel, false, false},
    {"LanguageUnedited", Action::Language, Edit::None, Answer::None, true, false},
    {"LoadSave", Action::LoadFromUnit, Edit::Siren, Answer::Save, true, true},
    {"LoadDiscard", Action::LoadFromUnit, Edit::Siren, Answer::Discard, true, false},
    {"LoadCancel", Action::LoadFromUnit, Edit::Siren, Answer::Cancel, false, false},
    {"LoadUnedited", Action::LoadFromUnit, Edit::None, Answer::None, true, false},
    {"DefaultsDiscard", Action::Defaults, Edit::Siren, Answer::Discard, true, false},
    {"DefaultsCancel", Action::Defaults, Edit::Siren, Answer::Cancel, false, false},
    {"DefaultsUnedited", Action::Defaults, Edit::None, Answer::None, true, false},
    {"FileSave", Action::LoadFromFile, Edit::Siren, Answer::Save, true, true},
    {"FileDiscard", Action::LoadFromFile, Edit::Siren, Answer::Discard, true, false},
    {"FileCancel", Action::LoadFromFile, Edit::Siren, Answer::Cancel, false, false},
};

TextId answer_text(Answer a)
{
    switch (a) {
    case Answer::Save: return TXT_SAVE;
    case Answer::Discard: return TXT_DISCARD;
    default: return TXT_CANCEL;
    }
}

class UnsavedEditsTest : public ::testing::TestWithParam<UnsavedCase>, protected test::ProgramRig {
protected:
    test::TempDir dir;
    SettingsPages* pages = nullptr;
    std::vector<std::string> restarted;
    int ended = 0;
    // What the question window showed, when one came.
    std::vector<std::string> asked;
    bool chooser_shown = false;

    void SetUp() override
    {
        sim_seed_config(bus.unit());
        bus.plug_kind(SimKind::Wide);
        options.restart_in_language = [this](std::string_view code) {
            restarted.emplace_back(code);
        };
        options.end_program = [this] { ++ended; };
        Settings settings(dir.file(".quorvelix"));
        settings.config_folder = dir.path();
        start_program(std::move(settings));
        pages = app->features.find<SettingsPages>();
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(run_until(SessionRunning));
        gtk_widget_show_all(app->window.main_window);
        test::pump_events();
        app->dialogs.destroy_message_window();
    }
    void TearDown() override { stop_program(); }

    GtkWidget* siren() { return pages->combo(ConfigField::Siren); }

    // The question's answer, pressed in the question window itself (the
    // tools panel behind it has a "Save" of its own).
    void answer_later(Answer answer)
    {
        test::repeat_until("the question about unsaved edits", [this, answer] {
            GtkWidget* w = app->dialogs.message_window;
            if (!w || !gtk_widget_get_visible(w))
                return false;
            GtkWidget* button = test::find_button(w, ui_text(answer_text(answer)));
            if (!button)
                return false;
            asked = test::label_texts(w);
            gtk_button_clicked(GTK_BUTTON(button));
            return true;
        });
    }
    // Closes the configuration file chooser when it comes.
    void cancel_chooser_later()
    {
        test::repeat_until("the file chooser", [this] {
            for (GtkWidget* w : test::visible_toplevels())
                if (GTK_IS_FILE_CHOOSER_DIALOG(w)) {
                    chooser_shown = true;
                    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
                    return true;
                }
            return false;
        });
    }

    void run(Action action)
    {
        switch (action) {
        case Action::Close: {
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            event->any.window = GDK_WINDOW(g_object_ref(app->window.main_window->window));
            gboolean handled = FALSE;
            g_signal_emit_by_name(app->window.main_window, "delete-event", event, &handled);
            gdk_event_free(event);
            break;
        }
        case Action::Language: app->choose_language("de"); break;
        case Action::LoadFromUnit: app->features.run_tool_button(TXT_LOAD); break;
        case Action::Defaults: app->features.run_tool_button(TXT_DEFAULT_SETTINGS); break;
        case Action::LoadFromFile: app->features.run_menu_action(TXT_LOAD_CONFIG_FROM_FILE); break;
        }
    }

    // Whether the action went on past the question.
    bool went_on(Action action)
    {
        switch (action) {
        case Action::Close: return ended == 1;
        case Action::Language: return restarted == std::vector<std::string>{"de"};
        case Action::LoadFromUnit: return message_shows(TXT_CONFIG_LOADED);
        case Action::Defaults: return message_shows(TXT_DEFAULTS_LOADED);
        case Action::LoadFromFile: return chooser_shown;
        }
        return false;
    }
    bool message_shows(TextId text)
    {
        GtkWidget* w = app->dialogs.message_window;
        if (!w)
            return false;
        for (const std::string& label : test::label_texts(w))
            if (label == ui_text(text))
                return true;
        return false;
    }
};

TEST_P(UnsavedEditsTest, AskedBeforeTheEditsAreLost)
{
    const UnsavedCase& c = GetParam();
    const auto before = bus.unit().memory;
    int edited = -1;
    if (c.edit == Edit::Siren) {
        const int loaded = gtk_combo_box_get_active(GTK_COMBO_BOX(siren()));
        edited = loaded == 0 ? 1 : 0;
        gtk_combo_box_set_active(GTK_COMBO_BOX(siren()), edited);
    } else if (c.edit == Edit::BadCanLevel) {
        gtk_entry_set_text(GTK_ENTRY(pages->can_level_field), "abc");
    }
    test::pump_events();
    ASSERT_EQ(app->save_mark.marked(), c.edit != Edit::None);

    // Without edits a question would only be answered so that the test
    // can see it came.
    answer_later(c.answer == Answer::None ? Answer::Cancel : c.answer);
    if (c.action == Action::LoadFromFile && c.goes_on)
        cancel_chooser_later();
    run(c.action);
    test::pump_events();
    if (c.answer == Answer::None)
        test::cancel_pending_helpers();

    if (c.answer == Answer::None) {
        EXPECT_TRUE(asked.empty());
    } else {
        ASSERT_FALSE(asked.empty()) << "no question came";
        EXPECT_NE(std::find(asked.begin(), asked.end(), ui_text(TXT_SAVE_CHANGES_QUESTION)),
                  asked.end());
    }
    EXPECT_EQ(went_on(c.action), c.goes_on);
    EXPECT_EQ(bus.unit().memory != before, c.unit_written);
    if (!c.goes_on) {
        // Cancel (or a Save that was refused) keeps the edits where they were.
        EXPECT_TRUE(app->save_mark.marked());
        if (c.edit == Edit::Siren) {
            EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(siren())), edited);
        }
        EXPECT_TRUE(restarted.empty());
        EXPECT_EQ(ended, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsavedEditsTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<UnsavedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv
