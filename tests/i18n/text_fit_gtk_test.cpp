// Every window in every language under Xvfb: each label's text, as Pango
// lays it out, fits the space GTK gives the label. A text wider than its
// label runs under the neighbouring widget or off the window's edge, which
// the user sees as a cut word. (Each test runs in a fresh HOME.)
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/aux_summary.h"
#include "config/config_feature_gtk.h"
#include "config/firmware_versions.h"
#include "config/prepared_firmware.h"
#include "config/settings_pages_gtk.h"
#include "firmware/flash_progress_gtk.h"
#include "firmware/version_dialog_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "modules/test_windows_gtk.h"
#include "modules/vev_ivador_window_gtk.h"
#include "platform/screen.h"
#include "safety/compare_window_gtk.h"
#include "sim/sim_bus.h"
#include "sim/sim_event_memory.h"
#include "sim/sim_onewire.h"
#include "sim/sim_vev_ivador.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/event_memory.h"
#include "tools/event_memory_window_gtk.h"
#include "tools/signal_monitor_window_gtk.h"
#include "ui/fonts_gtk.h"

namespace qv {
namespace {

// The font family that fontconfig gives for `name`.
std::string resolved_family(const char* name)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* f = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &f) == FcResultMatch)
        family = reinterpret_cast<const char*>(f);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

struct Rect {
    int x, y, width, height;
};

bool inside(const Rect& r, const Rect& outer)
{
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
}

std::string describe(const Rect& r)
{
    std::ostringstream s;
    s << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
    return s.str();
}

// Where a shown label's text does not fit: its laid-out text must lie
// across the label's own width, and wholly inside every container up to the
// nearest scrolled area or the window (above or below the label a taller
// line may use its container's padding, as a button's label does).
std::vector<std::string> clipped_labels(GtkWidget* root)
{
    std::vector<std::string> out;
    for (GtkWidget* w : test::all_widgets(root)) {
        if (!GTK_IS_LABEL(w) || !gtk_widget_get_mapped(w))
            continue;
        const char* text = gtk_label_get_text(GTK_LABEL(w));
        if (!text || !*text)
            continue;
        PangoRectangle logical{};
        pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), nullptr, &logical);
        gint lx = 0, ly = 0;  // in the coordinates of the label's GdkWindow
        gtk_label_get_layout_offsets(GTK_LABEL(w), &lx, &ly);
        Rect textr{lx + logical.x, ly + logical.y, logical.width, logical.height};
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        std::string problem;
        if (textr.x < a.x || textr.x + textr.width > a.x + a.width)
            problem = "label " + describe({a.x, a.y, a.width, a.height});
        for (GtkWidget* p = gtk_widget_get_parent(w); p && problem.empty();
             p = gtk_widget_get_parent(p)) {
            if (GTK_IS_VIEWPORT(p) || GTK_IS_LAYOUT(p) || GTK_IS_SCROLLED_WINDOW(p))
                break;  // scrolled: the rest can be reached
            GtkAllocation pa;
            gtk_widget_get_allocation(p, &pa);
            if (GTK_IS_WINDOW(p)) {
                if (!inside(textr, {0, 0, pa.width, pa.height}))
                    problem = std::string("window ") + describe({0, 0, pa.width, pa.height});
                break;
            }
            if (gtk_widget_get_has_window(p)) {
                // Its children are placed in its own window, at its origin.
                if (!inside(textr, {0, 0, pa.width, pa.height}))
                    problem = std::string(G_OBJECT_TYPE_NAME(p)) + " " +
                              describe({0, 0, pa.width, pa.height});
                textr.x += pa.x;
                textr.y += pa.y;
            } else if (!inside(textr, {pa.x, pa.y, pa.width, pa.height})) {
                problem = std::string(G_OBJECT_TYPE_NAME(p)) + " " +
                          describe({pa.x, pa.y, pa.width, pa.height});
            }
        }
        if (!problem.empty())
            out.push_back("\"" + std::string(text) + "\" (" + std::to_string(logical.width) + "x" +
                          std::to_string(logical.height) + ") does not fit its " + problem);
    }
    return out;
}

