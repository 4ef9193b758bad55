/*
 * Keeps the make, model and CAN level choices in step with each other over the shared vehicle
 * table, and shows every change through a VehicleView. make_changed rebuilds the model list and
 * takes its first row; model_changed takes a row's level; select_vehicle works backwards from a
 * level (and optionally a vehicle_id) to a make and row. current_level_ and set_text_ keep these
 * calls from feeding back into each other: the field's own change only starts a search when its
 * level differs from current_level_.
 */
#include "config/vehicle_selection.h"

#include "platform/decimal_text.h"

namespace qv {

const std::string* vehicle_note(const VehicleModel& model, int language)
{
    // English is the default; Polish uses note_pl alone, so a model with only note_en shows no
    // note in Polish, while Russian falls back to note_en when note_ru is absent.
    const std::optional<std::string>* note = &model.note_en;
    if (language == VEHICLE_NOTE_LANG_PL)
        note = &model.note_pl;
    else if (language == VEHICLE_NOTE_LANG_RU && model.note_ru)
        note = &model.note_ru;
    return *note ? &**note : nullptr;
}

std::string vehicle_row_text(const VehicleModel& model, std::string_view year_word, int language)
{
    // Example: name "Golf", variant "VII", years "2012-2019" and year_word "year" give "Golf VII
    // year 2012-2019", followed by a newline and the note if the language has one.
    std::string text = model.name;
    text += ' ';
    text += model.variant;
    if (model.years) {
        text += ' ';
        text += year_word;
        text += ' ';
        text += *model.years;
    }
    if (const std::string* note = vehicle_note(model, language)) {
        text += '\n';
        text += *note;
    }
    return text;
}

ModelList build_model_list(const VehicleMake& make, uint32_t firmware_version,
                           std::string_view year_word, int language)
{
    ModelList list;
    for (size_t i = 0; i < make.models.size(); ++i) {
        const VehicleModel& model = make.models[i];
        // Models hidden from this firmware are skipped before the row cap is checked, so they
        // never use up one of the VISIBLE_MODELS_MAX rows.
        if (model.min_firmware > firmware_version)
            continue;
        if (list.rows.size() == VISIBLE_MODELS_MAX)
            break;
        // Row numbers and model indices part ways once a model is skipped: if only models 0 and 2
        // are offered, rows 0 and 1 map to indices 0 and 2.
        list.visible_models.push_back(static_cast<int>(i));
        list.rows.push_back(vehicle_row_text(model, year_word, language));
    }
    return list;
}

// A null view is replaced by the do-nothing no_view_, so the other methods call view_ without
// checking it.
VehicleSelector::VehicleSelector(const VehicleTable& table, uint32_t firmware_version, int language,
                                 std::string year_word, VehicleView* view)
    : table_(table),
      firmware_version_(firmware_version),
      language_(language),
      year_word_(std::move(year_word)),
      view_(view ? view : &no_view_)
{
}

void VehicleSelector::set_level_text(const std::string& text)
{
    level_text_ = text;
    view_->show_level_text(text);
}

void VehicleSelector::rebuild_models()
{
    if (active_make_ < 0) {
        list_ = {};
    } else {
        list_ =
            build_model_list(table_.makes[active_make_], firmware_version_, year_word_, language_);
    }
    active_row_ = -1;
    view_->show_model_rows(list_.rows);
    // The view is cleared to no row before row 0 is shown, so a non-empty make always ends with
    // its first model taken through model_changed; an empty list leaves no row active.
    view_->show_model_row(-1);
    if (!list_.rows.empty()) {
        view_->show_model_row(0);
        model_changed(0);
    }
}

void VehicleSelector::make_changed(int make)
{
    // A make index outside the table counts as no make, which rebuild_models turns into an empty
    // list.
    active_make_ = make >= 0 && static_cast<size_t>(make) < table_.makes.size() ? make : -1;
    rebuild_models();
}

void VehicleSelector::model_changed(int row)
{
    // An invalid row only drops the active row; current_level_ and the displayed field are left as
    // they were.
    if (row < 0 || static_cast<size_t>(row) >= list_.rows.size()) {
        active_row_ = -1;
        return;
    }
    active_row_ = row;
    view_->show_level_caption();
    const VehicleModel& model = table_.makes[active_make_].models[list_.visible_models[row]];
    // The level is taken before the field is set, so the field's own change
    // handler finds nothing new to search for.
    current_level_ = model.level;
    // set_text_ is false only inside a select_vehicle called without set_text, so a level the user
    // typed is not replaced by the chosen model's own level.
    if (set_text_)
        set_level_text(std::to_string(model.level));
}

void VehicleSelector::level_field_changed(std::string_view text)
{
    level_text_ = std::string(text);
    const int64_t level = read_decimal(text);
    // A text that reads as the current level, such as the echo of set_level_text, starts no
    // search.
    if (level != current_level_)
        select_vehicle(level, 0, false);
}

void VehicleSelector::select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text)
{
    ++search_count_;
    int chosen_make = -1, chosen_model = -1;
    if (level != 0) {
        // One pass collects three candidates: an exact vehicle_id match ends the search at once,
        // otherwise the first level match wins over the first alt_level match. Example: with A
        // (level 10, id 5) and B (level 20, alt_level 10, id 7), level 10 with id 7 picks B; with
        // an id no model has it picks A.
        int level_make = -1, level_model = -1, alt_make = -1, alt_model = -1;
        for (size_t m = 0; m < table_.makes.size() && chosen_make < 0; ++m) {
            const auto& models = table_.makes[m].models;
            for (size_t i = 0; i < models.size(); ++i) {
                const VehicleModel& model = models[i];
                if (model.min_firmware > firmware_version_)
                    continue;
                if (model.vehicle_id == vehicle_id &&
                    (model.level == level || model.alt_level == level)) {
                    chosen_make = static_cast<int>(m);
                    chosen_model = static_cast<int>(i);
                    break;
                }
                if (level_make < 0 && model.level == level) {
                    level_make = static_cast<int>(m);
                    level_model = static_cast<int>(i);
                }
                if (alt_make < 0 && model.alt_level == level) {
                    alt_make = static_cast<int>(m);
                    alt_model = static_cast<int>(i);
                }
            }
        }
        if (chosen_make < 0 && level_make >= 0) {
            chosen_make = level_make;
            chosen_model = level_model;
        } else if (chosen_make < 0 && alt_make >= 0) {
            chosen_make = alt_make;
            chosen_model = alt_model;
        }
    }

    set_text_ = set_text;
    if (chosen_make < 0) {
        active_make_ = -1;
        view_->show_make(-1);
        rebuild_models();
    } else {
        active_make_ = chosen_make;
        view_->show_make(chosen_make);
        rebuild_models();  // also when the make was active already
        // A chosen model with no row (past the row cap) leaves row 0, which rebuild_models already
        // took.
        for (size_t row = 0; row < list_.visible_models.size(); ++row) {
            if (list_.visible_models[row] == chosen_model) {
                view_->show_model_row(static_cast<int>(row));
                model_changed(static_cast<int>(row));
                break;
            }
        }
    }
    // This overwrites the level model_changed stored, so a model found through its alt_level keeps
    // the requested level: in the example above, picking B by level 10 leaves current_level_ at
    // 10, not 20.
    current_level_ = level;
    if (set_text)
        set_level_text(std::to_string(level));
    set_text_ = true;
}

uint16_t VehicleSelector::selected_vehicle_id() const
{
    const VehicleModel* model = selected_model();
    return model ? model->vehicle_id : VEHICLE_ID_NONE;
}

const VehicleModel* VehicleSelector::selected_model() const
{
    // Both an active make and an active row are needed; after an invalid model_changed the make
    // can stay active with no row.
    if (active_make_ < 0 || active_row_ < 0)
        return nullptr;
    return &table_.makes[active_make_].models[list_.visible_models[active_row_]];
}

}  // namespace qv
