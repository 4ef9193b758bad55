// The tools panel and the event memory window in the real main window,
// wired to the application as the program wires them, against the
// simulated unit on virtual time.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "sim/sim_bus.h"
#include "sim/sim_event_memory.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/event_memory_window_gtk.h"
#include "tools/tools_panel_gtk.h"
#include "ui/change_marks_gtk.h"

namespace qv {
namespace {

using test::children;

// Packing values of one box child as packing() reads them back.
struct Packing {
    gboolean expand = FALSE;
    gboolean fill = FALSE;
    guint padding = 0;
};

// The pack type is queried but dropped, since the tests compare only expand, fill and padding.
Packing packing(GtkWidget* box, GtkWidget* child)
{
    Packing p;
    GtkPackType type;
    gtk_box_query_child_packing(GTK_BOX(box), child, &p.expand, &p.fill, &p.padding, &type);
    return p;
}

// Text of a button's label child, or an empty string when the child is missing or is not a label.
std::string button_text(GtkWidget* button)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
    return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// Runs the real application through ProgramRig, then replaces each tool button's action with one
// that records a name in actions_run, so clicks can be checked without opening the real tools.
class ToolsPanelTest : public ::testing::Test, protected test::ProgramRig {
protected:
    ToolsPanel* tools = nullptr;
    EventMemoryWindow* event_memory = nullptr;
    std::vector<std::string> actions_run;
    // Taken when the fixture is built, before SetUp switches to language 0 for the English texts,
    // and restored in TearDown.
    int saved_language = lang_index();

    void SetUp() override
    {
        set_language(0);
        // The events are seeded on the unit before it is plugged and the program started, so the
        // first event memory reply already carries them.
        sim_seed_events(bus.unit());
        bus.plug_kind(SimKind::Wide);
        start_program();
        // The application's own panel and window, as it wires them.
        tools = app->features.find<ToolsPanel>();
        event_memory = app->features.find<EventMemoryWindow>();
        ASSERT_NE(tools, nullptr);
        ASSERT_NE(event_memory, nullptr);
        // Each declared button again, with an action that records its click.
        const std::pair<TextId, const char*> recorded[] = {
            {TXT_SIGNAL_MONITOR, "signal monitor"},
            {TXT_DEFAULT_SETTINGS, "defaults"},
            {TXT_LOAD, "load"},
            {TXT_DIAGNOSTICS, "diagnostics"},
            {TXT_SAVE, "save"},
            {TXT_ADDITIONAL_MODULES, "additional modules"},
        };
        // The declarations are copied by value before any is re-added, so the loop below does not
        // walk the list it adds to.
        std::vector<ToolButtonDeclaration> declared;
        for (const ToolButtonDeclaration* b : app->features.tool_buttons())
            declared.push_back(*b);
        for (ToolButtonDeclaration b : declared) {
            // Event memory records and still opens the real window, because its tests read that
            // window; a button whose text matches nothing here keeps its declared action.
            if (b.text == TXT_EVENT_MEMORY) {
                b.action = [this] {
                    actions_run.push_back("event memory");
                    event_memory->open();
                };
            } else {
                for (const auto& [text, name] : recorded)
                    if (b.text == text)
                        b.action = [this, name = std::string(name)] {
                            actions_run.push_back(name);
                        };
            }
            app->features.add_tool_button(b);
        }

        // The panel is only built once the session runs with an accepted unit, so its pointer is
        // checked after run_until.
        ASSERT_TRUE(run_until(SessionRunning));
        ASSERT_NE(tools->tools_panel, nullptr) << "built when the unit was accepted";
    }

    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }

    // Each app->turn() is one main-loop turn, the step in which event memory requests go out and
    // replies arrive.
    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            app->turn();
    }

    // Current text of each event memory entry, in entry order.
    std::array<std::string, EVENT_COUNT> shown()
    {
        std::array<std::string, EVENT_COUNT> out;
        for (int i = 0; i < EVENT_COUNT; ++i)
            out[i] = gtk_entry_get_text(GTK_ENTRY(event_memory->entries[i]));
        return out;
    }

    // Opens the window as a user would, through the panel's Event memory button and so through the
    // recording action set in SetUp.
    void open_event_memory()
    {
        GtkWidget* button = test::find_button(tools->tools_panel, ui_text(TXT_EVENT_MEMORY));
        ASSERT_NE(button, nullptr);
        gtk_button_clicked(GTK_BUTTON(button));
        ASSERT_TRUE(event_memory->is_open());
    }
};

