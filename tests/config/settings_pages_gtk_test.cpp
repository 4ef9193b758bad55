// The real settings pages under Xvfb against the simulated unit: rows by
// firmware, loads, change marks, saves, and configuration files.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "settings/temp_dir.h"
#include "sim/sim_bus.h"
#include "support/gtk_helpers.h"
#include "tools/service_pin.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

using F = ConfigField;
using Bytes = std::vector<uint8_t>;

using test::painted_red;

// Whether the widget shows on its notebook page, whichever page is current:
// it and every container up to the notebook are visible.
bool shown(GtkWidget* w)
{
    // Walks up from the widget one parent at a time and stops at the first notebook. Any hidden
    // widget on the way makes the result false, whichever notebook page is current, because page
    // visibility is never checked.
    for (; w && !GTK_IS_NOTEBOOK(w); w = gtk_widget_get_parent(w))
        if (!gtk_widget_get_visible(w))
            return false;
    // This is false when the walk ran out of parents without meeting a notebook, so a visible
    // widget that sits outside the settings notebook never counts as shown.
    return w != nullptr;
}

// One unit on its own bus, with the pages built into a window of their own.
struct Rig {
    // Members initialise in declaration order, and the bus and link are built from this clock, so
    // the clock must stay declared first, then the bus, then the link.
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;
    GtkEventPump events;
    // The dialogs take the event pump and the clock, so they must be declared after both.
    Dialogs dialogs{events, clock};
    test::TempDir dir;
    // The settings file lives inside the temporary folder, so `dir` must stay declared before
    // `settings`: its initialiser calls `dir.file`.
    Settings settings{dir.file("settings")};
    WidgetKit kit;
    // This is handed to the pages and later bound to the Save button; its colouring of the
    // button's label is what `save_red` reads.
    SaveMark save_mark;
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    GtkWidget* save_button = nullptr;
    // This is held by pointer so that the destructor can tear the pages down before the window
    // that holds their widgets.
    std::unique_ptr<SettingsPages> pages;
    // Each call of the pages' firmware-change callback appends the CAN level it was given, so an
    // empty vector means the pages never asked for a flash.
    std::vector<int64_t> firmware_changes;
    // A test sets this before `start` to decide whether the firmware change reports that flashing
    // began.
    bool flash_starts = true;  // what the firmware change answers

    // Every byte of the unit's memory starts as 0xFF, so any address a test does not `put` holds
    // 0xFF, and `window_bytes` comparisons see each byte a write touched.
    Rig() { bus.unit().memory.fill(0xFF); }
    ~Rig()
    {
        // The pages are released first, while their widgets and the window still exist; then the
        // message window and the top-level window are destroyed.
        pages.reset();
        dialogs.destroy_message_window();
        if (window)
            gtk_widget_destroy(window);
        // This pumps events so that GTK finishes the pending destructions before the next rig
        // builds its own window.
        test::pump_events();
    }

    SimUnit& unit() { return bus.unit(); }
    void put(uint16_t address, const Bytes& bytes)
    {
        // `address` is an offset into the unit's memory array, so the first byte lands at
        // `address`, the next at `address + 1`, and so on.
        std::copy(bytes.begin(), bytes.end(), unit().memory.begin() + address);
    }
    Bytes window_bytes()
    {
        // Copies the 512 bytes from 0x200 to 0x3FF. Index i of the result is address 0x200 + i,
        // which is why a saved copy is read at 0x1C to check address 0x21C.
        return Bytes(unit().memory.begin() + 0x200, unit().memory.begin() + 0x400);
    }

    // variant 'A', 'B' or 0.
    void start(uint16_t firmware, char variant = 0)
    {
        unit().set_firmware_version(firmware);
        // The simulated unit's variant is numeric: 'A' becomes 1, 'B' becomes 2, and anything else
        // becomes 0, which is no variant.
        unit().variant = variant == 'A' ? 1 : variant == 'B' ? 2 : 0;
        bus.plug_programmer();
        // An ASSERT inside this void helper ends only `start`, not the test, so the test's later
        // checks still run against a rig without pages.
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        facts.device_type = 612;
        facts.firmware_version = firmware;
        // The facts repeat what the simulated unit reports, and `build` reads them to decide which
        // rows and options exist.
        facts.firmware_variant = variant;

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        pages = std::make_unique<SettingsPages>(link, dialogs, settings, kit, save_mark);
        // The callback records the level and answers with `flash_starts`, so a test can play a
        // flash that starts and one that cannot.
        pages->on_change_firmware = [this](int64_t level) {
            firmware_changes.push_back(level);
            return flash_starts;
        };
        // The rows, the option counts and the presence of page 2 all come from the firmware
        // version in `facts` at this call.
        pages->build(box, facts);
        save_button = new_button("Save");
        gtk_box_pack_start(GTK_BOX(box), save_button, FALSE, FALSE, 0);
        // The Save button is created after the pages and then bound to the shared save mark, which
        // is what colours its label.
        save_mark.set_button(save_button);
        gtk_widget_show_all(window);
        // Pumping events here lets `show_all` take effect before any test inspects visibility,
        // mapping or focus.
        test::pump_events();
    }

    GtkWidget* combo(F field) { return pages->combo(field); }
    void choose(F field, int position)
    {
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo(field)), position);
    }
    int active(F field) { return gtk_combo_box_get_active(GTK_COMBO_BOX(combo(field))); }
    void type(GtkWidget* entry, const char* text) { gtk_entry_set_text(GTK_ENTRY(entry), text); }
    std::string text(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }
    bool combo_red(F field)
    {
        // A combo's text colour is read from the child inside the combo, not from the combo
        // itself.
        return painted_red(gtk_bin_get_child(GTK_BIN(combo(field))), GTK_RC_TEXT, GTK_STATE_NORMAL);
    }
    bool entry_red(GtkWidget* entry) { return painted_red(entry, GTK_RC_TEXT, GTK_STATE_NORMAL); }
    bool radio_red(F field)
    {
        // A radio pair is judged by the label of its first button only.
        return painted_red(child_label(pages->radios(field)[0]), GTK_RC_FG, GTK_STATE_NORMAL);
    }
    bool save_red() { return painted_red(child_label(save_button), GTK_RC_FG, GTK_STATE_NORMAL); }
    // The texts shown in the message window, none when it is closed.
    std::vector<std::string> message() { return test::label_texts(dialogs.message_window); }
    bool message_shows(TextId text_id) { return message_shows(std::string(ui_text(text_id))); }
    bool message_shows(const std::string& text)
    {
        const auto texts = message();
        // An exact match of a whole label is needed; a text that only contains the wanted one does
        // not count.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The numbered row captions of a page, in order.
    std::vector<std::string> captions(GtkWidget* page)
    {
        std::vector<std::string> out;
        for (GtkWidget* w : test::all_widgets(page)) {
            if (!GTK_IS_LABEL(w) || !shown(w))
                continue;
            std::string t = gtk_label_get_text(GTK_LABEL(w));
            // Keeps labels that are longer than three characters and start with two spaces and a
            // digit from 1 to 9. For example, "  4. …" is kept, while an unnumbered caption or a
            // hidden row is dropped.
            if (t.size() > 3 && t.compare(0, 2, "  ") == 0 && t[2] >= '1' && t[2] <= '9')
                out.push_back(t);
        }
        return out;
    }
};

