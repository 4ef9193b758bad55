// The settings pages: settings_notebook with "Settings 1" and, from
// firmware 3.80, "Settings 2", one numbered row per configuration field.
// Every control keeps the field's loaded value and turns red when the user
// changes it, which marks the tools panel's Save button too.
//
// The pages are the ConfigControls of the load, write and file code, and
// carry the entry points the tools panel and the menu call:
// load_configuration, write_configuration, restore_defaults,
// save_configuration_file and load_configuration_file.
//
// Built once per identified unit (build), destroyed when the programmer
// disappears (destroy). Built also for firmware chosen while no unit is
// attached (prepared pages): they edit, load defaults and move ".cfg"
// files as with a unit, and never read or write a unit.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/config_io.h"
#include "config/config_rows.h"
#include "config/vehicle_selection.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "settings/settings.h"
#include "ui/change_marks_gtk.h"
#include "ui/dialogs_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

// Geometry of the pages (pixels).
constexpr int PAGE_CAPTION_WIDTH = 450;
constexpr int PAGE_ENTRY_WIDTH = 300;
constexpr int OPTION_COMBO_WIDTH = 520, OPTION_COMBO_HEIGHT = 30;
constexpr int STATUS_COMBO_WIDTH = 375;
constexpr int SUPPLY_COMBO_WIDTH = 100;
constexpr int MAKE_COMBO_WIDTH = 120, MODEL_COMBO_WIDTH = 394;
constexpr int NUMBER_ENTRY_WIDTH = 50, NUMBER_ENTRY_HEIGHT = 20;
constexpr int VOLTAGE_ENTRY_WIDTH = 40;

class SettingsPages final : public ConfigControls, private VehicleView {
public:
    // `kit` is the program's widget kit: build() sets its caption width to
    // 450 and its entry width to 300, and they stay so. `save_mark` carries
    // the tools panel's Save button (the panel hands it over); it must
    // outlive the pages.
    SettingsPages(Link& link, Dialogs& dialogs, Settings& settings, WidgetKit& kit,
                  SaveMark& save_mark);
    ~SettingsPages() override;
    SettingsPages(const SettingsPages&) = delete;
    SettingsPages& operator=(const SettingsPages&) = delete;

    // Build settings_notebook for the firmware of `facts` and pack it at the
    // end of `box`, not expanding (the tools panel follows it). Pages built
    // before are destroyed first. `facts` are the identified unit's, or,
    // with `without_unit`, those of prepared pages; they are read until the
    // pages are built again or destroyed.
    GtkWidget* build(GtkWidget* box, const UnitFacts& facts, bool without_unit = false);
    // Destroy the notebook and forget it and its controls.
    void destroy();

    // Whether the pages were built without a unit (false while not built).
    bool without_unit() const { return settings_notebook && without_unit_; }
    // The firmware the pages are built for (0 while not built).
    uint32_t firmware_version() const { return settings_notebook ? firmware_version_ : 0; }

    // --- Entry points (each does nothing while the pages are not built).
    // The tools panel's "Load" (LoadFromUnit), "Default settings"
    // (LoadDefaults) and the identification's silent load. Pages without a
    // unit take only the defaults (LoadDefaults, LoadPrepared).
    bool load_configuration(LoadSource source);
    void restore_defaults() { load_configuration(LoadDefaults); }
    // The tools panel's "Save"; write_error without writing for pages
    // without a unit.
    WriteResult write_configuration();
    // The menu's "Save configuration to file" / "Load configuration from
    // file": a file chooser, then the *_to / *_from operation below.
    void save_configuration_file();
    void load_configuration_file();
    // The file operations once a name is chosen; true on success (the
    // message has been shown).
    bool save_configuration_file_to(const std::string& chosen);
    bool load_configuration_file_from(const std::string& path);

    // The CAN level the catalogue uses: the field's number, 1 without pages.
    int64_t current_can_level() const;