// The panel fills the content box and holds one homogeneous row of four columns between two
// expanding 5×5 spacer labels; each column holds two 200×30 cells with padding 3.
TEST_F(ToolsPanelTest, EightButtonsInFourColumns)
{
    GtkWidget* panel = tools->tools_panel;
    ASSERT_NE(panel, nullptr);
    Packing in_content = packing(app->window.content_box, panel);
    EXPECT_TRUE(in_content.expand);
    EXPECT_TRUE(in_content.fill);

    // Spacer, row, spacer: the spacers take the spare height on both sides.
    std::vector<GtkWidget*> parts = children(panel);
    ASSERT_EQ(parts.size(), 3u);
    for (GtkWidget* spacer : {parts[0], parts[2]}) {
        ASSERT_TRUE(GTK_IS_LABEL(spacer));
        gint w = 0, h = 0;
        gtk_widget_get_size_request(spacer, &w, &h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 5);
        EXPECT_TRUE(packing(panel, spacer).expand);
    }
    GtkWidget* row = parts[1];
    ASSERT_TRUE(GTK_IS_HBOX(row));
    EXPECT_FALSE(packing(panel, row).expand);
    EXPECT_TRUE(gtk_box_get_homogeneous(GTK_BOX(row))) << "columns spread evenly";

    // One column's two cells: text id, the English text expected under language 0, and the name
    // its recording action pushes; a missing lower text means that cell is an empty label.
    struct Column {
        TextId upper;
        const char* upper_english;
        const char* upper_action;
        std::optional<TextId> lower;  // none: the empty label
        const char* lower_english;
        const char* lower_action;
    };
    const Column expected[] = {
        {TXT_SIGNAL_MONITOR, "Signal monitor", "signal monitor", TXT_DEFAULT_SETTINGS,
         "Default settings", "defaults"},
        {TXT_EVENT_MEMORY, "Event memory", "event memory", TXT_LOAD, "Load", "load"},
        {TXT_DIAGNOSTICS, "Diagnostics", "diagnostics", TXT_SAVE, "Save", "save"},
        {TXT_ADDITIONAL_MODULES, "Additional modules", "additional modules", std::nullopt, "",
         nullptr},
    };
    std::vector<GtkWidget*> columns = children(row);
    ASSERT_EQ(columns.size(), std::size(expected));
    int buttons = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        Packing col = packing(row, columns[c]);
        EXPECT_TRUE(col.expand);
        std::vector<GtkWidget*> cells = children(columns[c]);
        ASSERT_EQ(cells.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const std::optional<TextId> text = k == 0 ? expected[c].upper : expected[c].lower;
            const char* english = k == 0 ? expected[c].upper_english : expected[c].lower_english;
            const char* action = k == 0 ? expected[c].upper_action : expected[c].lower_action;
            GtkWidget* cell = cells[k];
            gint w = 0, h = 0;
            gtk_widget_get_size_request(cell, &w, &h);
            EXPECT_EQ(w, 200);
            EXPECT_EQ(h, 30);
            EXPECT_EQ(packing(columns[c], cell).padding, 3u);
            if (!text) {
                ASSERT_TRUE(GTK_IS_LABEL(cell));
                EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(cell)), "");
                continue;
            }
            ASSERT_TRUE(GTK_IS_BUTTON(cell));
            ++buttons;
            // Checked both through ui_text and against the literal English, so a wrong text id and
            // a wrong translation both fail.
            EXPECT_EQ(button_text(cell), ui_text(*text));
            EXPECT_EQ(button_text(cell), english);
            // Cleared before each click so exactly one recorded name is expected; the event memory
            // button is skipped because its action opens the window.
            actions_run.clear();
            if (*text == TXT_EVENT_MEMORY)
                continue;  // opens a window; its own test clicks it
            gtk_button_clicked(GTK_BUTTON(cell));
            EXPECT_EQ(actions_run, std::vector<std::string>{action});
        }
    }
    // Four columns of two cells give eight places, one of them the empty label.
    EXPECT_EQ(buttons, 7) << "seven buttons and the empty cell make the eight places";
}

// The Save button is shared with the application's save mark; each way the panel goes away must
// clear both the panel's pointer and the mark's.
TEST_F(ToolsPanelTest, SaveButtonGoesToTheSaveMarkAndLeavesWithThePanel)
{
    GtkWidget* save = test::find_button(tools->tools_panel, ui_text(TXT_SAVE));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(tools->save_button, save);
    EXPECT_EQ(app->save_mark.save_button(), save);

    tools->destroy();
    EXPECT_EQ(tools->tools_panel, nullptr);
    EXPECT_EQ(tools->save_button, nullptr);
    EXPECT_EQ(app->save_mark.save_button(), nullptr);
    app->save_mark.mark();  // nothing to paint: must not touch the dead button
    EXPECT_FALSE(app->save_mark.marked());

    // Built again (the next unit), then destroyed with the box around it.
    tools->build(app->window.content_box);
    ASSERT_NE(tools->save_button, nullptr);
    EXPECT_EQ(app->save_mark.save_button(), tools->save_button);
    // Counting the content box's children before and after a second build shows the old panel is
    // removed, not left beside the new one.
    const size_t in_box = children(app->window.content_box).size();
    tools->build(app->window.content_box);
    EXPECT_EQ(children(app->window.content_box).size(), in_box)
        << "a second build replaces the first panel";
    EXPECT_EQ(app->save_mark.save_button(), tools->save_button);
    // Destroying the panel widget directly, not through tools->destroy(), must clear the same
    // three pointers.
    gtk_widget_destroy(tools->tools_panel);
    EXPECT_EQ(tools->tools_panel, nullptr);
    EXPECT_EQ(tools->save_button, nullptr);
    EXPECT_EQ(app->save_mark.save_button(), nullptr);
}