// A unit whose every field holds something other than its default.
void put_configuration(Rig& rig)
{
    // The level byte 0x1C (28) is stored one below the level it shows: the load test expects "29"
    // in the level field, just as level 136 writes 135 and level 3 writes 2 elsewhere.
    rig.put(0x200, {0x05, 0x1C, 0x03, 0x04, 0x09, 0x01, 0x06, 0x04, 0x01});  // level 29
    // The third byte, 0x4D (77), is the ignore code at 0x20E, which the load test expects to read
    // back as "77".
    rig.put(0x20C, {0x03, 0x02, 0x4D, 0x04, 0x00, 0x06, 0x03, 0x07, 0x01, 0x02, 0x01});
    // The last byte, 0x53 (83), becomes 12.3 V: 83 / 10 + 4.0. This is the conversion that the
    // save test checks in the other direction.
    rig.put(0x21C, {0x02, 0x02, 0x4D, 0x53});        // low battery detection, 12.3 V
    rig.put(0x2C6, {0x02, 0x00, 0x00, 0x03, 0x00});  // "other"; vehicle 3, Acura TL
    rig.put(0x3DE, {0x01, 0x02, 0x01});
}

// Press the button labelled `label` of the dialog that a blocking call
// shows (not a button of the pages: they have "Yes" and "No" too).
// `seen` gets the dialog's label texts.
void answer_dialog_later(const std::string& label, std::vector<std::string>* seen = nullptr)
{
    // The click is scheduled before the blocking call and matched only among dialog windows. When
    // the dialog appears, its label texts are copied into `seen` before the button is pressed.
    test::click_later(
        label,
        [seen](GtkWidget* dialog) {
            if (seen)
                *seen = test::label_texts(dialog);
        },
        test::WindowKind::Dialog);
}

std::string cap(int n, TextId text)
{
    // For example, `cap(4, TXT_ROW_GREY_WIRE)` gives "  4. " followed by that caption. This is the
    // form that `captions` keeps.
    return "  " + std::to_string(n) + ". " + ui_text(text);
}

class SettingsPagesTest : public ::testing::Test {
protected:
    // The language is process-wide, so each test starts in language 0, and the tests that switch
    // it set it back before they end.
    void SetUp() override { set_language(0); }
};

// ------------------------------------------------------------------ rows

struct RowsCase {
    uint16_t firmware;
    // The captions expected from row 4 onwards. Rows 1 to 3 are the same in every version and are
    // built separately in the loop.
    std::vector<TextId> page1;  // captions of rows 4 onwards, in order
    std::vector<TextId> page2;
    // Whether the firmware has the service PIN, checked against `has_service_pin` for the same
    // version.
    bool pin;
    size_t hazard_options, canbus_options, power_window_options, rearming_options;
    size_t anti_hijack_options, immobiliser_options, siren_options;
};

TEST_F(SettingsPagesTest, RowsAndOptionsFollowTheFirmwareVersion)
{
    // Below the versions with a page 2, the ignore-code row stays on page 1, and the power-windows
    // row stands where newer versions put the pulse-length row.
    const std::vector<TextId> page1_old = {
        TXT_ROW_GREY_WIRE,   TXT_ROW_IN1_TIME,      TXT_ROW_HAZARD_MODE, TXT_ROW_CAN_CONTROL,
        TXT_ROW_AUDIBLE,     TXT_ROW_POWER_WINDOWS, TXT_ROW_REARMING,    TXT_ROW_REMOTE_AUTH,
        TXT_ROW_IGNORE_CODE, TXT_ROW_ANTI_HIJACK,   TXT_ROW_AUX_CONFIG,  TXT_ROW_IMMOBILIZER,
        TXT_ROW_SIREN,       TXT_ROW_POWER_STATUS};
    const std::vector<TextId> page1_new = {
        TXT_ROW_GREY_WIRE,   TXT_ROW_IN1_TIME,     TXT_ROW_HAZARD_MODE, TXT_ROW_CAN_CONTROL,
        TXT_ROW_AUDIBLE,     TXT_ROW_PULSE_LENGTH, TXT_ROW_REARMING,    TXT_ROW_REMOTE_AUTH,
        TXT_ROW_ANTI_HIJACK, TXT_ROW_AUX_CONFIG,   TXT_ROW_IMMOBILIZER, TXT_ROW_SIREN,
        TXT_ROW_POWER_STATUS};
    // Each case lists the option counts in declaration order: hazard, CAN bus, power windows,
    // rearming, anti-hijack, immobiliser, siren. For example, 0x0300 has 3 hazard options and no
    // page 2.
    const RowsCase cases[] = {
        {0x0300, page1_old, {}, false, 3, 9, 2, 2, 4, 6, 2},
        {0x0350,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_PREALARM},
         false,
         4,
         10,
         8,
         5,
         4,
         6,
         2},
        {0x0355,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM},
         false,
         4,
         10,
         8,
         5,
         4,
         6,
         2},
        {0x040B,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM},
         false,
         6,
         10,
         8,
         5,
         4,
         6,
         3},
        {0x0412,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM},
         true,
         6,
         10,
         8,
         5,
         4,
         7,
         3},
        {0x0415,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM, TXT_ROW_ADDITIONAL_INPUT},
         true,
         6,
         10,
         8,
         5,
         4,
         7,
         3},
        {0x0417,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM, TXT_ROW_ADDITIONAL_INPUT, TXT_ROW_AUTHORIZE_PA},
         true,
         6,
         10,
         8,
         5,
         4,
         7,
         3},
        {0x041E,
         page1_new,
         {TXT_ROW_IGNORE_CODE, TXT_ROW_INHIBIT_ARM, TXT_ROW_HAZARD_BLINK, TXT_ROW_TRUNK_CHECK,
          TXT_ROW_TRUNK_DISARM, TXT_ROW_PREALARM, TXT_ROW_ADDITIONAL_INPUT, TXT_ROW_AUTHORIZE_PA},
         true,
         6,
         10,
         8,
         5,
         5,
         7,
         3},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.firmware);
        Rig rig;
        rig.start(c.firmware);
        SettingsPages& p = *rig.pages;

        // Row 2's caption carries its own number, so it gets only the two leading spaces. Row 3's
        // caption is matched as the literal language-0 text.
        std::vector<std::string> expected = {cap(1, TXT_ROW_OPERATING_MODE),
                                             "  " + std::string(ui_text(TXT_ROW_VEHICLE_TYPE)),
                                             "  3. CAN-bus level selection:"};
        // The numbering carries over from page 1 onto page 2. For 0x0350, page 1's thirteen rows
        // from row 4 take numbers 4 to 16, so page 2 begins at 17.
        int n = 4;
        for (TextId id : c.page1)
            expected.push_back(cap(n++, id));
        EXPECT_EQ(rig.captions(p.page1), expected);
        // A firmware without page-2 rows gets a notebook of one page, and `page2` stays null.
        EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(p.settings_notebook)),
                  c.page2.empty() ? 1 : 2);
        if (!c.page2.empty()) {
            expected.clear();
            for (TextId id : c.page2)
                expected.push_back(cap(n++, id));
            EXPECT_EQ(rig.captions(p.page2), expected);
            GtkWidget* tab = gtk_notebook_get_tab_label(GTK_NOTEBOOK(p.settings_notebook), p.page2);
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(tab)), ui_text(TXT_SETTINGS_2));
        } else {
            EXPECT_EQ(p.page2, nullptr);
        }
        // Fields without a row still have their (hidden) controls.
        for (F field : {F::InhibitArm, F::HazardBlink, F::DTrunkCheck, F::WejDod}) {
            ASSERT_NE(p.combo(field), nullptr);
            // A field whose row does not exist for this firmware still has its combo, but `shown`
            // must find that combo hidden.
            EXPECT_EQ(shown(p.combo(field)), config_row_exists(field, c.firmware));
        }
        for (F field : {F::DoorsUnlockWithTrunk, F::Prealarm3x, F::AutorizePa}) {
            ASSERT_NE(p.radios(field)[0], nullptr);
            const bool row = config_row_exists(field, c.firmware);
            EXPECT_EQ(shown(p.radios(field)[0]), row);
            // A radio field without a row keeps only its first button, which is hidden; the second
            // button exists only where the row does.
            EXPECT_EQ(p.radios(field)[1] != nullptr, row);
        }
        // The PIN menu item is the service PIN's own; it shows from the same
        // version on.
        EXPECT_EQ(has_service_pin(c.firmware), c.pin);

        auto options = [&](F field) {
            // Counts the rows of the combo's model, which is the number of options offered.
            return static_cast<size_t>(gtk_tree_model_iter_n_children(
                gtk_combo_box_get_model(GTK_COMBO_BOX(p.combo(field))), nullptr));
        };
        EXPECT_EQ(options(F::HazardLightsMode), c.hazard_options);
        EXPECT_EQ(options(F::CanBusControl), c.canbus_options);
        EXPECT_EQ(options(F::PowerWindows), c.power_window_options);
        EXPECT_EQ(options(F::Rearming), c.rearming_options);
        EXPECT_EQ(options(F::AntiHijackFunction), c.anti_hijack_options);
        EXPECT_EQ(options(F::Immobiliser), c.immobiliser_options);
        EXPECT_EQ(options(F::Siren), c.siren_options);
        // Operating mode offers 7 options in every version listed.
        EXPECT_EQ(options(F::OperatingMode), 7u);
    }
}