    // --- ConfigControls
    void load_option(ConfigField field, int loaded, int position) override;
    void load_entry_text(ConfigField field, const std::string& text) override;
    void load_voltage_text(const std::string& text) override;
    void select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text) override;
    // Every control's change test, then the Save button's mark is cleared.
    void refresh_change_marks() override;
    void mark_save_button() override;
    int position(ConfigField field) override;
    std::string entry_text(ConfigField field) override;
    std::string voltage_text() override;
    uint16_t selected_vehicle_id() override;
    void set_loaded(ConfigField field, int64_t value) override;
    void set_loaded_voltage_text(const std::string& text) override;

    int64_t loaded(ConfigField field) const { return fields_[index(field)].loaded; }
    const std::string& loaded_voltage_text() const { return loaded_voltage_; }

    // The Save button's mark, shared with the tools panel.
    SaveMark& save_mark;

    // Hooks, set by the application; an empty one does nothing.
    std::function<void()> busy_on;
    std::function<void()> busy_off;
    // change_firmware with CatalogueMatchUnit for the level just written.
    // True when a flash was started.
    std::function<bool(int64_t can_level)> on_change_firmware;
    // Sets aux_summary_label from the unit after each load.
    std::function<void()> update_aux_summary;

    // --- Widgets (nullptr while not built).
    GtkWidget* settings_notebook = nullptr;
    GtkWidget* page1 = nullptr;
    GtkWidget* page2 = nullptr;  // from firmware 3.80
    GtkWidget* make_combo = nullptr;
    GtkWidget* model_combo = nullptr;
    GtkWidget* level_caption = nullptr;    // row 3's label
    GtkWidget* can_level_field = nullptr;  // the CAN level entry
    GtkWidget* ignore_code_field = nullptr;
    GtkWidget* aux_summary_label = nullptr;  // row 14's value
    GtkWidget* voltage_box = nullptr;        // selector and voltage field
    GtkWidget* voltage_field = nullptr;
    // The combo box of an option field or the selector; nullptr otherwise.
    GtkWidget* combo(ConfigField field) const { return fields_[index(field)].combo; }
    // The buttons of a radio pair in the order shown; a pair without a row
    // has one hidden button and a null second.
    const RadioPair& radios(ConfigField field) const { return fields_[index(field)].radios; }
    // The caption label of a field's row; nullptr for a field without one.
    GtkWidget* caption(ConfigField field) const { return fields_[index(field)].caption; }
    // The number row 3 shows in its caption.
    int level_row_number() const { return level_row_number_; }
    const std::optional<VehicleSelector>& selector() const { return selector_; }

private:
    struct FieldControl {
        GtkWidget* combo = nullptr;
        RadioPair radios{};
        GtkWidget* caption = nullptr;
        gulong handler = 0;  // the combo's "changed"
        std::array<gulong, 2> radio_handlers{};
        int64_t loaded = 0;
    };
    struct HandlerData {
        SettingsPages* pages;
        ConfigField field;
    };

    static size_t index(ConfigField field) { return static_cast<size_t>(field); }

    // Rows (settings_pages_gtk.cpp).
    void build_page1(int& row);
    void build_page2(int& row);
    // The shown rows of one page, from config_rows.
    void build_rows(GtkWidget* page, int page_number, int& row);
    void build_hidden_controls();
    void option_row(GtkWidget* page, ConfigField field, TextId text_id, int& row,
                    int width = OPTION_COMBO_WIDTH);
    void pair_row(GtkWidget* page, ConfigField field, TextId text_id, PairOrder order, int& row);
    void hidden_option(ConfigField field);
    void hidden_pair(ConfigField field);
    GtkWidget* number_entry(GtkWidget* row, int width);
    void ignore_code_row(GtkWidget* page, TextId text_id, int& row);
    void aux_summary_row(GtkWidget* page, TextId text_id, int& row);
    void status_row(GtkWidget* page, TextId text_id, int& row);
    GtkWidget* new_option_combo(ConfigField field, int width);
    void connect_radios(ConfigField field, int count);

    // Change tests.
    void test_field(ConfigField field, SaveMark& save);
    void test_voltage(SaveMark& save);
    void update_supply_widgets();
    static void on_combo_changed(GtkComboBox* combo, gpointer data);
    static void on_radio_clicked(GtkButton* button, gpointer data);
    static void on_level_changed(GtkEditable* entry, gpointer self);
    static void on_ignore_changed(GtkEditable* entry, gpointer self);
    static void on_voltage_changed(GtkEditable* entry, gpointer self);
    static gboolean on_page_key(GtkWidget* page, GdkEventKey* event, gpointer self);
    static void on_notebook_destroyed(GtkWidget* notebook, gpointer self);
    void forget_widgets();

    // The vehicle combos (settings_vehicle_gtk.cpp).
    void build_vehicle_row(GtkWidget* page, int& row);
    void build_level_row(GtkWidget* page, int& row);
    static void on_make_changed(GtkComboBox* combo, gpointer self);
    static void on_model_changed(GtkComboBox* combo, gpointer self);
    void show_make(int make) override;
    void show_model_rows(const std::vector<std::string>& rows) override;
    void show_model_row(int row) override;
    void show_level_caption() override;
    void show_level_text(const std::string& text) override;

    ConfigIo config_io();

    Link& link_;
    // The facts the pages were built for; nullptr while not built.
    const UnitFacts* facts_ = nullptr;
    bool without_unit_ = false;
    Dialogs& dialogs_;
    Settings& settings_;
    WidgetKit& kit_;
    uint32_t firmware_version_ = 0;

    std::array<FieldControl, CONFIG_FIELD_COUNT> fields_{};
    std::array<HandlerData, CONFIG_FIELD_COUNT> handler_data_{};
    std::string loaded_voltage_;
    GtkWidget* hidden_box_ = nullptr;
    gulong make_handler_ = 0, model_handler_ = 0;
    int level_row_number_ = 0;
    std::optional<VehicleSelector> selector_;
    // Repaints a control without touching the Save button.
    SaveMark no_mark_;
};

}  // namespace qv