// Where a shown read-only entry's text is wider than the entry's text area
// (an editable entry scrolls under the user's cursor; a read-only one shows
// its start and hides the rest).
std::vector<std::string> clipped_entries(GtkWidget* root)
{
    std::vector<std::string> out;
    for (GtkWidget* w : test::all_widgets(root)) {
        if (!GTK_IS_ENTRY(w) || !gtk_widget_get_mapped(w) ||
            gtk_editable_get_editable(GTK_EDITABLE(w)))
            continue;
        const char* text = gtk_entry_get_text(GTK_ENTRY(w));
        if (!text || !*text)
            continue;
        PangoRectangle logical{};
        pango_layout_get_pixel_extents(gtk_entry_get_layout(GTK_ENTRY(w)), nullptr, &logical);
        const GtkBorder* inner = gtk_entry_get_inner_border(GTK_ENTRY(w));
        const int border =
            inner ? inner->left + inner->right : 4;  // GTK's default inner border: 2 + 2
        const int area = gdk_window_get_width(gtk_entry_get_text_window(GTK_ENTRY(w))) - border;
        if (logical.width > area)
            out.push_back("\"" + std::string(text) + "\" (" + std::to_string(logical.width) +
                          " wide) does not fit its read-only entry (" + std::to_string(area) + ")");
    }
    return out;
}

void pump_a_while()
{
    // Allocation and mapping happen in idle handlers; a few rounds settle them.
    for (int i = 0; i < 5; ++i) {
        test::pump_events();
        gdk_window_process_all_updates();
    }
}

void expect_fits(GtkWidget* root, const std::string& where)
{
    ASSERT_NE(root, nullptr) << where;
    pump_a_while();
    int mapped_labels = 0;
    for (GtkWidget* w : test::all_widgets(root))
        mapped_labels += GTK_IS_LABEL(w) && gtk_widget_get_mapped(w);
    EXPECT_GT(mapped_labels, 0) << where << ": nothing shown to measure";
    for (const std::string& p : clipped_labels(root))
        ADD_FAILURE() << lang_table[lang_index()].code << ", " << where << ": " << p;
    for (const std::string& p : clipped_entries(root))
        ADD_FAILURE() << lang_table[lang_index()].code << ", " << where << ": " << p;
}

// The texts of the innermost widget under `root` that still asks for more
// than `width` pixels: the row that makes its container too wide.
std::string widest_inside(GtkWidget* root, int width)
{
    GtkWidget* at = root;
    for (bool deeper = true; deeper;) {
        deeper = false;
        if (!GTK_IS_CONTAINER(at))
            break;
        for (GtkWidget* child : test::children(at)) {
            GtkRequisition r{};
            gtk_widget_get_child_requisition(child, &r);
            if (gtk_widget_get_visible(child) && r.width > width) {
                at = child;
                deeper = true;
                break;
            }
        }
    }
    std::string texts;
    for (const std::string& t : test::label_texts(at))
        texts += (texts.empty() ? "" : " | ") + t;
    GtkRequisition r{};
    gtk_widget_get_child_requisition(at, &r);
    return std::string(G_OBJECT_TYPE_NAME(at)) + " of " + std::to_string(r.width) + " pixels (" +
           texts + ")";
}

// Whether the main window's content needs its horizontal scroll bar: each
// part of the content (menu bar, header, settings pages, tools panel) must
// be no wider than the room the scrolled area gives it. A wider part pushes
// a scroll bar under the pages and its right edge out of sight.
void expect_no_horizontal_scroll(GtkWidget* scrolled, const std::string& where)
{
    ASSERT_NE(scrolled, nullptr) << where;
    pump_a_while();
    GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scrolled));
    ASSERT_TRUE(viewport && GTK_IS_VIEWPORT(viewport)) << where;
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(viewport));
    ASSERT_NE(content, nullptr) << where;
    GtkAllocation room;
    gtk_widget_get_allocation(viewport, &room);
    const int width = room.width - 2 * gtk_widget_get_style(viewport)->xthickness;
    int parts = 0;
    for (GtkWidget* part : test::children(content)) {
        if (!gtk_widget_get_visible(part))
            continue;
        ++parts;
        GtkRequisition wanted{};
        gtk_widget_size_request(part, &wanted);
        if (wanted.width > width)
            ADD_FAILURE() << lang_table[lang_index()].code << ", " << where << ": a "
                          << G_OBJECT_TYPE_NAME(part) << " wants " << wanted.width
                          << " pixels, the window gives " << width
                          << "; the widest: " << widest_inside(part, width);
    }
    EXPECT_GT(parts, 0) << where << ": nothing in the main window";
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled));
    EXPECT_LE(gtk_adjustment_get_upper(h), gtk_adjustment_get_page_size(h))
        << lang_table[lang_index()].code << ", " << where << ": the content scrolls sideways";
}