TEST_F(SettingsPagesTest, GeometryOfTheRows)
{
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    struct Size {
        GtkWidget* widget;
        int width, height;
    };
    const Size sizes[] = {
        {p.combo(F::OperatingMode), 520, 30},
        {p.combo(F::WejDod), 520, 30},
        {p.make_combo, 120, 30},
        {p.model_combo, 394, 30},
        {p.can_level_field, 50, 20},
        {p.ignore_code_field, 50, 20},
        {p.combo(F::SmsPowerSupplyStatus), 375, 30},
        {p.combo(F::SupplyVoltage), 100, 30},
        {p.voltage_field, 40, 20},
        {p.caption(F::OperatingMode), 450, 20},
        {p.caption(F::AutorizePa), 450, 20},
        {p.level_caption, 450, 20},
    };
    for (const Size& s : sizes) {
        ASSERT_NE(s.widget, nullptr);
        int w = 0, h = 0;
        // Only the size request is compared, not the allocated size, so these checks do not depend
        // on the window manager or on theme padding.
        gtk_widget_get_size_request(s.widget, &w, &h);
        EXPECT_EQ(w, s.width);
        EXPECT_EQ(h, s.height);
    }
    EXPECT_EQ(rig.kit.caption_width, 450);
    EXPECT_EQ(rig.kit.entry_width, 300);
    // Option texts come from the text table of the language.
    EXPECT_STREQ(gtk_combo_box_get_active_text(GTK_COMBO_BOX(p.combo(F::OperatingMode))), nullptr);
    rig.choose(F::OperatingMode, 3);
    gchar* shown = gtk_combo_box_get_active_text(GTK_COMBO_BOX(p.combo(F::OperatingMode)));
    EXPECT_STREQ(shown, ui_text(TXT_OPMODE_3));
    g_free(shown);
    // Pair order: "No", "Yes" for the trunk row; "Yes", "No" for the panic button.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(child_label(p.radios(F::DoorsUnlockWithTrunk)[0]))),
                 ui_text(TXT_NO));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(child_label(p.radios(F::AutorizePa)[0]))),
                 ui_text(TXT_YES));
}

TEST_F(SettingsPagesTest, OptionTextsAndCaptionsFollowTheLanguage)
{
    // The language is switched before the rig is built, so the pages are created with these texts
    // rather than relabelled later.
    set_language(1);  // Polish
    // Makes sure the text really differs from language 0; otherwise the check of the active text
    // would pass without proving anything.
    ASSERT_STRNE(ui_text(TXT_OPMODE_3), ui_text_in(0, TXT_OPMODE_3));
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    rig.choose(F::OperatingMode, 3);
    gchar* shown = gtk_combo_box_get_active_text(GTK_COMBO_BOX(p.combo(F::OperatingMode)));
    EXPECT_STREQ(shown, ui_text(TXT_OPMODE_3));
    g_free(shown);
    EXPECT_EQ(rig.captions(p.page1).front(), cap(1, TXT_ROW_OPERATING_MODE));
    gchar* model = gtk_combo_box_get_active_text(GTK_COMBO_BOX(p.model_combo));
    // The model's text must contain the year word between spaces, in the current language.
    EXPECT_NE(std::string(model).find(std::string(" ") + ui_text(TXT_YEAR) + " "),
              std::string::npos)
        << model;
    g_free(model);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(child_label(p.radios(F::Prealarm3x)[1]))),
                 ui_text(TXT_YES));
    // Restores language 0 for later tests, because the language is process-wide state.
    set_language(0);
}

// ------------------------------------------------------------------ loads

TEST_F(SettingsPagesTest, LoadFillsEveryControlFromTheUnitBytes)
{
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    // The frame count taken before the load shows that this load really asks the unit.
    const uint64_t before = rig.unit().frames_received;
    EXPECT_TRUE(p.load_configuration(LoadFromUnit));
    EXPECT_GT(rig.unit().frames_received, before);

    const std::pair<F, int> shown[] = {{F::OperatingMode, 5},
                                       {F::GreyWireActiveSignal, 3},
                                       {F::HazardLightsMode, 4},
                                       {F::CanBusControl, 9},
                                       {F::AudibleConfirmation, 1},
                                       {F::PowerWindows, 6},
                                       {F::AntiHijackFunction, 4},
                                       {F::Rearming, 3},
                                       {F::DisarmingOrvikRemotesOnly, 2},
                                       {F::GreyWireSignalMinLength, 4},
                                       {F::Immobiliser, 6},
                                       {F::Siren, 2},
                                       {F::InhibitArm, 0},
                                       {F::HazardBlink, 1},
                                       {F::DTrunkCheck, 2},
                                       {F::SmsPowerSupplyStatus, 2},
                                       {F::SupplyVoltage, 2},
                                       {F::WejDod, 2}};
    for (auto [field, position] : shown)
        EXPECT_EQ(rig.active(field), position) << field_info(field).key;
    EXPECT_EQ(active_index(p.radios(F::DoorsUnlockWithTrunk)), 1);
    EXPECT_EQ(active_index(p.radios(F::Prealarm3x)), 1);
    // Byte 1 selects the second button. In this pair the second button is "No", because the
    // panic-button pair puts "Yes" first.
    EXPECT_EQ(active_index(p.radios(F::AutorizePa)), 1) << "byte 1: the second button, No";
    EXPECT_EQ(rig.text(p.can_level_field), "29");
    EXPECT_EQ(rig.text(p.ignore_code_field), "77");
    EXPECT_EQ(rig.text(p.voltage_field), "12.3");
    EXPECT_TRUE(gtk_widget_get_visible(p.voltage_box));
    EXPECT_TRUE(gtk_widget_get_visible(p.voltage_field));
    // The stored identifier chooses Acura TL, the second model of level 29.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(p.make_combo)), 0);
    gchar* model = gtk_combo_box_get_active_text(GTK_COMBO_BOX(p.model_combo));
    // The model text must begin with this prefix; `rfind` at position 0 returns 0 only on a prefix
    // match.
    EXPECT_EQ(std::string(model).rfind("TL UA8", 0), 0u) << model;
    g_free(model);
    EXPECT_EQ(p.selected_vehicle_id(), 3);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(p.level_caption)), "  3. CAN-bus level selection:");

    // inhibitarm read 7: "No" in red, and the Save button unmarked.
    EXPECT_TRUE(rig.combo_red(F::InhibitArm));
    EXPECT_EQ(p.loaded(F::InhibitArm), 7);
    // A red mark left by a load is not an edit, so the Save button stays unmarked.
    EXPECT_FALSE(rig.save_red());
    for (F field : {F::OperatingMode, F::Siren, F::SupplyVoltage, F::WejDod})
        EXPECT_FALSE(rig.combo_red(field)) << field_info(field).key;
    EXPECT_FALSE(rig.radio_red(F::AutorizePa));
    EXPECT_TRUE(rig.message_shows(TXT_CONFIG_LOADED));
}

