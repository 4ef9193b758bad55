// Choosing the vehicle: the model list of a make, the choice of a model for
// a typed CAN level (select_vehicle) and the identifier stored in the unit.
// Free of the toolkit: the make and model combo boxes and the CAN level
// field are reached through VehicleView.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/vehicle_table.h"

namespace qv {

// Indices of the languages whose notes differ (the language table's order).
constexpr int VEHICLE_NOTE_LANG_PL = 1;
constexpr int VEHICLE_NOTE_LANG_RU = 3;

// The note a model's row shows in a language: note_pl for Polish, note_ru
// (else note_en) for Russian, note_en for every other language; nullptr
// when the model has none.
const std::string* vehicle_note(const VehicleModel& model, int language);

// The row text: name, a space, the variant (two spaces before the year when
// it is empty), then " <year_word> <years>" when the model has years, then
// "\n" and the note when there is one. year_word is text 7 ("year").
std::string vehicle_row_text(const VehicleModel& model, std::string_view year_word, int language);

struct ModelList {
    std::vector<int> visible_models;  // per row: the model's index in its make
    std::vector<std::string> rows;    // per row: its text
};

// The rows of a make for a unit with this firmware: models whose
// min_firmware is above it take no row; at most VISIBLE_MODELS_MAX rows.
ModelList build_model_list(const VehicleMake& make, uint32_t firmware_version,
                           std::string_view year_word, int language);

// Where the selection shows. Each call only displays: a view must not hand
// the change back to the selector as if the user had made it (block the
// combo boxes' handlers while it sets them). Handing back show_level_text is
// harmless: the selector has already taken the level it sets.
class VehicleView {
public:
    virtual ~VehicleView() = default;
    virtual void show_make(int make) { (void)make; }  // -1: none active
    virtual void show_model_rows(const std::vector<std::string>& rows) { (void)rows; }
    virtual void show_model_row(int row) { (void)row; }  // -1: none active
    // A model was selected: the CAN level row gets its caption.
    virtual void show_level_caption() {}
    // Put the text into the CAN level field and run its change test.
    virtual void show_level_text(const std::string& text) { (void)text; }
};

class VehicleSelector {
public:
    // year_word is text 7 of the current language, language its index.
    VehicleSelector(const VehicleTable& table, uint32_t firmware_version, int language,
                    std::string year_word, VehicleView* view = nullptr);

    // The make combo box changed (-1: none): rebuild the model list, make
    // row 0 active and take that model.
    void make_changed(int make);
    // The model combo box changed (-1: none, which does nothing).
    void model_changed(int row);
    // The CAN level field's text changed: a level other than the current
    // one selects a vehicle for it without touching the field. The caller
    // runs the field's change test afterwards.
    void level_field_changed(std::string_view text);

    // Choose the model for a level: the model with this vehicle_id whose
    // level or alt_level is `level`, else the first model whose level is
    // it, else the first whose alt_level is it; only models offered to the
    // firmware count. Level 0 or no model clears both combo boxes. With
    // set_text the field then shows `level` itself.
    void select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text);

    // vehicle_id of the selected model; 0 when no make or no row is active.
    uint16_t selected_vehicle_id() const;
    // The selected model, nullptr when none.
    const VehicleModel* selected_model() const;

    int active_make() const { return active_make_; }
    int active_row() const { return active_row_; }
    const std::vector<int>& visible_models() const { return list_.visible_models; }
    const std::vector<std::string>& model_rows() const { return list_.rows; }
    int64_t current_level() const { return current_level_; }
    bool set_text_flag() const { return set_text_; }
    // The CAN level field's text as last set or seen by the selector.
    const std::string& level_text() const { return level_text_; }
    // How many times select_vehicle ran, whoever called it (a field change
    // that differs from the current level starts one).
    int search_count() const { return search_count_; }

private:
    void rebuild_models();
    void set_level_text(const std::string& text);

    const VehicleTable& table_;
    uint32_t firmware_version_;
    int language_;
    std::string year_word_;
    VehicleView* view_;
    VehicleView no_view_;

    int active_make_ = -1;
    int active_row_ = -1;
    ModelList list_;
    int64_t current_level_ = 0;
    bool set_text_ = true;
    std::string level_text_;
    int search_count_ = 0;
};

}  // namespace qv