// Runs `check` on the shown window that has a button labelled `button`,
// from a timer that fires while a blocking dialog handles events, then
// presses that button. Gives up (and fails) after many tries.
void check_then_click(const std::string& button, std::function<void(GtkWidget*)> check)
{
    struct Pending {
        std::string button;
        std::function<void(GtkWidget*)> check;
        int tries = 0;
    };
    g_timeout_add(
        5,
        +[](gpointer d) -> gboolean {
            auto* p = static_cast<Pending*>(d);
            for (GtkWidget* top : test::visible_toplevels())
                if (GtkWidget* b = test::find_button(top, p->button)) {
                    p->check(top);
                    gtk_button_clicked(GTK_BUTTON(b));
                    delete p;
                    return FALSE;
                }
            if (++p->tries > 2000) {
                ADD_FAILURE() << "no window with the button \"" << p->button << "\"";
                // Close whatever blocks, so the test ends instead of waiting.
                for (GtkWidget* top : test::visible_toplevels()) {
                    if (GTK_IS_DIALOG(top))
                        gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_DELETE_EVENT);
                    else if (gtk_window_get_modal(GTK_WINDOW(top)))
                        gtk_widget_destroy(top);
                }
                delete p;
                return FALSE;
            }
            return TRUE;
        },
        new Pending{button, std::move(check)});
}

// The text number whose current-language text is `text`, or -1 (vehicle
// names and other data are not texts).
int text_number(const std::string& text)
{
    for (int n = 0; n < UI_TEXT_COUNT; ++n)
        if (text == ui_text(TextId{n}))
            return n;
    return -1;
}

int text_width(GtkWidget* w, const char* text)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(w, text);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// Every option of every shown combo box: the closed box shows the chosen one
// in its own width. A few English options are longer than their box (the
// English texts are fixed); a translation must not cut an option that the
// English text shows whole.
void expect_options_fit(GtkWidget* root, const std::string& where)
{
    int options = 0;
    for (GtkWidget* w : test::all_widgets(root)) {
        if (!GTK_IS_COMBO_BOX(w) || !gtk_widget_get_mapped(w))
            continue;
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(w));
        ASSERT_NE(view, nullptr);
        GtkAllocation a;
        gtk_widget_get_allocation(view, &a);
        const int room = a.width - 4;  // the text cell's padding: 2 + 2
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
        GtkTreeIter it;
        for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* t = nullptr;
            gtk_tree_model_get(model, &it, 0, &t, -1);
            const std::string text = t ? t : "";
            g_free(t);
            ++options;
            const int width = text_width(view, text.c_str());
            if (width <= room)
                continue;
            const int n = text_number(text);
            const char* english = n >= 0 ? ui_text_in(0, TextId{n}) : text.c_str();
            if (text_width(view, english) > room)
                continue;  // cut in English too
            ADD_FAILURE() << lang_table[lang_index()].code << ", " << where << ": option \"" << text
                          << "\" (" << width << " wide) does not fit its box (" << room << ")";
        }
    }
    EXPECT_GT(options, 0) << where << ": no options to measure";
}

class TextFit : public ::testing::TestWithParam<int>, protected test::ProgramRig {
protected:
    int saved_language = lang_index();
    static inline gchar* saved_font = nullptr;