TEST_F(SettingsPagesTest, IncompatibleLevelAfterALoadShowsOnlyItsMessage)
{
    Rig rig;
    // Level 136 is stored as 0x87 (135), one below the level. The unit reports variant A, while
    // the level is of group B.
    rig.put(0x200, {0x03, 0x87, 0, 0, 0, 0, 0, 0, 1});  // level 136: group B
    rig.start(0x041E, 'A');
    EXPECT_TRUE(rig.pages->load_configuration(LoadFromUnit));
    EXPECT_TRUE(rig.message_shows(TXT_FIRMWARE_LEVEL_MISMATCH));
    // The message window holds one text at a time, so the mismatch text replaces the usual
    // "loaded" message.
    EXPECT_FALSE(rig.message_shows(TXT_CONFIG_LOADED)) << "the message window holds one text";
}

TEST_F(SettingsPagesTest, DefaultsFillTheControlsWithoutTouchingTheUnit)
{
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    const Bytes memory = rig.window_bytes();
    const uint64_t frames = rig.unit().frames_received;
    EXPECT_TRUE(p.load_configuration(LoadDefaults));
    // Loading defaults sends no frame and leaves the unit's bytes as they were; only the controls
    // change.
    EXPECT_EQ(rig.unit().frames_received, frames);
    EXPECT_EQ(rig.window_bytes(), memory);
    EXPECT_TRUE(rig.message_shows(TXT_DEFAULTS_LOADED));
    EXPECT_EQ(rig.active(F::OperatingMode), 3);
    EXPECT_EQ(rig.text(p.can_level_field), "3");
    // Level 3 gives the first vehicle of that level, id 16.
    EXPECT_EQ(p.selected_vehicle_id(), 16) << "Audi A1 8X, the first model of level 3";
    EXPECT_EQ(rig.active(F::SmsPowerSupplyStatus), 1);
    // Defaults put the status at 1, and the voltage box shows only at status 2.
    EXPECT_FALSE(gtk_widget_get_visible(p.voltage_box));
    EXPECT_EQ(active_index(p.radios(F::AutorizePa)), 0);
    EXPECT_FALSE(rig.save_red());
    EXPECT_FALSE(rig.combo_red(F::OperatingMode));
}

// ------------------------------------------------------------ change marks

TEST_F(SettingsPagesTest, ChangingAControlMarksItAndTheSaveButtonUntilTheNextLoad)
{
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));

    struct Change {
        const char* name;
        std::function<void()> change, restore;
        std::function<bool()> red;
    };
    const Change changes[] = {
        {"combo", [&] { rig.choose(F::OperatingMode, 0); },
         [&] { rig.choose(F::OperatingMode, 5); }, [&] { return rig.combo_red(F::OperatingMode); }},
        {"page 2 combo", [&] { rig.choose(F::WejDod, 3); }, [&] { rig.choose(F::WejDod, 2); },
         [&] { return rig.combo_red(F::WejDod); }},
        {"selector", [&] { rig.choose(F::SupplyVoltage, 0); },
         [&] { rig.choose(F::SupplyVoltage, 2); }, [&] { return rig.combo_red(F::SupplyVoltage); }},
        {"radio pair",
         [&] { gtk_button_clicked(GTK_BUTTON(p.radios(F::DoorsUnlockWithTrunk)[0])); },
         [&] { gtk_button_clicked(GTK_BUTTON(p.radios(F::DoorsUnlockWithTrunk)[1])); },
         [&] { return rig.radio_red(F::DoorsUnlockWithTrunk); }},
        {"CAN level", [&] { rig.type(p.can_level_field, "30"); },
         [&] { rig.type(p.can_level_field, "029"); },
         [&] { return rig.entry_red(p.can_level_field); }},
        {"ignore code", [&] { rig.type(p.ignore_code_field, "78"); },
         [&] { rig.type(p.ignore_code_field, "77x"); },
         [&] { return rig.entry_red(p.ignore_code_field); }},
        {"voltage", [&] { rig.type(p.voltage_field, "12.30"); },
         [&] { rig.type(p.voltage_field, "12.3"); },
         [&] { return rig.entry_red(p.voltage_field); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(rig.save_red());
        ASSERT_FALSE(c.red());
        c.change();
        EXPECT_TRUE(c.red());
        EXPECT_TRUE(rig.save_red());
        c.restore();
        EXPECT_FALSE(c.red());
        // Undoing an edit clears that control's mark, but the Save button stays marked.
        EXPECT_TRUE(rig.save_red()) << "only a load or a save clears it";
        // Reloading clears the Save mark, so the next case again starts from an unmarked button.
        ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    }
}

TEST_F(SettingsPagesTest, StatusAndSelectorShowTheirDependentWidgets)
{
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    struct Case {
        int status, supply;
        bool box, field;
    };
    // The voltage box shows only at status 2, and the field only when the supply choice is 2. The
    // field is mapped only when both hold: for example, {1, 2} makes the field visible but not
    // mapped.
    const Case cases[] = {{2, 2, true, true},
                          {2, 0, true, false},
                          {1, 2, false, true},
                          {0, 1, false, false},
                          {2, 1, true, false}};
    for (const Case& c : cases) {
        rig.choose(F::SmsPowerSupplyStatus, c.status);
        rig.choose(F::SupplyVoltage, c.supply);
        test::pump_events();
        EXPECT_EQ(gtk_widget_get_visible(p.voltage_box), c.box) << c.status << c.supply;
        EXPECT_EQ(gtk_widget_get_visible(p.voltage_field), c.field) << c.status << c.supply;
        EXPECT_EQ(gtk_widget_get_mapped(p.voltage_field), c.box && c.field);
    }
}

TEST_F(SettingsPagesTest, MakeAndLevelFieldFollowEachOther)
{
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadDefaults));
    // The level entry drives the vehicle choice: a level that has no model of its own still
    // selects a vehicle, and the field keeps the typed text.
    rig.type(p.can_level_field, "110");  // only an alt level: Audi A1 8X
    EXPECT_EQ(p.selected_vehicle_id(), 16);
    EXPECT_EQ(rig.text(p.can_level_field), "110");
    EXPECT_TRUE(rig.entry_red(p.can_level_field));
    // Choosing a make takes its first model's level into the field.
    gtk_combo_box_set_active(GTK_COMBO_BOX(p.make_combo), 0);  // Acura
    // Choosing the first make writes its first model's level, 29, into the field and selects
    // vehicle 190.
    EXPECT_EQ(rig.text(p.can_level_field), "29");
    EXPECT_EQ(p.selected_vehicle_id(), 190);
    rig.type(p.can_level_field, "0");
    // Level 0 clears the make and empties the model list, so no vehicle id is selected.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(p.make_combo)), -1);
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(p.model_combo)),
                                             nullptr),
              0);
    EXPECT_EQ(p.selected_vehicle_id(), 0);
}

