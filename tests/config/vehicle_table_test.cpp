// The vehicle table as shipped, and the parser and checker that guard any
// table put in its place. The invariant tests read whatever file is in
// src/config/vehicles, so a replacement table is checked the same way.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/vehicle_table.h"

namespace qv {
namespace {

// Reads the whole file in binary mode so line endings and every byte arrive unchanged for the
// byte-for-byte comparison; if the file cannot be opened the result is an empty string, which the
// caller's ASSERT_FALSE catches.
std::string read_source_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Ends every line, the last included, with "\n", so the final row of the joined table has a line
// end; an empty vector gives "".
std::string join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// Walks makes and then their models in table order and returns the first model with the
// identifier, writing its make's name when make_name is non-null; nullptr when none matches. The
// pointer points into table, so it is valid only while table lives.
const VehicleModel* find_id(const VehicleTable& table, uint16_t id, std::string* make_name)
{
    for (const VehicleMake& make : table.makes)
        for (const VehicleModel& model : make.models)
            if (model.vehicle_id == id) {
                if (make_name)
                    *make_name = make.name;
                return &model;
            }
    return nullptr;
}

// ------------------------------------------------------- the shipped table

TEST(VehicleTable, CompiledInDataIsTheSourceFile)
{
    // The path is built from QV_SOURCE_DIR, so the comparison is made against whatever
    // vehicles.tsv is in the source tree when the test runs.
    const std::string file =
        read_source_file(std::string(QV_SOURCE_DIR) + "/src/config/vehicles/vehicles.tsv");
    ASSERT_FALSE(file.empty());
    // Equality is byte for byte, so the embedded text must match the file exactly, line endings
    // included.
    EXPECT_EQ(builtin_vehicle_data(), file);
}

TEST(VehicleTable, ParsesAndKeepsEveryRule)
{
    // Parses the embedded text, not the file; the test above ties the two together.
    const VehicleParseResult parsed = parse_vehicle_table(builtin_vehicle_data());
    // On failure, error_line and error show where the parser stopped.
    ASSERT_TRUE(parsed.ok) << "line " << parsed.error_line << ": " << parsed.error;
    // Comparing with an empty vector prints every breach text on failure, not just a count.
    EXPECT_EQ(check_vehicle_table(parsed.table), std::vector<std::string>{});
    // The table that vehicle_table() serves must hold as many models as a fresh parse of the same
    // data.
    EXPECT_EQ(vehicle_table().model_count(), parsed.table.model_count());
    // ASSERT rather than EXPECT, because the loop below indexes makes up to VEHICLE_MAKE_COUNT and
    // must not run past a shorter list.
    ASSERT_EQ(vehicle_table().makes.size(), VEHICLE_MAKE_COUNT);
    // Makes must stand in exactly the order of VEHICLE_MAKES, position by position.
    for (size_t i = 0; i < VEHICLE_MAKE_COUNT; ++i)
        EXPECT_EQ(vehicle_table().makes[i].name, VEHICLE_MAKES[i]);
}

TEST(VehicleTable, WhatTheSelectionReliesOn)
{
    const VehicleTable& table = vehicle_table();
    ASSERT_FALSE(table.makes.empty());
    // Each of these pointers is set only while it is still null, so it keeps the first match in
    // table order.
    const VehicleModel* first_level_3 = nullptr;
    const VehicleModel* first_alt_110 = nullptr;
    bool pl = false, en = false, ru = false, newer_firmware = false, alt = false;
    bool no_years = false, empty_variant = false;
    for (const VehicleMake& make : table.makes) {
        for (const VehicleModel& m : make.models) {
            if (!first_level_3 && m.level == 3)
                first_level_3 = &m;
            if (!first_alt_110 && m.alt_level == 110)
                first_alt_110 = &m;
            EXPECT_NE(m.level, 110) << make.name << " " << m.name << ": level 110 is alt only";
            if (m.level == 262) {
                // Every model at level 262 must require at least firmware 0x035D.
                EXPECT_GE(m.min_firmware, 0x035Du) << make.name << " " << m.name;
            }
            pl = pl || m.note_pl;
            en = en || m.note_en;
            ru = ru || m.note_ru;
            // A min_firmware of 1 is the common value; only a value above 1 marks a model that
            // needs newer firmware.
            newer_firmware = newer_firmware || m.min_firmware > 1;
            alt = alt || m.alt_level != 0;
            // The table must contain at least one model without years and at least one with an
            // empty variant, so those cases are exercised.
            no_years = no_years || !m.years;
            empty_variant = empty_variant || m.variant.empty();
        }
    }
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(first_level_3, nullptr);
    EXPECT_EQ(first_level_3->vehicle_id, 16) << "level 3 must select Audi A1 8X first";
    // This is pointer equality: the first model with alt level 110 must be the very row found
    // first at level 3.
    EXPECT_EQ(first_alt_110, first_level_3) << "and 110 the same model";
    EXPECT_TRUE(pl && en && ru) << "notes in Polish, English and Russian";
    EXPECT_TRUE(newer_firmware && alt && no_years && empty_variant);

    // Cupra, Seat and Skoda share level 262 with the Audi A3 8Y.
    for (const char* make_name : {"Cupra", "Seat", "Skoda"}) {
        // The inner loops look only at the make with this name; if no such make exists, shares
        // stays false and the check fails too.
        bool shares = false;
        for (const VehicleMake& make : table.makes)
            if (make.name == make_name)
                for (const VehicleModel& m : make.models)
                    shares = shares || m.level == 262;
        EXPECT_TRUE(shares) << make_name;
    }
}

TEST(VehicleTable, TellingRowsAreExact)
{
    // The expected fields of one model; notes other than English are not checked here.
    struct Row {
        const char* make;
        const char* name;
        const char* variant;
        const char* years;
        uint16_t level, alt, id;
        const char* note_en;  // nullptr: none
        uint32_t min_firmware;
    };
    // The two Audi A6 4G rows share name and variant and differ in years, level, identifier and
    // English note, so each is looked up by its identifier.
    const Row rows[] = {
        {"Acura", "TSX", "", "2004-2008", 29, 0, 190, nullptr, 1},
        {"Audi", "A1", "8X", "2010-2018", 3, 110, 16, nullptr, 1},
        {"Audi", "A3", "8Y", "2020->", 262, 0, 1463, nullptr, 0x035D},
        {"Audi", "A6", "4G", "2011->", 104, 0, 544, "Keyless trunk DO NOT unlock all doors", 1},
        {"Audi", "A6", "4G", "2011-2018", 106, 0, 552, "Keyless trunk unlocks all doors", 1},
        {"Aston Martin", "Vantage", "", "2005-2011", 247, 0, 1258, nullptr, 0x0347},
        {"Alfa Romeo", "Junior", "", "2024->", 218, 112, 1583, nullptr, 1},
        {"BMW", "1", "E81", "2007-2012", 13, 0, 110, nullptr, 1},
    };
    for (const Row& r : rows) {
        // Tags every failure in this iteration with the row's identifier.
        SCOPED_TRACE(std::to_string(r.id));
        std::string make;
        const VehicleModel* m = find_id(vehicle_table(), r.id, &make);
        // ASSERT stops this row before m is dereferenced.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(make, r.make);
        EXPECT_EQ(m->name, r.name);
        EXPECT_EQ(m->variant, r.variant);
        // Every pinned row has years, so the value must be present before *m->years is read.
        ASSERT_TRUE(m->years.has_value());
        EXPECT_EQ(*m->years, r.years);
        EXPECT_EQ(m->level, r.level);
        EXPECT_EQ(m->alt_level, r.alt);
        // The note must be absent exactly when the row expects none.
        EXPECT_EQ(m->note_en.has_value(), r.note_en != nullptr);
        if (r.note_en && m->note_en) {
            EXPECT_EQ(*m->note_en, r.note_en);
        }
        EXPECT_EQ(m->min_firmware, r.min_firmware);
        EXPECT_EQ(m->reserved, 0);
        EXPECT_EQ(m->reserved_2, 0u);
    }
    // The two A6 4G rows keep their order: 544 before 552.
    const auto& audi = vehicle_table().makes[3].models;
    // -1 means the identifier was not found among the Audi models.
    int at_544 = -1, at_552 = -1;
    for (size_t i = 0; i < audi.size(); ++i) {
        if (audi[i].vehicle_id == 544)
            at_544 = static_cast<int>(i);
        if (audi[i].vehicle_id == 552)
            at_552 = static_cast<int>(i);
    }
    // 544 must be present, and 552 must sit directly after it; for example, 544 at index 7
    // requires 552 at index 8.
    EXPECT_GE(at_544, 0);
    EXPECT_EQ(at_552, at_544 + 1);
}

// -------------------------------------------------------------- the parser

TEST(VehicleParse, ReadsEveryColumn)
{
    // Each row has eleven tab-separated columns: make, name, variant, years, level, alt level,
    // identifier, min firmware, then Polish, English and Russian notes. The text also mixes in a
    // leading UTF-8 byte order mark, a comment, a blank line and both CRLF and LF endings.
    const std::string text =
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "Audi\tA6\t4G\t2011->\t104\t0\t544\t1\tBagażnik\tKeyless trunk\tБагажник\r\n"
        "Audi\tA3\t\t\t262\t300\t1463\t0x035D\t\t\t\n"
        "BMW\t1\tE81\t2007-2012\t13\t110\t110\t861\t\t\t";  // no line end at the end
    const VehicleParseResult r = parse_vehicle_table(text);
    ASSERT_TRUE(r.ok) << r.error;
    // The two adjacent Audi rows form one make with two models, and BMW forms a second make.
    ASSERT_EQ(r.table.makes.size(), 2u);
    ASSERT_EQ(r.table.makes[0].count(), 2u);
    const VehicleModel& a6 = r.table.makes[0].models[0];
    EXPECT_EQ(a6.name, "A6");
    EXPECT_EQ(a6.variant, "4G");
    EXPECT_EQ(a6.years, std::optional<std::string>("2011->"));
    EXPECT_EQ(a6.level, 104);
    EXPECT_EQ(a6.alt_level, 0);
    EXPECT_EQ(a6.vehicle_id, 544);
    // min_firmware accepts decimal ("1", "861") as well as hex with a 0x prefix ("0x035D").
    EXPECT_EQ(a6.min_firmware, 1u);
    EXPECT_EQ(a6.note_pl, std::optional<std::string>("Bagażnik"));
    EXPECT_EQ(a6.note_en, std::optional<std::string>("Keyless trunk"));
    EXPECT_EQ(a6.note_ru, std::optional<std::string>("Багажник"));
    const VehicleModel& a3 = r.table.makes[0].models[1];
    EXPECT_EQ(a3.variant, "");
    // An empty years column gives no value, while an empty variant stays an empty string.
    EXPECT_FALSE(a3.years.has_value());
    // Alt level 300 parses; whether it is an allowed second level is judged by
    // check_vehicle_table, not by the parser.
    EXPECT_EQ(a3.alt_level, 300);
    EXPECT_EQ(a3.min_firmware, 0x035Du);
    EXPECT_FALSE(a3.note_pl || a3.note_en || a3.note_ru);
    EXPECT_EQ(r.table.makes[1].name, "BMW");
    // The last row is read although it has no line end.
    EXPECT_EQ(r.table.makes[1].models[0].min_firmware, 861u);
}

TEST(VehicleParse, MalformedLinesAreRefusedWithTheirLine)
{
    // Eleven columns, the three trailing tabs leaving the notes empty.
    const std::string good = "Audi\tA1\t8X\t2010-2018\t3\t110\t16\t1\t\t\t";
    struct Case {
        const char* name;
        std::string text;
        size_t line;
    };
    const Case cases[] = {
        {"ten columns", "Audi\tA1\t8X\t2010\t3\t0\t16\t1\t\t", 1},
        {"twelve columns", good + "\textra", 1},
        {"empty make", "\tA1\t8X\t\t3\t0\t16\t1\t\t\t", 1},
        {"empty name", "Audi\t\t8X\t\t3\t0\t16\t1\t\t\t", 1},
        {"level not a number", "Audi\tA1\t8X\t\tthree\t0\t16\t1\t\t\t", 1},
        {"negative level", "Audi\tA1\t8X\t\t-3\t0\t16\t1\t\t\t", 1},
        {"level above 16 bits", "Audi\tA1\t8X\t\t65536\t0\t16\t1\t\t\t", 1},
        {"id above 16 bits", "Audi\tA1\t8X\t\t3\t0\t0x10000\t1\t\t\t", 1},
        {"empty id", "Audi\tA1\t8X\t\t3\t0\t\t1\t\t\t", 1},
        {"bad hex firmware", "Audi\tA1\t8X\t\t3\t0\t16\t0x35G\t\t\t", 1},
        {"firmware above 32 bits", "Audi\tA1\t8X\t\t3\t0\t16\t0x100000000\t\t\t", 1},
        {"huge number", "Audi\tA1\t8X\t\t99999999999999999999\t0\t16\t1\t\t\t", 1},
        {"spaces around a number", "Audi\tA1\t8X\t\t 3\t0\t16\t1\t\t\t", 1},
        {"broken UTF-8", "# ok\n" + good + "\nAudi\tA3\t8P\t\t4\t0\t17\t1\t\xC3\t\t", 3},
        {"overlong UTF-8", "Audi\tA3\t8P\t\t4\t0\t17\t1\t\xC0\xAF\t\t", 1},
        {"control character", "Audi\tA3\t8\x01P\t\t4\t0\t17\t1\t\t\t", 1},
        {"make rows apart",
         good + "\nBMW\t1\tE81\t\t13\t0\t110\t1\t\t\t\n" + "Audi\tA3\t8P\t\t4\t0\t17\t1\t\t\t", 3},
        {"bare text line", good + "\nhello", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VehicleParseResult r = parse_vehicle_table(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error_line, c.line);
        EXPECT_FALSE(r.error.empty());
    }
    // good alone parses, so each refusal above comes from the change made in its case.
    EXPECT_TRUE(parse_vehicle_table(good).ok);
    // Empty text is a valid, empty table.
    EXPECT_TRUE(parse_vehicle_table("").ok);
}

// ------------------------------------------------------------- the checker

// A table that keeps every rule: the 52 makes, one model each.
std::vector<std::string> sound_rows()
{
    // Row i names VEHICLE_MAKES[i] with model "M", level and identifier both i+1 and min firmware
    // 1; the fifth row (i=4) is Bentley at level 5 with identifier 5.
    std::vector<std::string> rows;
    for (size_t i = 0; i < VEHICLE_MAKE_COUNT; ++i)
        rows.push_back(std::string(VEHICLE_MAKES[i]) + "\tM\t\t\t" + std::to_string(i + 1) +
                       "\t0\t" + std::to_string(i + 1) + "\t1\t\t\t");
    return rows;
}

TEST(VehicleCheck, BreachesAreNamed)
{
    struct Case {
        const char* name;
        size_t row;
        std::string replacement;  // empty: remove the row
        const char* expect;       // a part of the breach text
    };
    const Case cases[] = {
        {"identifier twice", 5, "Bentley\tM\t\t\t5\t0\t1\t1\t\t\t", "identifier used twice"},
        {"identifier 0", 5, "Bentley\tM\t\t\t5\t0\t0\t1\t\t\t", "identifier out of range"},
        {"identifier 0xFFFF", 5, "Bentley\tM\t\t\t5\t0\t65535\t1\t\t\t", "identifier out of range"},
        {"level 255", 5, "Bentley\tM\t\t\t255\t0\t6\t1\t\t\t", "is not a CAN level"},
        {"level 0", 5, "Bentley\tM\t\t\t0\t0\t6\t1\t\t\t", "is not a CAN level"},
        {"alt level outside the set", 5, "Bentley\tM\t\t\t5\t105\t6\t1\t\t\t",
         "not one of the second levels"},
        {"alt level equal to level", 5, "Bentley\tM\t\t\t104\t104\t6\t1\t\t\t", "alt level equals"},
        {"min firmware 0", 5, "Bentley\tM\t\t\t5\t0\t6\t0\t\t\t", "min_firmware 0"},
        {"make missing", 5, "", "51 makes"},
        {"make renamed", 5, "Bently\tM\t\t\t5\t0\t6\t1\t\t\t", "instead of Bentley"},
    };
    // The unmodified rows draw no breach, so each case's breach comes from its one changed or
    // removed row.
    EXPECT_EQ(check_vehicle_table(parse_vehicle_table(join(sound_rows())).table),
              std::vector<std::string>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = sound_rows();
        // c.row is 1-based, hence the -1.
        if (c.replacement.empty())
            rows.erase(rows.begin() + static_cast<long>(c.row) - 1);
        else
            rows[c.row - 1] = c.replacement;
        const VehicleParseResult parsed = parse_vehicle_table(join(rows));
        // Every case is well formed for the parser; only the checker objects.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const auto problems = check_vehicle_table(parsed.table);
        ASSERT_FALSE(problems.empty());
        bool named = false;
        // A case passes if any breach contains the expected text, so a row that also breaks
        // another rule still passes.
        for (const auto& p : problems)
            named = named || p.find(c.expect) != std::string::npos;
        EXPECT_TRUE(named) << problems[0];
    }
    // Two makes swapped.
    auto rows = sound_rows();
    std::swap(rows[0], rows[1]);
    // Two makes out of place give exactly two breaches.
    EXPECT_EQ(check_vehicle_table(parse_vehicle_table(join(rows)).table).size(), 2u);
    // A make with more models than the model list holds.
    rows = sound_rows();
    // The rows go in right after row 0, Acura's own row, so Acura's rows stay contiguous and it
    // ends up with 513 models. Identifiers 1000 to 1511 avoid 1 to 52, so the model limit is the
    // one breach.
    for (int i = 0; i < 512; ++i)
        rows.insert(rows.begin() + 1,
                    "Acura\tX\t\t\t7\t0\t" + std::to_string(1000 + i) + "\t1\t\t\t");
    EXPECT_EQ(check_vehicle_table(parse_vehicle_table(join(rows)).table).size(), 1u);
}

}  // namespace
}  // namespace qv