    static void SetUpTestSuite()
    {
        // The widest of the usual free sans fonts: what fits in it fits in
        // the others too.
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &saved_font, nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-font-name", "DejaVu Sans 10", nullptr);
    }
    static void TearDownTestSuite()
    {
        g_object_set(gtk_settings_get_default(), "gtk-font-name", saved_font, nullptr);
        g_free(saved_font);
        saved_font = nullptr;
    }
    void SetUp() override { set_language(GetParam()); }
    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }
    void check_running_unit(uint16_t firmware)
    {
        const std::string fw =
            "firmware " + std::to_string(firmware >> 8) + "." + std::to_string(firmware & 0xFF);
        bus.unit().set_firmware_version(firmware);
        sim_seed_events(bus.unit());
        bus.plug_kind(SimKind::Wide);
        start_program();
        ASSERT_TRUE(run_until(SessionRunning)) << fw;
        SettingsPages* found = app->features.find<SettingsPages>();
        EventMemoryWindow* event_memory = app->features.find<EventMemoryWindow>();
        ASSERT_NE(found, nullptr);
        ASSERT_NE(event_memory, nullptr);
        SettingsPages& pages = *found;
        ASSERT_NE(pages.settings_notebook, nullptr);
        const int n = gtk_notebook_get_n_pages(GTK_NOTEBOOK(pages.settings_notebook));
        for (int page = 0; page < n; ++page) {
            gtk_notebook_set_current_page(GTK_NOTEBOOK(pages.settings_notebook), page);
            expect_fits(app->window.main_window,
                        fw + ", main window, settings page " + std::to_string(page + 1));
            expect_no_horizontal_scroll(app->window.scrolled, fw + ", main window, settings page " +
                                                                  std::to_string(page + 1));
        }
        // The rows that show only for some values of another row.
        for (GtkWidget* w : test::all_widgets(pages.settings_notebook))
            if (GTK_IS_COMBO_BOX(w)) {
                GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
                const int options = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
                if (options > 0)
                    gtk_combo_box_set_active(GTK_COMBO_BOX(w), options - 1);
            }
        for (int page = 0; page < n; ++page) {
            gtk_notebook_set_current_page(GTK_NOTEBOOK(pages.settings_notebook), page);
            expect_fits(
                app->window.main_window,
                fw + ", main window, last option everywhere, page " + std::to_string(page + 1));
            expect_no_horizontal_scroll(app->window.scrolled, fw +
                                                                  ", main window, last option "
                                                                  "everywhere, page " +
                                                                  std::to_string(page + 1));
        }
        expect_options_fit(pages.settings_notebook, fw + ", settings pages");
        // Every text the AUX summary row can show, on the page that holds it.
        if (GtkWidget* summary = pages.aux_summary_label) {
            for (GtkWidget* page : {pages.page1, pages.page2})
                if (page && gtk_widget_is_ancestor(summary, page))
                    gtk_notebook_set_current_page(
                        GTK_NOTEBOOK(pages.settings_notebook),
                        gtk_notebook_page_num(GTK_NOTEBOOK(pages.settings_notebook), page));
            for (int mode = 0; mode <= AUX_SUMMARY_MODES; ++mode) {
                gtk_label_set_text(GTK_LABEL(summary), ui_text(aux_summary_text({mode})));
                const std::string where = fw + ", main window, AUX summary " + std::to_string(mode);
                expect_fits(app->window.main_window, where);
                expect_no_horizontal_scroll(app->window.scrolled, where);
            }
        }
        event_memory->open();
        ASSERT_TRUE(event_memory->is_open());
        expect_fits(event_memory->event_memory_window, fw + ", event memory window");
        // Every alarm cause the window can show, and a numbered alarm.
        GtkWidget* entry = event_memory->entries[0];
        for (unsigned code = 0; code <= EVENT_NAMED_CODES; ++code) {
            gtk_entry_set_text(GTK_ENTRY(entry),
                               event_text(code == EVENT_NAMED_CODES ? 200 : code).c_str());
            expect_fits(event_memory->event_memory_window,
                        fw + ", event memory window, cause " + std::to_string(code));
        }
    }
};

TEST(TextFitFonts, TheMeasuringFontsComeFromTheSystem)
{
    // The labels are measured in real fonts: the theme's "Sans" resolves to
    // an installed sans font, and every family the program's own fonts ask
    // for is installed, so that the texts are measured in exactly those.
    const std::string sans = resolved_family("Sans");
    EXPECT_FALSE(sans.empty());
    EXPECT_EQ(sans.find("Mono"), std::string::npos) << "Sans resolves to " << sans;
    EXPECT_EQ(sans.find("Serif"), std::string::npos) << "Sans resolves to " << sans;
    for (const char* list : {SANS_FAMILIES, MONO_FAMILIES}) {
        std::istringstream families(list);
        for (std::string family; std::getline(families, family, ',');)
            EXPECT_EQ(resolved_family(family.c_str()), family)
                << "install fonts-liberation2 and fonts-dejavu-core";
    }
    EXPECT_EQ(resolved_family("DejaVu Sans"), "DejaVu Sans") << "install fonts-dejavu-core";
}

TEST_P(TextFit, MainWindowPagesToolsAndEventMemoryOfNewFirmware)
{
    check_running_unit(0x041E);
}