TEST_F(SettingsPagesTest, PagesKeepUnhandledKeysFromTheNotebook)
{
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    int seen = 0;
    // A counting handler on the notebook shows whether a key reached the notebook. It returns
    // FALSE so that handling goes on as usual.
    g_signal_connect(p.settings_notebook, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer n) -> gboolean {
                         ++*static_cast<int*>(n);
                         return FALSE;
                     }),
                     &seen);
    struct Case {
        GtkWidget* focus;
        guint key;
        guint state;
        int reaches;
    };
    const Case cases[] = {
        {p.can_level_field, GDK_F5, 0, 0},
        {p.combo(F::OperatingMode), GDK_Page_Down, GDK_CONTROL_MASK, 0},
        {p.ignore_code_field, GDK_Escape, 0, 0},
        {p.can_level_field, GDK_Tab, 0, 1},  // the window moves the focus with it
    };
    for (const Case& c : cases) {
        seen = 0;
        // Page 2's controls take events only while their page is shown.
        gtk_notebook_set_current_page(GTK_NOTEBOOK(p.settings_notebook),
                                      gtk_widget_is_ancestor(c.focus, p.page1) ? 0 : 1);
        test::pump_events();
        gtk_widget_grab_focus(c.focus);
        ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(rig.window)) != nullptr, true);
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The event's window gets its own reference, because freeing the event releases that
        // reference.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(rig.window)));
        event->key.keyval = c.key;
        event->key.state = c.state;
        // The window delivers the key to its focus widget first and then lets it bubble up through
        // the containers, the notebook among them.
        gtk_window_propagate_key_event(GTK_WINDOW(rig.window), &event->key);
        gdk_event_free(event);
        EXPECT_EQ(seen, c.reaches) << c.key;
    }
}

// ------------------------------------------------------------------ saves

TEST_F(SettingsPagesTest, SaveWritesExactlyTheExpectedBytes)
{
    Rig rig;
    put_configuration(rig);
    // The unit is of variant B, and no dialog answer is scheduled, so this save must finish
    // without asking about a firmware change.
    rig.start(0x041E, 'B');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    // The expected bytes start as the unit's loaded window; only the addresses set below may
    // differ after the save.
    Bytes expected = rig.window_bytes();

    rig.choose(F::OperatingMode, 2);
    rig.type(p.can_level_field, "300");  // Toyota RAV4, id 263; extension 01 2B
    gtk_button_clicked(GTK_BUTTON(p.radios(F::DoorsUnlockWithTrunk)[0]));
    rig.type(p.voltage_field, "12.7");
    ASSERT_TRUE(rig.save_red());

    auto set = [&](uint16_t address, const Bytes& bytes) {
        // Addresses are turned into offsets into the copied window, which starts at 0x200.
        std::copy(bytes.begin(), bytes.end(), expected.begin() + (address - 0x200));
    };
    set(0x200, {0x02, 0xFE});
    set(0x213, {0x00});  // inhibitarm showed "No"
    set(0x210, {0x2B});
    set(0x217, {0x01});
    set(0x21F, {0x57});  // (12.7 - 4.0) * 10
    set(0x2C8, {0x01, 0x07});
    set(0x3DE, {0x00});

    EXPECT_EQ(p.write_configuration(), WriteResult::Saved);
    EXPECT_EQ(rig.window_bytes(), expected);
    // The last frame the unit received must be the apply command, sent after all the memory
    // writes.
    EXPECT_EQ(rig.unit().received.back().command, cmd::CONFIG_APPLY);
    EXPECT_TRUE(rig.message_shows(TXT_CONFIG_SAVED));
    EXPECT_FALSE(rig.save_red());
    // After a save, the written values become the loaded ones, so the old red mark on inhibitarm
    // goes as well.
    EXPECT_FALSE(rig.combo_red(F::InhibitArm)) << "its written value is loaded now";
    EXPECT_FALSE(rig.entry_red(p.can_level_field));
    EXPECT_FALSE(rig.radio_red(F::DoorsUnlockWithTrunk));
}

struct RefusedCase {
    const char* level;
    const char* ignore_code;
    TextId message;
};

TEST_F(SettingsPagesTest, SaveRefusesBadNumbersBeforeWritingAnything)
{
    // Levels from 255 upwards, negative levels and levels with letters are refused, as are ignore
    // codes above 255, negative codes and codes with a trailing space.
    const RefusedCase cases[] = {
        {"255", "0", TXT_CAN_LEVEL_RANGE},   {"256", "0", TXT_CAN_LEVEL_RANGE},
        {"65536", "0", TXT_CAN_LEVEL_RANGE}, {"-1", "0", TXT_CAN_LEVEL_RANGE},
        {"12a", "0", TXT_CAN_LEVEL_RANGE},   {"3", "256", TXT_IGNORE_CODE_RANGE},
        {"3", "-5", TXT_IGNORE_CODE_RANGE},  {"3", "2 ", TXT_IGNORE_CODE_RANGE}};
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    const Bytes memory = rig.window_bytes();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " / " + c.ignore_code);
        const uint64_t frames = rig.unit().frames_received;
        rig.type(p.can_level_field, c.level);
        rig.type(p.ignore_code_field, c.ignore_code);
        p.write_configuration();
        EXPECT_TRUE(rig.message_shows(c.message));
        // A refused save sends no frame at all, so the checks run before any write.
        EXPECT_EQ(rig.unit().frames_received, frames);
        EXPECT_EQ(rig.window_bytes(), memory);
        EXPECT_TRUE(rig.save_red());
    }
    // "" is level 0 and ignore code 0.
    rig.type(p.can_level_field, "");
    rig.type(p.ignore_code_field, "");
    EXPECT_EQ(p.write_configuration(), WriteResult::Saved);
    EXPECT_EQ(rig.unit().memory[0x201], 0xFF);
    EXPECT_EQ(rig.unit().memory[0x20E], 0x00);
    EXPECT_EQ(rig.unit().memory[0x2C8], 0x00) << "no vehicle for level 0";
}

TEST_F(SettingsPagesTest, WriteFailureInTheThirdBlockShowsWriteError)
{
    Rig rig;
    put_configuration(rig);
    // The handler catches extended writes whose first two payload bytes, high byte first, give the
    // address 0x21C. It acknowledges them without storing; returning false for other writes lets
    // them reach memory.
    rig.unit().set_handler(cmd::MEMORY_WRITE_EXT, [](SimUnit& u, const SimFrame& f) {
        if (f.payload.size() >= 3 && (f.payload[0] << 8 | f.payload[1]) == 0x21C) {
            u.reply(cmd::REPLY, {cmd::MEMORY_WRITE_EXT});  // taken, but not stored
            return true;
        }
        return false;
    });
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    const Bytes before = rig.window_bytes();
    // Each choice here touches a different block, so the result shows which blocks were stored and
    // which were not.
    rig.choose(F::OperatingMode, 1);
    rig.choose(F::Rearming, 4);
    rig.choose(F::SmsPowerSupplyStatus, 1);
    rig.choose(F::SupplyVoltage, 0);
    EXPECT_EQ(p.write_configuration(), WriteResult::WriteError);
    EXPECT_TRUE(rig.message_shows(TXT_WRITE_ERROR));
    EXPECT_EQ(rig.unit().memory[0x200], 1);
    // The blocks at 0x200 and 0x20C, written before the failing one, hold the new values.
    EXPECT_EQ(rig.unit().memory[0x20C], 4);
    EXPECT_EQ(rig.unit().memory[0x21C], before[0x1C]);
    // The block at 0x2C6 comes after the failing one and is left unchanged, so the write stops at
    // the first failure.
    EXPECT_EQ(rig.unit().memory[0x2C6], before[0xC6]);
    // Without an apply command, the unit is never told to take the partly written configuration.
    EXPECT_EQ(std::count_if(rig.unit().received.begin(), rig.unit().received.end(),
                            [](const SimFrame& f) { return f.command == cmd::CONFIG_APPLY; }),
              0);
    EXPECT_TRUE(rig.save_red());
}