TEST_F(ToolsPanelTest, EventMemoryWindowShowsTheUnitsEventsAndErases)
{
    open_event_memory();
    GtkWidget* window = event_memory->event_memory_window;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Event memory");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window)));
    for (GtkWidget* entry : event_memory->entries) {
        gint w = 0, h = 0;
        gtk_widget_get_size_request(entry, &w, &h);
        EXPECT_EQ(w, 350);
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
    }
    EXPECT_EQ(shown(), (std::array<std::string, 3>{"", "", ""})) << "empty until the first reply";
    const std::vector<std::string> labels = test::label_texts(window);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Event memory"), labels.end());
    // Every widget keeps a margin of 10 from the window's edges.
    test::pump_events();
    // Allocations are read only after pending events are processed; containers are skipped, and
    // labels, entries and buttons are checked against the 10-pixel margin.
    for (GtkWidget* w : test::all_widgets(window)) {
        if (w == window || (!GTK_IS_LABEL(w) && !GTK_IS_ENTRY(w) && !GTK_IS_BUTTON(w)))
            continue;
        EXPECT_GE(w->allocation.x, 10);
        EXPECT_GE(w->allocation.y, 10);
        EXPECT_LE(w->allocation.x + w->allocation.width, window->allocation.width - 10);
        EXPECT_LE(w->allocation.y + w->allocation.height, window->allocation.height - 10);
    }

    turns(2);  // the first poll asks, the next turn brings the reply
    EXPECT_EQ(shown(), (std::array<std::string, 3>{"FL door", "ignition", "---"}));

    GtkWidget* erase = test::find_button(window, "Erase");
    ASSERT_NE(erase, nullptr);
    // It asks first; Yes erases.
    test::click_later(ui_text(TXT_YES), {}, test::WindowKind::Dialog);
    // The confirmation dialog is modal, so the Yes click is queued before the Erase click that
    // opens it.
    gtk_button_clicked(GTK_BUTTON(erase));
    // The unit's events are cleared as soon as Yes is answered, while the entries keep the old
    // text.
    EXPECT_EQ(sim_events(bus.unit()), (SimEventCodes{0, 0, 0}));
    EXPECT_EQ(shown(), (std::array<std::string, 3>{"FL door", "ignition", "---"}))
        << "the entries wait for the next reply";
    // The entries change only after later turns bring a reply; eight turns are used here.
    turns(8);
    EXPECT_EQ(shown(), (std::array<std::string, 3>{"---", "---", "---"}));

    // Codes from 21 up are numbered alarms carrying their code.
    sim_set_events(bus.unit(), {0x14, 0x15, 0xFF});
    turns(8);
    // 0x14 is code 20, shown by name; 0x15 (21) and 0xFF (255) show as numbered alarms with the
    // decimal code.
    EXPECT_EQ(shown(),
              (std::array<std::string, 3>{"programmer connected", "Alarm no 21", "Alarm no 255"}));
}

TEST_F(ToolsPanelTest, EventMemoryWindowIsOneAndClosesWithTheConnection)
{
    open_event_memory();
    GtkWidget* first = event_memory->event_memory_window;
    open_event_memory();
    EXPECT_EQ(event_memory->event_memory_window, first) << "raised, not created again";

    // The close button destroys it; then the loop stops polling it.
    gtk_widget_destroy(first);
    EXPECT_FALSE(event_memory->is_open());
    // The window's poll count; unchanged over three turns means the destroyed window is no longer
    // polled.
    const uint64_t counted = event_memory->memory.poll_counter;
    turns(3);
    EXPECT_EQ(event_memory->memory.poll_counter, counted);

    open_event_memory();
    bus.unplug();
    // Unplugging sends the session back to searching, which closes this window with the other tool
    // windows and clears its entries.
    ASSERT_TRUE(run_until(SessionSearching, 5));
    EXPECT_FALSE(event_memory->is_open()) << "closed with every tool window";
    EXPECT_EQ(event_memory->entries[0], nullptr);

    // Without a programmer the button does nothing.
    event_memory->open();
    // With no programmer connected, open() leaves the window closed.
    EXPECT_FALSE(event_memory->is_open());
}

}  // namespace
}  // namespace qv