TEST_P(TextFit, MainWindowPagesToolsAndEventMemoryOfOldFirmware)
{
    // The oldest firmware has rows that the newer ones do not.
    check_running_unit(0x0300);
}

TEST_P(TextFit, PrepareDialogRefusalsAndPreparedPages)
{
    start_program();
    int checked = 0;
    check_then_click("OK", [&](GtkWidget* window) {
        expect_fits(window, "prepare dialog");
        ++checked;
    });
    app->features.run_menu_action(TXT_PREPARE_CONFIGURATION);
    EXPECT_EQ(checked, 1);
    SettingsPages* pages = app->features.find<SettingsPages>();
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(pages->without_unit());
    expect_fits(app->window.main_window, "main window, prepared pages");
    expect_no_horizontal_scroll(app->window.scrolled, "main window, prepared pages");

    for (const std::string& text :
         {format_text(TXT_PREPARE_VERSION_UNREADABLE, {"4.3.0"}),
          format_text(TXT_PREPARE_VERSION_UNKNOWN, {"99.99", firmware_version_text(FW_OLDEST_KNOWN),
                                                    firmware_version_text(FW_NEWEST_KNOWN)})}) {
        app->dialogs.show_message(text);
        expect_fits(app->dialogs.message_window, "refusal of a typed version");
        app->dialogs.destroy_message_window();
    }
}

TEST_P(TextFit, BootloaderDialog)
{
    bus.plug_kind(SimKind::Bootloader);
    start_program();
    int checked = 0;
    int flashes = 0;
    app->features.add_dialog_choice(
        {ShellDialog::Bootloader, 10, TXT_PROGRAM, 180, [&] { ++flashes; }});
    check_then_click(ui_text(TXT_PROGRAM), [&](GtkWidget* window) {
        expect_fits(window, "bootloader dialog");
        ++checked;
    });
    app->turn();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(flashes, 1);
}

TEST_P(TextFit, FirmwareDialogOfARefusedUnit)
{
    bus.unit().hardware_version = 5;
    bus.plug_kind(SimKind::Wide);
    start_program();
    int checked = 0;
    check_then_click(ui_text(TXT_TRY_AGAIN), [&](GtkWidget* window) {
        expect_fits(window, "firmware dialog");
        ++checked;
    });
    for (int i = 0; i < 10 && !checked; ++i)
        app->turn();
    EXPECT_EQ(checked, 1);
}

TEST_P(TextFit, MessageAndQuestionWindows)
{
    start_program();
    app->dialogs.show_message(ui_text(TXT_CONFIG_LOADED));
    expect_fits(app->dialogs.message_window, "message window");
    app->dialogs.destroy_message_window();
    int checked = 0;
    check_then_click(ui_text(TXT_NO), [&](GtkWidget* window) {
        expect_fits(window, "question dialog");
        ++checked;
    });
    EXPECT_FALSE(app->dialogs.ask_question(GTK_WINDOW(app->window.main_window),
                                           ui_text(TXT_CAN_LEVEL_NEEDS_FIRMWARE)));
    EXPECT_EQ(checked, 1);
}

TEST_P(TextFit, VersionDialogAndProgressWindow)
{
    start_program();
    int checked = 0;
    check_then_click(ui_text(TXT_CANCEL), [&](GtkWidget* window) {
        expect_fits(window, "version dialog");
        ++checked;
    });
    EXPECT_FALSE(run_version_dialog({0x0105, 0x0430}, app->events, clock).has_value());
    EXPECT_EQ(checked, 1);

    GtkFlashView view(app->services);
    view.open_progress();
    for (TextId text : {TXT_LOADING_FIRMWARE, TXT_SWITCHING_TO_FLASH_MODE, TXT_ERASING_FLASH,
                        TXT_PROGRAMMED_OK}) {
        view.set_progress_label(ui_text(text));
        expect_fits(view.progress_window,
                    "progress window, text " + std::to_string(text_number(text)));
    }
    view.close_progress();
}

void settle_resize(const std::vector<GtkWidget*>& windows);

// The gap a column's text keeps from the next column's start: text that
// runs up to the next column reads as one word with it.
constexpr int COLUMN_GAP = 6;