TEST_F(SettingsPagesTest, SaveAsksBeforeAFirmwareChange)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Rig rig;
        rig.start(0x041E, 'A');
        SettingsPages& p = *rig.pages;
        ASSERT_TRUE(p.load_configuration(LoadDefaults));
        // The message window is closed first, so the later check can prove that the question was
        // not followed by any message.
        rig.dialogs.destroy_message_window();
        // A variant-A unit and a group-B level: saving must ask about a firmware change.
        rig.type(p.can_level_field, "136");
        std::vector<std::string> asked;
        answer_dialog_later(ui_text(yes ? TXT_YES : TXT_NO), &asked);
        EXPECT_EQ(p.write_configuration(),
                  yes ? WriteResult::ChangeFirmware : WriteResult::Declined);
        EXPECT_NE(std::find(asked.begin(), asked.end(), ui_text(TXT_CAN_LEVEL_NEEDS_FIRMWARE)),
                  asked.end());
        // The level byte holds 135, one below 136, whichever answer was given.
        EXPECT_EQ(rig.unit().memory[0x201], 135) << "written before the question";
        EXPECT_EQ(rig.dialogs.message_window, nullptr) << "no message either way";
        EXPECT_EQ(rig.firmware_changes, yes ? std::vector<int64_t>{136} : std::vector<int64_t>{});
    }
}

TEST_F(SettingsPagesTest, FirmwareChangeThatCannotHappenLeavesTheSaveButtonRed)
{
    for (bool starts : {false, true}) {
        SCOPED_TRACE(starts);
        Rig rig;
        rig.flash_starts = starts;
        rig.start(0x041E, 'A');
        SettingsPages& p = *rig.pages;
        ASSERT_TRUE(p.load_configuration(LoadDefaults));
        rig.type(p.can_level_field, "136");
        ASSERT_TRUE(rig.save_red());
        answer_dialog_later(ui_text(TXT_YES));
        EXPECT_EQ(p.write_configuration(), WriteResult::ChangeFirmware);
        // When the flash cannot start, the Save button stays marked, because the unit still holds
        // a level that its firmware does not serve.
        EXPECT_EQ(rig.save_red(), !starts) << "the unit still needs other firmware for its level";
    }
}

TEST_F(SettingsPagesTest, RefusedSaveKeepsEveryRedMark)
{
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    rig.type(p.can_level_field, "30");
    rig.choose(F::Siren, 0);
    rig.type(p.ignore_code_field, "300");
    ASSERT_TRUE(rig.entry_red(p.can_level_field));
    // The ignore code 300 is refused, so nothing is written and every red mark from the edits
    // remains, including the level's.
    EXPECT_EQ(p.write_configuration(), WriteResult::BadIgnoreCode);
    EXPECT_TRUE(rig.message_shows(TXT_IGNORE_CODE_RANGE));
    EXPECT_TRUE(rig.entry_red(p.can_level_field)) << "the level was not written";
    EXPECT_TRUE(rig.entry_red(p.ignore_code_field));
    EXPECT_TRUE(rig.combo_red(F::Siren));
    EXPECT_TRUE(rig.save_red());

    // "other" with a voltage that is no number: refused the same way.
    rig.type(p.ignore_code_field, "3");
    // The voltage is checked only when "other" is chosen, so "abc" is refused only with this
    // choice.
    rig.choose(F::SupplyVoltage, SUPPLY_OTHER);
    rig.type(p.voltage_field, "abc");
    const Bytes memory = rig.window_bytes();
    EXPECT_EQ(p.write_configuration(), WriteResult::BadVoltage);
    EXPECT_TRUE(rig.message_shows(TXT_VOLTAGE_NOT_A_NUMBER));
    EXPECT_EQ(rig.window_bytes(), memory);
    EXPECT_TRUE(rig.entry_red(p.voltage_field));
    EXPECT_TRUE(rig.entry_red(p.can_level_field));
    EXPECT_TRUE(rig.save_red());
    // The decimal comma is a number.
    rig.type(p.voltage_field, "12,5");
    EXPECT_EQ(p.write_configuration(), WriteResult::Saved);
    // 12.5 V is stored as (12.5 - 4.0) × 10 = 85.
    EXPECT_EQ(rig.unit().memory[0x21F], 85) << "12.5 V";
    EXPECT_FALSE(rig.entry_red(p.voltage_field));
}

TEST_F(SettingsPagesTest, FileWithoutAUsableLineIsCorruptedAndChangesNothing)
{
    test::TempDir dir;
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    const int mode = rig.active(F::OperatingMode);
    const std::string level = rig.text(p.can_level_field);
    // No line is usable: the first has no known key, siren 9 is refused, and the level value
    // starts with a byte that is no digit.
    test::write_bytes(dir.file("passwd.cfg"),
                      "root:x:0:0:root:/root:/bin/bash\nsiren=9\ncanlevel=\xFF"
                      "42\n");
    // The message window is closed first so that the next check sees only the text this load
    // shows.
    rig.dialogs.destroy_message_window();
    EXPECT_FALSE(p.load_configuration_file_from(dir.file("passwd.cfg")));
    EXPECT_TRUE(rig.message_shows(TXT_FILE_CORRUPTED));
    EXPECT_FALSE(rig.message_shows(TXT_CONFIG_LOADED));
    EXPECT_EQ(rig.active(F::OperatingMode), mode);
    EXPECT_EQ(rig.text(p.can_level_field), level);
    EXPECT_FALSE(rig.save_red());

    // One good line among bad ones loads that line alone.
    test::write_bytes(dir.file("mixed.cfg"), "operatingmode=99\noperatingmode=1\nsiren=-5\n");
    rig.dialogs.destroy_message_window();
    EXPECT_TRUE(p.load_configuration_file_from(dir.file("mixed.cfg")));
    EXPECT_TRUE(rig.message_shows(TXT_CONFIG_LOADED));
    EXPECT_EQ(rig.active(F::OperatingMode), 1);
    // A refused line leaves its control as it was instead of clearing it.
    EXPECT_NE(rig.active(F::Siren), -1) << "the siren keeps its value";
}

TEST_F(SettingsPagesTest, DestroyForgetsTheControlsAndTheSaveButton)
{
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    rig.pages->destroy();
    EXPECT_EQ(p.settings_notebook, nullptr);
    EXPECT_EQ(p.combo(F::OperatingMode), nullptr);
    // After `destroy` a load has no controls to fill and returns false.
    EXPECT_FALSE(p.load_configuration(LoadFromUnit));
    // With no level entry left, the pages report level 1.
    EXPECT_EQ(p.current_can_level(), 1);
    // A new unit builds new pages.
    rig.facts.firmware_version = 0x0300;
    // The same pages object can be built again; with firmware 0x0300 the notebook has a single
    // page.
    p.build(rig.box, rig.facts);
    EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(p.settings_notebook)), 1);
}

