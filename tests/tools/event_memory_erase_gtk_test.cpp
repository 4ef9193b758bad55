// "Erase" in the event memory window as a person at the keyboard meets it:
// the window does not open with the focus on it, and it asks before it
// erases, with No as the answer Enter gives (the alarm causes may be
// evidence). In the running program against the simulated unit.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

#include "app/application_gtk.h"
#include "i18n/ui_text.h"
#include "sim/sim_bus.h"
#include "sim/sim_event_memory.h"
#include "support/gtk_helpers.h"
#include "support/keyboard_gtk.h"
#include "support/program_rig_gtk.h"
#include "tools/event_memory_window_gtk.h"

namespace qv {
namespace {

class EventMemoryEraseTest : public ::testing::Test, protected test::ProgramRig {
protected:
    EventMemoryWindow* event_memory = nullptr;
    int saved_language = lang_index();

    void SetUp() override
    {
        set_language(0);
        sim_seed_events(bus.unit());
        bus.plug_kind(SimKind::Wide);
        start_program();
        event_memory = app->features.find<EventMemoryWindow>();
        ASSERT_NE(event_memory, nullptr);
        ASSERT_TRUE(run_until(SessionRunning));
        event_memory->open();
        ASSERT_TRUE(event_memory->is_open());
    }
    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }
    // Answers the question that the next step shows with `key`, once it is
    // shown; true when it read `question`.
    void answer_with(guint key, bool& asked)
    {
        test::repeat_until("the erase question", [this, key, &asked] {
            GtkWidget* d = app->dialogs.question_dialog;
            if (!d || !gtk_widget_get_mapped(d))
                return false;
            for (const std::string& t : test::label_texts(d))
                asked = asked || t == ui_text(TXT_ERASE_EVENT_MEMORY_QUESTION);
            test::press_and_release(d, key);
            return true;
        });
    }
};

TEST_F(EventMemoryEraseTest, EraseHasNotTheFirstFocus)
{
    test::pump_events();
    EXPECT_NE(gtk_window_get_focus(GTK_WINDOW(event_memory->event_memory_window)),
              event_memory->erase_button);
}

TEST_F(EventMemoryEraseTest, EraseAsksAndEnterKeepsTheAlarmCauses)
{
    const SimEventCodes before = sim_events(bus.unit());
    ASSERT_NE(before, (SimEventCodes{0, 0, 0}));

    bool asked = false;
    answer_with(GDK_Return, asked);
    gtk_button_clicked(GTK_BUTTON(event_memory->erase_button));
    EXPECT_TRUE(asked);
    EXPECT_EQ(sim_events(bus.unit()), before);

    // Yes erases.
    test::click_later(ui_text(TXT_YES), {}, test::WindowKind::Dialog);
    gtk_button_clicked(GTK_BUTTON(event_memory->erase_button));
    EXPECT_EQ(sim_events(bus.unit()), (SimEventCodes{0, 0, 0}));
}

}  // namespace
}  // namespace qv