// Where, in a window of rows of cells (a horizontal box of columns), a
// cell's text comes closer to the next cell than COLUMN_GAP.
std::vector<std::string> crowded_columns(GtkWidget* root)
{
    std::vector<std::string> out;
    for (GtkWidget* row : test::all_widgets(root)) {
        if (!GTK_IS_HBOX(row) || !gtk_widget_get_mapped(row))
            continue;
        const std::vector<GtkWidget*> cells = test::children(row);
        for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
            if (!gtk_widget_get_mapped(cells[i + 1]))
                continue;
            GtkAllocation next;
            gtk_widget_get_allocation(cells[i + 1], &next);
            for (GtkWidget* w : test::all_widgets(cells[i])) {
                if (!GTK_IS_LABEL(w) || !gtk_widget_get_mapped(w))
                    continue;
                const char* text = gtk_label_get_text(GTK_LABEL(w));
                if (!text || !*text)
                    continue;
                // Only a label that sits in the cell's own window.
                if (gtk_widget_get_window(w) != gtk_widget_get_window(cells[i + 1]))
                    continue;
                PangoRectangle logical{};
                pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), nullptr,
                                               &logical);
                gint lx = 0;
                gtk_label_get_layout_offsets(GTK_LABEL(w), &lx, nullptr);
                const int right = lx + logical.x + logical.width;
                if (right + COLUMN_GAP > next.x)
                    out.push_back("\"" + std::string(text) + "\" ends at " + std::to_string(right) +
                                  ", the next column starts at " + std::to_string(next.x));
            }
        }
    }
    return out;
}

// Every option of every mode box: the box shows it whole, or, cut short
// with an ellipsis, whole in the box's tooltip while it is the chosen one
// and whole in the box's open list. The boxes are made insensitive
// meanwhile, so no choice reaches the unit.
void expect_modes_whole_or_in_tooltip(GtkWidget* root, const std::string& where)
{
    int options = 0;
    for (GtkWidget* w : test::all_widgets(root)) {
        if (!GTK_IS_COMBO_BOX(w) || !gtk_widget_get_mapped(w))
            continue;
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(w));
        ASSERT_NE(view, nullptr);
        GtkAllocation a;
        gtk_widget_get_allocation(view, &a);
        const int room = a.width - 4;  // the text cell's padding: 2 + 2
        bool ellipsized = false;
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
        for (GList* c = cells; c; c = c->next) {
            PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
            if (GTK_IS_CELL_RENDERER_TEXT(c->data))
                g_object_get(c->data, "ellipsize", &mode, nullptr);
            ellipsized = ellipsized || mode != PANGO_ELLIPSIZE_NONE;
        }
        g_list_free(cells);
        const bool sensitive = gtk_widget_get_sensitive(w);
        const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(w));
        gtk_widget_set_sensitive(w, FALSE);
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
        const int n = gtk_tree_model_iter_n_children(model, nullptr);
        for (int i = 0; i < n; ++i) {
            GtkTreeIter it;
            ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, i));
            gchar* t = nullptr;
            gtk_tree_model_get(model, &it, 0, &t, -1);
            const std::string text = t ? t : "";
            g_free(t);
            ++options;
            if (text_width(view, text.c_str()) <= room)
                continue;
            gtk_combo_box_set_active(GTK_COMBO_BOX(w), i);
            gchar* tip = gtk_widget_get_tooltip_text(w);
            const std::string tooltip = tip ? tip : "";
            g_free(tip);
            if (!ellipsized || tooltip != text)
                ADD_FAILURE() << lang_table[lang_index()].code << ", " << where << ": option \""
                              << text << "\" (" << text_width(view, text.c_str())
                              << " wide) is cut in its box (" << room << ")"
                              << (ellipsized ? "" : " without an ellipsis")
                              << (tooltip == text ? "" : ", tooltip \"" + tooltip + "\"");
        }
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), active);
        // The text cell draws an ellipsis only within the room the box
        // gives it: its text area must not ask for more.
        GtkRequisition asked{};
        gtk_widget_size_request(view, &asked);
        EXPECT_LE(asked.width, a.width)
            << lang_table[lang_index()].code << ", " << where << ": the box's text area asks for "
            << asked.width << " of its " << a.width
            << ", so a long mode is cut "
               "without an ellipsis";
        // The open list shows every option whole.
        GList* menus = gtk_menu_get_for_attach_widget(w);
        GtkWidget* menu = menus ? GTK_WIDGET(menus->data) : nullptr;
        ASSERT_NE(menu, nullptr) << where;
        // An open list grabs the pointer; while another program on the
        // display holds a grab it does not open, and is asked again.
        ASSERT_TRUE(test::wait_until("the list of a mode box open", [&] {
            if (!gtk_widget_get_mapped(menu))
                gtk_combo_box_popup(GTK_COMBO_BOX(w));
            test::pump_events();
            return gtk_widget_get_mapped(menu) && test::laid_out(gtk_widget_get_toplevel(menu));
        })) << where;
        for (GtkWidget* item : test::children(menu)) {
            GtkWidget* cell = gtk_bin_get_child(GTK_BIN(item));
            if (!cell || !GTK_IS_CELL_VIEW(cell))
                continue;
            GtkTreePath* path = gtk_cell_view_get_displayed_row(GTK_CELL_VIEW(cell));
            GtkTreeIter it;
            if (!path || !gtk_tree_model_get_iter(model, &it, path)) {
                ADD_FAILURE() << where << ": a list item shows no option";
                if (path)
                    gtk_tree_path_free(path);
                continue;
            }
            gtk_tree_path_free(path);
            gchar* t = nullptr;
            gtk_tree_model_get(model, &it, 0, &t, -1);
            const std::string text = t ? t : "";
            g_free(t);
            GtkAllocation got{};
            gtk_widget_get_allocation(cell, &got);
            const int width = text_width(cell, text.c_str());
            EXPECT_LE(width, got.width - 4)  // the text cell's padding: 2 + 2
                << lang_table[lang_index()].code << ", " << where << ": option \"" << text
                << "\" is cut in the open list";
        }
        gtk_combo_box_popdown(GTK_COMBO_BOX(w));
        test::pump_events();
        gtk_widget_set_sensitive(w, sensitive);
    }
    EXPECT_GT(options, 0) << where << ": no options to measure";
}