// ----------------------------------------------------- configuration files

TEST_F(SettingsPagesTest, FileRoundTripOnAnotherUnitGivesTheSameBytes)
{
    test::TempDir dir;
    const std::string file = dir.file("car.cfg");
    Rig first;
    put_configuration(first);
    // The vehicle id's low byte, 0x13, is 19, which the second unit must select after reading the
    // file.
    first.put(0x2C6, {0x02, 0x00, 0x00, 0x13, 0x00});  // Audi Q3, the second model of level 3
    // The level byte 2 stands for level 3.
    first.put(0x201, {0x02});
    first.start(0x041E, 'A');
    ASSERT_TRUE(first.pages->load_configuration(LoadFromUnit));
    ASSERT_EQ(first.pages->write_configuration(), WriteResult::Saved);
    // The name is given without ".cfg", and the message must name the file with ".cfg" appended.
    ASSERT_TRUE(first.pages->save_configuration_file_to(dir.file("car")));
    // A save to a file says so, and names the file ".cfg" was added to.
    EXPECT_TRUE(first.message_shows(format_text(TXT_CONFIG_SAVED_TO_FILE, {file})));
    EXPECT_FALSE(first.message_shows(TXT_CONFIG_SAVED));

    Rig second;
    second.start(0x041E, 'A');
    // The silent load reads the unit without a message, so the message after the file load is the
    // file's own.
    ASSERT_TRUE(second.pages->load_configuration(LoadSilent));
    ASSERT_TRUE(second.pages->load_configuration_file_from(file));
    EXPECT_TRUE(second.message_shows(TXT_CONFIG_LOADED));
    EXPECT_EQ(second.pages->selected_vehicle_id(), 19);
    ASSERT_EQ(second.pages->write_configuration(), WriteResult::Saved);
    // Identical windows show that the file carries every byte that a save from the pages writes.
    EXPECT_EQ(second.window_bytes(), first.window_bytes());
}

TEST_F(SettingsPagesTest, FileLoadSetsControlsWithoutMarksButMarksSaveForNewNumbers)
{
    test::TempDir dir;
    Rig rig;
    put_configuration(rig);
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadFromUnit));
    ASSERT_TRUE(p.save_configuration_file_to(dir.file("a.cfg")));
    const std::string crlf = test::read_bytes(dir.file("a.cfg"));
    // A saved file has 24 lines, each ending in CR LF.
    ASSERT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), 24);
    EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\r'), 24);

    struct Case {
        const char* name;
        std::string text;
        bool save_marked;
    };
    std::string lf;
    // The same file with LF-only line ends, to check that reading accepts both.
    for (char c : crlf)
        if (c != '\r')
            lf += c;
    const Case cases[] = {
        {"same file, CR LF", crlf, false},
        {"same file, LF", lf, false},
        {"options only", "operatingmode=1\nwej_dod=3\nautorizepa=0\n", false},
        {"new CAN level", "canlevel=3\n", true},
        {"new voltage", "batteryvoltdropthreshold=2;13.5\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.load_configuration(LoadFromUnit));
        test::write_bytes(dir.file("b.cfg"), c.text);
        ASSERT_TRUE(p.load_configuration_file_from(dir.file("b.cfg")));
        EXPECT_TRUE(rig.message_shows(TXT_CONFIG_LOADED));
        EXPECT_EQ(rig.save_red(), c.save_marked);
        for (F field : {F::OperatingMode, F::WejDod, F::InhibitArm})
            EXPECT_EQ(rig.combo_red(field),
                      field == F::InhibitArm && c.text.find("inhibitarm") == std::string::npos)
                << field_info(field).key;
        EXPECT_FALSE(rig.radio_red(F::AutorizePa));
        EXPECT_FALSE(rig.entry_red(p.can_level_field));
        EXPECT_FALSE(rig.entry_red(p.voltage_field));
        // Saving again gives the file that was loaded.
        if (c.text == crlf || c.text == lf) {
            ASSERT_TRUE(p.save_configuration_file_to(dir.file("c")));
            // Saving after loading the whole file gives back the CR LF file byte for byte,
            // whichever line ends it was read with.
            EXPECT_EQ(test::read_bytes(dir.file("c.cfg")), crlf);
        }
    }
}

TEST_F(SettingsPagesTest, ThresholdLinesSetTheSelectorAndVoltageField)
{
    test::TempDir dir;
    Rig rig;
    put_configuration(rig);  // status 2, "other", 12.3
    rig.start(0x041E, 'A');
    SettingsPages& p = *rig.pages;
    struct Case {
        const char* line;
        int supply;
        const char* voltage;
        bool field_shown;
    };
    const Case cases[] = {
        {"batteryvoltdropthreshold=2;13.5", 2, "13.5", true},
        {"batteryvoltdropthreshold=1", 1, "12.3", false},
        {"batteryvoltdropthreshold=0;11,5", 0, "11,5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(p.load_configuration(LoadFromUnit));
        test::write_bytes(dir.file("t.cfg"), c.line);
        ASSERT_TRUE(p.load_configuration_file_from(dir.file("t.cfg")));
        EXPECT_EQ(rig.active(F::SupplyVoltage), c.supply);
        EXPECT_EQ(rig.text(p.voltage_field), c.voltage);
        // The loaded voltage text follows the file, so the field does not count as changed
        // afterwards.
        EXPECT_EQ(p.loaded_voltage_text(), c.voltage);
        EXPECT_EQ(gtk_widget_get_visible(p.voltage_field), c.field_shown);
    }
}

TEST_F(SettingsPagesTest, FileOfOldFirmwareHasTwentyFourLinesAndBadFilesFailQuietly)
{
    test::TempDir dir;
    Rig rig;
    rig.start(0x0300);
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadDefaults));
    ASSERT_TRUE(p.save_configuration_file_to(dir.file("old.CFG")));
    const std::string text = test::read_bytes(dir.file("old.CFG"));
    const auto lines = parse_config_file(text);
    // Old firmware still writes all 24 keys, in the order of the key table.
    ASSERT_EQ(lines.size(), 24u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].key, config_key_table[i].key);
    // This key sits at index 20; a field without a row on this firmware is still written, as "0".
    EXPECT_EQ(lines[20].value, "0") << "3xprealarm, hidden below 3.80";

    rig.dialogs.destroy_message_window();
    test::write_bytes(dir.file("empty.cfg"), "");
    EXPECT_FALSE(p.load_configuration_file_from(dir.file("empty.cfg")));
    // An empty file fails without showing anything, while a missing file fails with a message.
    EXPECT_EQ(rig.dialogs.message_window, nullptr) << "an empty file ends silently";
    EXPECT_FALSE(p.load_configuration_file_from(dir.file("missing.cfg")));
    EXPECT_FALSE(rig.message_shows(TXT_CONFIG_LOADED));
    EXPECT_NE(rig.dialogs.message_window, nullptr) << "the reader reports the failure";
    // The folder does not exist, so the save fails and no "saved" message names the would-be file.
    EXPECT_FALSE(p.save_configuration_file_to(dir.file("no/such/folder/x")));
    EXPECT_FALSE(rig.message_shows(
        format_text(TXT_CONFIG_SAVED_TO_FILE, {dir.file("no/such/folder/x.cfg")})));
}

