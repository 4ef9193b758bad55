/*
 * Checks how a vehicle selector picks and shows a model from the shipped vehicle table, and how
 * model-list rows are built from a parsed table. A selector is made from the table, a firmware
 * number, a language index, a year word and an optional view. It is then driven by select_vehicle,
 * make_changed, model_changed or level_field_changed, and each test compares the selector's own
 * state with what it pushed to a RecordingView. The view can also pass a level text straight back
 * to the selector, so the tests can check that the selector's own field writes start no second
 * search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/vehicle_selection.h"
#include "config/vehicle_table.h"

namespace qv {
namespace {

// The firmware number given to most selectors; cases about firmware limits pass their own values
// instead.
constexpr uint32_t FW = 0x041E;
// Language indexes passed to the selector and to build_model_list; year_word in
// RowTextAndNoteByLanguage is indexed by them, so its order must follow these values.
constexpr int LANG_EN = 0, LANG_PL = 1, LANG_DE = 2, LANG_RU = 3;

// Shows what the selector displays. Like the CAN level entry's "changed"
// signal, it can hand a text it was given back to the selector.
struct RecordingView : VehicleView {
    // The -2 start values tell "never shown" apart from the -1 the selector shows when nothing is
    // chosen.
    int make = -2;
    std::vector<std::string> rows;
    int row = -2;
    std::string level_text;
    int text_sets = 0;
    int captions = 0;
    // When set, each level text the view is given re-enters the selector through
    // level_field_changed, while the selector is still inside its own call.
    VehicleSelector* hand_back = nullptr;

    void show_make(int m) override { make = m; }
    void show_model_rows(const std::vector<std::string>& r) override { rows = r; }
    void show_model_row(int r) override { row = r; }
    void show_level_caption() override { ++captions; }
    void show_level_text(const std::string& t) override
    {
        level_text = t;
        ++text_sets;
        if (hand_back)
            hand_back->level_field_changed(t);
    }
};

struct ModelKey {
    const char* make;
    const char* name;
    const char* variant;
};

// The identifier of a model of the shipped table, looked up by name.
uint16_t id_of(const ModelKey& key)
{
    // Name and variant must match exactly, so an empty variant finds only models without one. A
    // missing model records a failure but goes on with 0, which the selector then gets as the
    // identifier.
    for (const VehicleMake& make : vehicle_table().makes)
        if (make.name == key.make)
            for (const VehicleModel& m : make.models)
                if (m.name == key.name && m.variant == key.variant)
                    return m.vehicle_id;
    ADD_FAILURE() << "no " << key.make << " " << key.name << " " << key.variant;
    return 0;
}

// The index in the shipped table's makes, or -1 when there is no such make; the result is passed
// unchanged to make_changed.
int make_index(const char* name)
{
    for (size_t i = 0; i < vehicle_table().makes.size(); ++i)
        if (vehicle_table().makes[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------- select_vehicle

struct SelectCase {
    const char* name;
    uint32_t fw;
    int64_t level;
    // When id_from.make is set, the identifier is looked up by name through id_of, otherwise id is
    // passed as written.
    ModelKey id_from;  // make nullptr: use `id`
    uint16_t id;
    bool set_text;
    ModelKey expect;  // make nullptr: nothing selected, both boxes cleared
};

TEST(SelectVehicle, ExactMatchFirstLevelFirstAltLevel)
{
    const ModelKey none{nullptr, nullptr, nullptr};
    const ModelKey a1{"Audi", "A1", "8X"};
    // Two cases use level 262 with identifier 1463: the A3 8Y is found at firmware 0x035D but not
    // at 0x035C. In the same way, the Vantage at level 247 appears only from firmware 0x0347.
    const SelectCase cases[] = {
        {"3 is Audi A1 8X, the first of level 3", FW, 3, none, 0, false, a1},
        {"110 is Audi A1 8X by its alt level", FW, 110, none, 0, true, a1},
        {"1463 with 262 from firmware 0x035D", 0x035D, 262, none, 1463, true, {"Audi", "A3", "8Y"}},
        {"262 is offered to no older firmware", 0x035C, 262, none, 1463, true, none},
        {"level 0 clears", FW, 0, none, 16, true, none},
        {"a level no model has clears", FW, 999, none, 0, false, none},
        {"negative level clears", FW, -5, none, 0, false, none},
        {"the identifier beats the first of the level",
         FW,
         262,
         {"Cupra", "Leon", "KL"},
         0,
         true,
         {"Cupra", "Leon", "KL"}},
        {"262 alone gives the first of the level", FW, 262, none, 0, true, {"Audi", "A3", "8Y"}},
        {"an identifier of another level is no match",
         FW,
         104,
         none,
         552,
         true,
         {"Audi", "A6", "4G"}},
        {"the identifier matches through its alt level",
         FW,
         110,
         {"Seat", "Ibiza", "6J"},
         0,
         true,
         {"Seat", "Ibiza", "6J"}},
        {"a level match beats an earlier alt match", FW, 104, none, 0, false, {"Audi", "A6", "4G"}},
        {"a model below its firmware is not chosen", 0x0346, 247, none, 1258, true, none},
        {"and is from its firmware on",
         0x0347,
         247,
         none,
         1258,
         true,
         {"Aston Martin", "Vantage", ""}},
        {"the defaults' identifier 0xFFFF matches none", FW, 3, none, 0xFFFF, true, a1},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        // A fresh selector and view for each case, so no search or field write carries over
        // between cases.
        VehicleSelector sel(vehicle_table(), c.fw, LANG_EN, "year", &view);
        const uint16_t id = c.id_from.make ? id_of(c.id_from) : c.id;
        sel.select_vehicle(c.level, id, c.set_text);

        EXPECT_EQ(sel.current_level(), c.level);
        // The flag is expected true after every select_vehicle call, including the cases that pass
        // set_text false.
        EXPECT_TRUE(sel.set_text_flag());
        if (c.set_text) {
            EXPECT_EQ(view.level_text, std::to_string(c.level))
                << "the field shows the level asked for";
        } else {
            EXPECT_EQ(view.text_sets, 0) << "the field is left alone";
        }

        // A clear must reach both the selector and the view: no make, no rows, no row, identifier
        // 0.
        if (!c.expect.make) {
            EXPECT_EQ(sel.active_make(), -1);
            EXPECT_EQ(view.make, -1);
            EXPECT_TRUE(sel.model_rows().empty());
            EXPECT_TRUE(view.rows.empty());
            EXPECT_EQ(sel.active_row(), -1);
            EXPECT_EQ(sel.selected_vehicle_id(), 0);
            continue;
        }
        ASSERT_GE(sel.active_make(), 0);
        EXPECT_EQ(vehicle_table().makes[sel.active_make()].name, c.expect.make);
        EXPECT_EQ(view.make, sel.active_make());
        EXPECT_EQ(view.row, sel.active_row());
        EXPECT_EQ(view.rows, sel.model_rows());
        const VehicleModel* m = sel.selected_model();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, c.expect.name);
        EXPECT_EQ(m->variant, c.expect.variant);
        EXPECT_EQ(sel.selected_vehicle_id(), m->vehicle_id);
        // Either a model's level or its alt level is enough for it to be chosen.
        EXPECT_TRUE(m->level == c.level || m->alt_level == c.level);
        EXPECT_GT(view.captions, 0);
    }
    // Level 104 with identifier 552 falls back to row 544, the first of 104.
    VehicleSelector sel(vehicle_table(), FW, LANG_EN, "year");
    sel.select_vehicle(104, 552, true);
    EXPECT_EQ(sel.selected_vehicle_id(), 544);
}

TEST(SelectVehicle, SettingTheFieldStartsNoSecondSearch)
{
    RecordingView view;
    VehicleSelector sel(vehicle_table(), FW, LANG_EN, "year", &view);
    view.hand_back = &sel;  // the entry hands every new text back, as GTK does
    // The view writes "110" and hands it back; that text equals the current level, so search_count
    // stays at 1.
    sel.select_vehicle(110, 0, true);
    EXPECT_EQ(sel.search_count(), 1);
    EXPECT_EQ(view.level_text, "110");
    EXPECT_EQ(sel.selected_vehicle_id(), 16);

    // Choosing a make puts its first model's level into the field, which
    // hands it back without a search.
    sel.make_changed(make_index("BMW"));
    EXPECT_EQ(sel.search_count(), 1);
    // "13" is the level of BMW's first offered model, selected with identifier 110 at row 0, still
    // without a second search.
    EXPECT_EQ(view.level_text, "13");
    EXPECT_EQ(sel.selected_vehicle_id(), 110);
    EXPECT_EQ(sel.active_row(), 0);
}

TEST(SelectVehicle, TypedLevelsSearchOnlyWhenTheyChange)
{
    // Each step types one text and checks the running search count. Example: "00110" after "3"
    // searches and finds 16. "110abc" starts no search, so the level stays 110. "  29" searches
    // and finds 190.
    struct Step {
        const char* typed;
        int searches;       // total after the step
        uint16_t selected;  // vehicle_id, 0 none
    };
    const Step steps[] = {
        {"3", 1, 16}, {"3", 1, 16},     {"00110", 2, 16}, {"110abc", 2, 16}, {"13", 3, 110},
        {"", 4, 0},   {"  29", 5, 190}, {"-0", 6, 0},     {"1", 7, 0},
    };
    RecordingView view;
    VehicleSelector sel(vehicle_table(), FW, LANG_EN, "year", &view);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        sel.level_field_changed(s.typed);
        EXPECT_EQ(sel.search_count(), s.searches);
        EXPECT_EQ(sel.selected_vehicle_id(), s.selected);
        // level_text keeps the exact typed text, with its spaces, zeros and letters.
        EXPECT_EQ(sel.level_text(), s.typed);
        EXPECT_EQ(view.text_sets, 0) << "typing never rewrites the field";
    }
}

TEST(SelectVehicle, ChoosingAMakeTakesItsFirstOfferedModel)
{
    RecordingView view;
    // Firmware 0x0346 is below every Aston Martin model's limit, so choosing that make yields no
    // rows.
    VehicleSelector sel(vehicle_table(), 0x0346, LANG_EN, "year", &view);
    // Aston Martin's models all need newer firmware.
    sel.make_changed(make_index("Aston Martin"));
    EXPECT_TRUE(sel.model_rows().empty());
    EXPECT_EQ(sel.active_row(), -1);
    EXPECT_EQ(sel.selected_vehicle_id(), 0);
    // With no model offered, the field is left unwritten.
    EXPECT_EQ(view.text_sets, 0);

    sel.make_changed(make_index("Acura"));
    EXPECT_EQ(sel.active_row(), 0);
    EXPECT_EQ(sel.selected_vehicle_id(), 190);
    // Choosing Acura writes its first model's level 29 to the field and selects identifier 190.
    EXPECT_EQ(view.level_text, "29");
    EXPECT_EQ(sel.current_level(), 29);

    sel.model_changed(1);
    // makes[0] stands for the chosen make here, and row 1 for models[1]; the check relies on both
    // lining up in the shipped table.
    EXPECT_EQ(sel.selected_vehicle_id(), vehicle_table().makes[0].models[1].vehicle_id);
    EXPECT_EQ(view.level_text, std::to_string(vehicle_table().makes[0].models[1].level));
    sel.model_changed(-1);  // nothing active: nothing happens to the level
    EXPECT_EQ(sel.selected_vehicle_id(), 0);
    EXPECT_EQ(sel.current_level(), vehicle_table().makes[0].models[1].level);
    // make_changed(-1) empties the model rows.
    sel.make_changed(-1);
    EXPECT_TRUE(sel.model_rows().empty());
    // An index past the end of the makes leaves no active make.
    sel.make_changed(999);
    EXPECT_EQ(sel.active_make(), -1);
}

// ------------------------------------------------------------- model list

const char* const SMALL_TABLE =
    "X\tA\tB\t2001-2002\t5\t0\t1\t1\tpl A\ten A\tru A\n"
    "X\tC\t\t2003->\t6\t0\t2\t1\tpl C\ten C\t\n"
    "X\tD\tE\t\t7\t0\t3\t1\t\ten D\t\n"
    "X\tF\tG\t1999\t8\t0\t4\t0x0400\tpl F\t\t\n";

// The expected rows show the row text: name, variant, then the year word and the years when there
// are any, then a note line. Russian and German fall back to the English note, while English and
// Polish show none when their own note is empty.
TEST(ModelList, RowTextAndNoteByLanguage)
{
    const VehicleParseResult parsed = parse_vehicle_table(SMALL_TABLE);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const VehicleMake& make = parsed.table.makes[0];
    struct Case {
        int language;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {LANG_EN,
         {"A B year 2001-2002\nen A", "C  year 2003->\nen C", "D E\nen D", "F G year 1999"}},
        {LANG_PL, {"A B rok 2001-2002\npl A", "C  rok 2003->\npl C", "D E", "F G rok 1999\npl F"}},
        {LANG_RU, {"A B год 2001-2002\nru A", "C  год 2003->\nen C", "D E\nen D", "F G год 1999"}},
        {LANG_DE,
         {"A B Jahr 2001-2002\nen A", "C  Jahr 2003->\nen C", "D E\nen D", "F G Jahr 1999"}},
    };
    // Ordered by the LANG_ values: English, Polish, German, Russian.
    const char* year_word[] = {"year", "rok", "Jahr", "год"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const ModelList all = build_model_list(make, 0x0400, year_word[c.language], c.language);
        EXPECT_EQ(all.rows, c.rows);
        EXPECT_EQ(all.visible_models, (std::vector<int>{0, 1, 2, 3}));
        // Firmware 0x03FF drops only the fourth row, F G, which 0x0400 still offers.
        const ModelList older = build_model_list(make, 0x03FF, year_word[c.language], c.language);
        EXPECT_EQ(older.rows, std::vector<std::string>(c.rows.begin(), c.rows.begin() + 3));
        EXPECT_EQ(older.visible_models, (std::vector<int>{0, 1, 2}));
    }
}

TEST(ModelList, HiddenModelsTakeNoRow)
{
    const int audi = make_index("Audi");
    ASSERT_GE(audi, 0);
    const VehicleMake& make = vehicle_table().makes[audi];
    // Includes the 0x035C/0x035D pair, where the A3 8Y appears in SelectVehicle, and the two
    // extremes.
    for (uint32_t fw : {0x0100u, 0x035Cu, 0x035Du, 0xFFFFu}) {
        SCOPED_TRACE(fw);
        const ModelList list = build_model_list(make, fw, "year", LANG_EN);
        ASSERT_EQ(list.rows.size(), list.visible_models.size());
        size_t offered = 0;
        for (const VehicleModel& m : make.models)
            offered += m.min_firmware <= fw;
        EXPECT_EQ(list.rows.size(), offered);
        for (size_t row = 0; row < list.rows.size(); ++row) {
            const VehicleModel& m = make.models[list.visible_models[row]];
            EXPECT_LE(m.min_firmware, fw);
            EXPECT_EQ(list.rows[row], vehicle_row_text(m, "year", LANG_EN));
            if (row > 0) {
                // Rows keep the table's order, so a row index maps to an increasing model index.
                EXPECT_GT(list.visible_models[row], list.visible_models[row - 1]);
            }
        }
    }
    // The A6 4G row with the telling note.
    VehicleSelector sel(vehicle_table(), FW, LANG_RU, "год");
    // Selects the A6 4G by identifier 544 at level 104, so its row carries the Russian year word.
    sel.select_vehicle(104, 544, true);
    ASSERT_GE(sel.active_row(), 0);
    EXPECT_EQ(sel.model_rows()[sel.active_row()],
              "A6 4G год 2011->\nKeyless trunk DO NOT unlock all doors");
}

TEST(ModelList, AtMost512Rows)
{
    std::string text;
    // 600 one-make rows, each with its own identifier; all are offered at FW.
    for (int i = 1; i <= 600; ++i)
        text += "X\tM" + std::to_string(i) + "\t\t\t5\t0\t" + std::to_string(i) + "\t1\t\t\t\n";
    const VehicleParseResult parsed = parse_vehicle_table(text);
    ASSERT_TRUE(parsed.ok);
    const ModelList list = build_model_list(parsed.table.makes[0], FW, "year", LANG_EN);
    EXPECT_EQ(list.rows.size(), VISIBLE_MODELS_MAX);
    // The list stops at VISIBLE_MODELS_MAX rows: the first 512 models up to index 511 are kept and
    // the rest get no row.
    EXPECT_EQ(list.visible_models.back(), 511);
}

}  // namespace
}  // namespace qv