TEST_P(TextFit, AdditionalModulesWindow)
{
    SimOnewireBus onewire{bus.unit()};
    onewire.devices = {{0xA1, 0, 0, 0, 0, 0, 0, 1},
                       {0xA7, 0x01, 0, 0, 0, 0, 0, 2},
                       {0xA7, 0x02, 0, 0, 0, 0, 0, 3},
                       AUX_MODULE_ID,
                       CABLE_LOOM_ID,
                       {0x33, 0, 0, 0, 0, 0, 0, 4}};
    // Every row with a mode list registered, so every selector is shown live.
    onewire.store_id(0x38B, onewire.devices[1]);
    onewire.store_id(0x39B, onewire.devices[2]);
    for (uint16_t a = 0x3AB; a <= 0x3B0; ++a)
        bus.unit().memory[a] = 0x81;
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    AdditionalModulesWindow* w = app->features.find<AdditionalModulesWindow>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(app->features.run_tool_button(TXT_ADDITIONAL_MODULES));
    ASSERT_TRUE(w->is_open());
    settle_resize({w->modules_window});
    expect_fits(w->modules_window, "additional modules window");
    for (const std::string& p : crowded_columns(w->modules_window))
        ADD_FAILURE() << lang_table[lang_index()].code << ", additional modules window: " << p;
    GtkAllocation a;
    gtk_widget_get_allocation(w->modules_window, &a);
    EXPECT_LE(a.width, MAIN_WIDTH)
        << lang_table[lang_index()].code << ": the window is wider than the main window";
    // The AUX modes are longer than a box of a window that narrow can
    // show: a cut mode shows its start with an ellipsis, and the whole mode
    // in the tooltip and the open list.
    expect_modes_whole_or_in_tooltip(w->modules_window, "additional modules window");
    // The longest text a row shows after an action.
    gtk_button_clicked(GTK_BUTTON(w->rows[SlotDizerod].activate));
    app->dialogs.destroy_message_window();
    settle_resize({w->modules_window});
    expect_fits(w->modules_window, "additional modules window after an activation");
    gtk_widget_get_allocation(w->modules_window, &a);
    EXPECT_LE(a.width, MAIN_WIDTH) << lang_table[lang_index()].code << ", after an activation";
    w->close();
}

TEST_P(TextFit, SignalMonitorWindow)
{
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    SignalMonitorWindow* w = app->features.find<SignalMonitorWindow>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(app->features.run_tool_button(TXT_SIGNAL_MONITOR));
    ASSERT_TRUE(w->is_open());
    expect_fits(w->signal_monitor_window, "signal monitor");
    GtkAllocation a;
    gtk_widget_get_allocation(w->signal_monitor_window, &a);
    EXPECT_LE(a.width, 1280) << "the window is wider than the smallest screen";
    w->close();
}