TEST_F(SettingsPagesTest, ChooserStartsInTheConfigurationFolderAndRemembersIt)
{
    test::TempDir dir;
    Rig rig;
    rig.start(0x041E);
    SettingsPages& p = *rig.pages;
    ASSERT_TRUE(p.load_configuration(LoadDefaults));
    // The chooser must open in this folder.
    rig.settings.config_folder = rig.dir.path();

    // The chooser loads folders in the background: each step waits until
    // the chooser reports the folder it was given.
    struct Script {
        int step = 0;
        std::string start_folder, title, target;
        bool asks_before_overwriting = false;
    } script;
    script.target = dir.path();
    // This is polled while the chooser runs. It waits until the chooser reports a folder, records
    // the title, the start folder and the overwrite setting, switches folders, and only once the
    // new folder is reported types the name and accepts.
    test::repeat_until("save the configuration file in the chooser", [&script] {
        for (GtkWidget* top : test::visible_toplevels()) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(top))
                continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(top);
            gchar* folder = gtk_file_chooser_get_current_folder(chooser);
            const std::string current = folder ? folder : "";
            g_free(folder);
            // An empty folder means the chooser has not loaded yet, so this poll does nothing and
            // waits for the next round.
            if (current.empty())
                return false;
            if (script.step == 0) {
                script.start_folder = current;
                script.title = gtk_window_get_title(GTK_WINDOW(top));
                script.asks_before_overwriting =
                    gtk_file_chooser_get_do_overwrite_confirmation(chooser);
                gtk_file_chooser_set_current_folder(chooser, script.target.c_str());
                script.step = 1;
            } else if (script.step == 1 && current == script.target) {
                gtk_file_chooser_set_current_name(chooser, "garage");
                gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
                script.step = 2;
            }
            return script.step == 2;
        }
        return false;
    });
    // The call blocks in the chooser until the script accepts it.
    p.save_configuration_file();
    EXPECT_EQ(script.start_folder, rig.dir.path());
    EXPECT_EQ(script.title, ui_text(TXT_SAVE_TO_DISK));
    EXPECT_TRUE(script.asks_before_overwriting);
    EXPECT_TRUE(test::file_exists(dir.file("garage.cfg")));
    // The chosen folder is remembered in memory and written to the settings file, which a fresh
    // reader loads back.
    EXPECT_EQ(rig.settings.config_folder, dir.path());
    Settings saved(rig.settings.path);
    ASSERT_TRUE(saved.load_settings());
    EXPECT_EQ(saved.config_folder, dir.path());

    // Cancel ends without a file and without a message.
    rig.dialogs.destroy_message_window();
    // Cancel is pressed on a blocking dialog, so the load chooser closes, no file is read and no
    // message appears.
    answer_dialog_later(ui_text(TXT_CANCEL));
    p.load_configuration_file();
    EXPECT_EQ(rig.dialogs.message_window, nullptr);
}

// A name typed without ".cfg" is saved with it appended; the chooser only
// asks about the name as typed, so an existing "garage.cfg" is asked about
// after it: No keeps the old file, Yes replaces it.
TEST_F(SettingsPagesTest, AppendedNameAsksBeforeReplacingAnExistingFile)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        test::TempDir dir;
        Rig rig;
        rig.start(0x041E);
        SettingsPages& p = *rig.pages;
        ASSERT_TRUE(p.load_configuration(LoadDefaults));
        rig.dialogs.destroy_message_window();
        rig.settings.config_folder = dir.path();
        // An existing file of one line, so it is plain whether it was kept or replaced.
        const std::string old_text = "operatingmode=1\r\n";
        test::write_bytes(dir.file("garage.cfg"), old_text);

        bool typed = false;
        test::repeat_until("type a name without .cfg", [&] {
            for (GtkWidget* top : test::visible_toplevels()) {
                if (!GTK_IS_FILE_CHOOSER_DIALOG(top))
                    continue;
                gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(top));
                // Nothing is typed until the chooser shows the temporary folder.
                const bool there = folder && dir.path() == folder;
                g_free(folder);
                if (!there)
                    return false;
                // The chooser's name entry completes what is typed into it
                // while it has the focus, from the files of its folder once
                // that is read ("garage" -> "garage.cfg"), also after the
                // answer: the name is set with the focus elsewhere, and
                // answered only while it stands as typed.
                gtk_window_set_focus(GTK_WINDOW(top), nullptr);
                gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(top), "garage");
                gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(top));
                // The response is given only while the chosen file is exactly "garage", before
                // completion can append ".cfg".
                const bool as_typed = chosen && dir.file("garage") == chosen;
                g_free(chosen);
                if (!as_typed)
                    return false;
                gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_ACCEPT);
                typed = true;
                return true;
            }
            return false;
        });
        std::vector<std::string> asked;
        // The pages' own replace question comes after the chooser closes, and it is answered here.
        answer_dialog_later(ui_text(replace ? TXT_YES : TXT_NO), &asked);
        p.save_configuration_file();

        ASSERT_TRUE(typed);
        const std::string question = format_text(TXT_REPLACE_FILE, {"garage.cfg"});
        EXPECT_NE(std::find(asked.begin(), asked.end(), question), asked.end());
        // No file without the extension is ever created, whichever answer is given.
        EXPECT_FALSE(test::file_exists(dir.file("garage")));
        const std::string now = test::read_bytes(dir.file("garage.cfg"));
        if (replace) {
            EXPECT_NE(now, old_text);
            // The replaced file has this key, which the one-line old file lacks.
            EXPECT_NE(now.find("batteryvoltdropthreshold="), std::string::npos);
            ASSERT_NE(rig.dialogs.message_window, nullptr);
            const std::vector<std::string> shown = test::label_texts(rig.dialogs.message_window);
            EXPECT_NE(std::find(shown.begin(), shown.end(),
                                format_text(TXT_CONFIG_SAVED_TO_FILE, {dir.file("garage.cfg")})),
                      shown.end());
        } else {
            // Answering No keeps the old bytes and shows no message.
            EXPECT_EQ(now, old_text);
            EXPECT_EQ(rig.dialogs.message_window, nullptr);
        }
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The rows list that other windows read names exactly the numbered rows
// the pages show, in every language.
TEST_F(SettingsPagesTest, RowsListMatchesTheCaptionsThePagesShow)
{
    // Two languages and four versions: the captions the pages show must equal those built from the
    // row list for each pair.
    for (int language : {0, 3}) {
        set_language(language);
        for (uint16_t firmware : {0x0300, 0x0350, 0x0412, 0x041E}) {
            SCOPED_TRACE(std::to_string(language) + ", firmware " + std::to_string(firmware));
            Rig rig;
            rig.start(firmware);
            std::vector<std::string> page1, page2;
            for (const ConfigRow& row : config_rows(firmware)) {
                // Rows that do not exist on this firmware have no caption on the pages, so they
                // are skipped.
                if (!row.exists)
                    continue;
                // Row 2 carries its number in its text.
                const std::string shown =
                    row.kind == RowKind::Vehicle
                        ? "  " + std::string(ui_text(row.caption))
                        : "  " + std::to_string(row.number) + ". " + row_caption_text(row);
                (row.page == 1 ? page1 : page2).push_back(shown);
            }
            EXPECT_EQ(rig.captions(rig.pages->page1), page1);
            if (page2.empty()) {
                EXPECT_EQ(rig.pages->page2, nullptr);
            } else {
                EXPECT_EQ(rig.captions(rig.pages->page2), page2);
            }
        }
    }
    // Language 0 is set back, because the loop leaves the last language in force.
    set_language(0);
}

}  // namespace
}  // namespace qv