// The window grows after it is shown (values arrive, MORE INFO shows the
// lamps): the X server's answer to its resize must come first, leaving each
// window at least as large as it asks to be.
void settle_resize(const std::vector<GtkWidget*>& windows)
{
    test::wait_until("the windows resized", [&windows] {
        if (gtk_events_pending())
            return false;
        for (GtkWidget* w : windows) {
            GtkRequisition wanted{};
            gtk_widget_size_request(w, &wanted);
            GtkAllocation has{};
            gtk_widget_get_allocation(w, &has);
            if (has.width < wanted.width || has.height < wanted.height)
                return false;
        }
        return true;
    });
}

TEST_P(TextFit, VevIvadorWindow)
{
    SimVevIvador module{bus.unit()};
    module.status[0] = 0;  // the values shown
    module.status[10] = 88;
    module.status[11] = 0x40;  // a trip counter that is not 0.0
    module.status[14] = 0x4B;
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    VevIvadorWindow* w = app->features.find<VevIvadorWindow>();
    ASSERT_NE(w, nullptr);
    w->open_vev_ivador_window();
    ASSERT_TRUE(w->is_open());
    for (int i = 0; i < 8; ++i)
        app->turn();
    settle_resize({w->vev_ivador_window});
    expect_fits(w->vev_ivador_window, "VEV-IVADOR window");
    w->toggle_more_info();
    settle_resize({w->vev_ivador_window});
    expect_fits(w->vev_ivador_window, "VEV-IVADOR window, more info");
    module.status[44] = 0;
    for (int i = 0; i < 8; ++i)
        app->turn();
    settle_resize({w->vev_ivador_window});
    expect_fits(w->vev_ivador_window, "VEV-IVADOR window, interface not present");
    w->close_vev_ivador_window();
}

TEST_P(TextFit, ModuleTestWindows)
{
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    TestWindows* w = app->features.find<TestWindows>();
    ASSERT_NE(w, nullptr);
    for (int kind = 0; kind < 3; ++kind)
        for (int index = 0; index < 2; ++index)
            w->open_test_window(kind, index, "A74F5256494B10C9");
    // The longest texts each window shows.
    gtk_label_set_text(GTK_LABEL(w->slots[0].result), ui_text(TXT_MODULE_NOT_RESPONDING));
    gtk_label_set_text(GTK_LABEL(w->slots[1].result), ui_text(TXT_MODULE_NOT_RESPONDING));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->slots[0].toggle), TRUE);
    for (int slot = 2; slot < TEST_SLOTS; ++slot)
        gtk_label_set_text(GTK_LABEL(w->slots[slot].result), ui_text(TXT_REQUEST_SUCCEEDED));
    for (int slot = 4; slot < TEST_SLOTS; ++slot)
        for (GtkWidget* v : w->slots[slot].voltages)
            gtk_label_set_text(GTK_LABEL(v), "-12345.67 [V]");
    std::vector<GtkWidget*> windows;
    for (int slot = 0; slot < TEST_SLOTS; ++slot)
        windows.push_back(w->slots[slot].window);
    settle_resize(windows);
    for (int slot = 0; slot < TEST_SLOTS; ++slot)
        expect_fits(w->slots[slot].window, "test window " + std::to_string(slot));
    w->close_all();
}

TEST_P(TextFit, CompareWindow)
{
    bus.plug_kind(SimKind::Wide);
    start_program();
    ASSERT_TRUE(run_until(SessionRunning));
    CompareWindow* w = app->features.find<CompareWindow>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_COMPARE_CONFIG));
    ASSERT_TRUE(w->is_open());
    expect_fits(w->compare_window, "compare window, empty");
    // A differing row, so the count shows a number.
    bus.unit().memory[0x200] = 5;
    ASSERT_TRUE(w->compare_with_defaults());
    settle_resize({w->compare_window});
    expect_fits(w->compare_window, "compare window with the defaults");
    GtkAllocation a;
    gtk_widget_get_allocation(w->compare_window, &a);
    EXPECT_LE(a.width, 1280) << "the window is wider than the smallest screen";
    w->close();
}

std::string language_name(const ::testing::TestParamInfo<int>& info)
{
    return lang_table[info.param].code;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextFit, ::testing::Range(0, LANGUAGE_COUNT),
                         language_name);

}  // namespace
}  // namespace qv
