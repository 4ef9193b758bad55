// The configuration file, headless: parsing, the 24 lines a save writes,
// the load handlers over ValueControls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/vehicle_table.h"

namespace qv {
namespace {

using F = ConfigField;

// One firmware value for both the controls and apply_config_file, so both sides of a round trip
// see the same rows; only the hidden-rows test builds controls with another value.
constexpr uint32_t FW = 0x041E;

// Keeps every key in file order, duplicates included, so comparing with the key table checks order
// and count at once.
std::vector<std::string> keys_of(const std::vector<ConfigLine>& lines)
{
    std::vector<std::string> keys;
    for (const ConfigLine& l : lines)
        keys.push_back(l.key);
    return keys;
}

// ----------------------------------------------------------------- parsing

struct ParseCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> lines;
};

// A CR is dropped anywhere in a line, not only before the LF: "a=\r1\r\r\nb\r=2" still gives a=1
// and b=2. The limit counts the whole line without its end: "k=" plus 247 characters is 249 and
// kept, "k=" plus 248 is 250 and skipped, while the line after it is still read.
TEST(ConfigFileParse, SplitsLinesAndKeys)
{
    const ParseCase cases[] = {
        {"CR LF", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"LF only", "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"no line end at the end", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"every CR dropped", "a=\r1\r\r\nb\r=2", {{"a", "1"}, {"b", "2"}}},
        {"further = belong to the value", "k=v=w", {{"k", "v=w"}}},
        {"line without = skipped", "junk\na=1\n\n", {{"a", "1"}}},
        {"empty key and value", "=\n", {{"", ""}}},
        {"no trimming", " a = 1 \n", {{" a ", " 1 "}}},
        {"249 characters kept", "k=" + std::string(247, '7'), {{"k", std::string(247, '7')}}},
        {"250 characters skipped", "k=" + std::string(248, '7') + "\nb=2", {{"b", "2"}}},
        {"NUL inside a value",
         std::string("a=1\0x\nb=2", 9),
         {{"a", std::string("1\0x", 3)}, {"b", "2"}}},
        {"empty file", "", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> got;
        // Each line is split at its first '=' only, and a line with no '=' yields nothing.
        for (const ConfigLine& l : parse_config_file(c.bytes))
            got.emplace_back(l.key, l.value);
        EXPECT_EQ(got, c.lines);
    }
}

// The first "b=" line begins five bytes before CONFIG_FILE_MAX, so "b=123" ends on the last byte
// read and "4" falls on the first byte past the limit. The cut line is still taken although no
// line end follows it, and "c=1" is never seen. The '\n' padding from resize makes empty lines,
// which carry no '=' and so add no line.
TEST(ConfigFileParse, ReadsOnlyTheFirst8192Bytes)
{
    std::string bytes = "a=1\n";
    bytes.resize(CONFIG_FILE_MAX - 5, '\n');
    bytes += "b=1234\n";  // its last "4" and line end lie beyond the limit
    bytes += "c=1\n";
    const auto lines = parse_config_file(bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().key, "b");
    EXPECT_EQ(lines.back().value, "123");
}

// The ending is recognised as ".cfg" or ".CFG" only, so ".Cfg" gets a second ending. A bare ".cfg"
// is kept as it is, and an empty name becomes just the ending.
TEST(ConfigFileName, AppendsCfgUnlessTheNameEndsInIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/car", "/tmp/car.cfg"},
        {"/tmp/car.cfg", "/tmp/car.cfg"},
        {"/tmp/car.CFG", "/tmp/car.CFG"},
        {"/tmp/car.Cfg", "/tmp/car.Cfg.cfg"},
        {"/tmp/car.txt", "/tmp/car.txt.cfg"},
        {"cfg", "cfg.cfg"},
        {".cfg", ".cfg"},
        {"", ".cfg"},
    };
    for (auto [chosen, saved] : cases)
        EXPECT_EQ(config_file_name(chosen), saved) << chosen;
}

// entry_safe_text keeps the bytes up to the first one that is not valid UTF-8, a NUL or a line
// end, and drops everything from there. An overlong form, a surrogate or a code point past
// U+10FFFF at the start therefore leaves an empty text.
TEST(ConfigFileText, EntryTextsStayValidSingleLines)
{
    const std::pair<std::string, std::string> cases[] = {
        {"13.5", "13.5"},
        {"12,5 V", "12,5 V"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 kept
        {"12\xFF"
         "5",
         "12"},                                      // not UTF-8: cut there
        {"1\xC3", "1"},                              // cut short
        {"\xE0\x80\x80x", ""},                       // overlong form
        {"\xED\xA0\x80", ""},                        // surrogate
        {"\xF4\x90\x80\x80", ""},                    // beyond U+10FFFF
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},  // four bytes
        {std::string("7\0"
                     "8",
                     3),
         "7"},
        {"9\r\n1", "9"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(entry_safe_text(in), out);
}

// ----------------------------------------------------------- save and load

class ConfigFileTest : public ::testing::Test {
protected:
    // Each TEST_F gets a fresh fixture, so these controls start unset in every test.
    ValueControls controls{FW, vehicle_table()};

    // CanLevel is typed before select_vehicle so that vehicle 19 is looked up within level 3.
    // "007" is typed on purpose: the save writes the number 7, not the text.
    void set_up_controls()
    {
        const std::pair<F, int> choices[] = {{F::OperatingMode, 6},
                                             {F::GreyWireActiveSignal, 2},
                                             {F::GreyWireSignalMinLength, 1},
                                             {F::HazardLightsMode, 5},
                                             {F::CanBusControl, 8},
                                             {F::AudibleConfirmation, 1},
                                             {F::PowerWindows, 7},
                                             {F::Rearming, 4},
                                             {F::DisarmingOrvikRemotesOnly, 3},
                                             {F::AntiHijackFunction, 4},
                                             {F::Immobiliser, 6},
                                             {F::Siren, 2},
                                             {F::SmsPowerSupplyStatus, 2},
                                             {F::SupplyVoltage, 2},
                                             {F::InhibitArm, 3},
                                             {F::HazardBlink, 1},
                                             {F::DTrunkCheck, 2},
                                             {F::Prealarm3x, 1},
                                             {F::WejDod, 1},
                                             {F::AutorizePa, 1},
                                             {F::DoorsUnlockWithTrunk, 1}};
        for (auto [field, position] : choices)
            controls.choose(field, position);
        controls.type_entry(F::CanLevel, "3");
        controls.select_vehicle(3, 19, false);  // Audi Q3: the second model of level 3
        controls.type_entry(F::CanBusIgnoreCode, "007");
        controls.type_voltage("13.5");
    }
};

// The keys follow config_key_table, not the field names, so Prealarm3x is written as "3xprealarm".
// The SupplyVoltage selector and the voltage text share one line as "2;13.5", and every line ends
// in CR LF.
TEST_F(ConfigFileTest, SaveWritesTheTwentyFourLinesInTableOrder)
{
    set_up_controls();
    const std::string text = config_file_text(controls);
    EXPECT_EQ(text,
              "operatingmode=6\r\n"
              "carnumber=19\r\n"
              "canlevel=3\r\n"
              "greywireactivesignal=2\r\n"
              "greywiresignalminlength=1\r\n"
              "hazardlightsmode=5\r\n"
              "canbuscontrol=8\r\n"
              "audibleconfirmation=1\r\n"
              "powerwindows=7\r\n"
              "rearming=4\r\n"
              "disarmingorvikremotesonly=3\r\n"
              "antihijackfunction=4\r\n"
              "canbusignorecode=7\r\n"
              "immobiliser=6\r\n"
              "siren=2\r\n"
              "smspowersupplystatus=2\r\n"
              "batteryvoltdropthreshold=2;13.5\r\n"
              "inhibitarm=3\r\n"
              "hazardblink=1\r\n"
              "dtrunkcheck=2\r\n"
              "3xprealarm=1\r\n"
              "wej_dod=1\r\n"
              "autorizepa=1\r\n"
              "doorsunlockwithtrunk=1\r\n");
    // The saved values are now the loaded ones: no control is marked, but
    // the Save button keeps its mark.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        EXPECT_FALSE(controls.marked(static_cast<F>(i))) << i;
    EXPECT_FALSE(controls.voltage_marked());
    EXPECT_TRUE(controls.save_marked());
    // The loaded value is the number 7 parsed from "007", which is why the next round trip reads
    // the text back as "7".
    EXPECT_EQ(controls.loaded(F::CanBusIgnoreCode), 7);
    EXPECT_EQ(controls.loaded_voltage_text(), "13.5");
}

// Firmware 0x0300 hides some rows, yet the save still writes all 24 keys. The indexes below follow
// the key table: 1 is carnumber, 5 hazardlightsmode, 16 batteryvoltdropthreshold and 20
// 3xprealarm.
TEST_F(ConfigFileTest, HiddenRowsAndEmptyControlsStillGiveTheirLines)
{
    ValueControls old(0x0300, vehicle_table());
    old.choose(F::HazardLightsMode, -1);
    old.choose(F::SupplyVoltage, 1);
    old.choose(F::Prealarm3x, 1);  // no row below 3.80: the hidden pair stays 0
    old.type_voltage("13.5");
    old.type_entry(F::CanLevel, "0");
    const auto lines = parse_config_file(config_file_text(old));
    ASSERT_EQ(lines.size(), 24u);
    std::vector<std::string> expected_keys;
    for (const ConfigKey& k : config_key_table)
        expected_keys.push_back(k.key);
    EXPECT_EQ(keys_of(lines), expected_keys);
    EXPECT_EQ(lines[1].value, "0") << "no vehicle";
    EXPECT_EQ(lines[5].value, "-1") << "no selection";
    // With selector 1 the line holds only the number; the 2;13.5 line in the first save shows
    // selector 2 adding the text after ';'.
    EXPECT_EQ(lines[16].value, "1") << "no voltage text unless other";
    EXPECT_EQ(lines[20].value, "0");
}

// apply_config_file returns how many lines it applied, 24 here, one per key. Only Option and Radio
// fields are compared by position, while the entry and voltage fields are compared by their text.
// A second save must give the same bytes as the first.
TEST_F(ConfigFileTest, RoundTripGivesTheSameControls)
{
    set_up_controls();
    const std::string text = config_file_text(controls);
    ValueControls other(FW, vehicle_table());
    EXPECT_EQ(apply_config_file(parse_config_file(text), other, FW), 24);
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const auto field = static_cast<F>(i);
        const FieldKind kind = field_info(field).kind;
        if (kind != FieldKind::Option && kind != FieldKind::Radio)
            continue;
        EXPECT_EQ(other.position(field), controls.position(field)) << field_info(field).key;
        EXPECT_EQ(other.loaded(field), controls.position(field)) << field_info(field).key;
        EXPECT_FALSE(other.marked(field)) << field_info(field).key;
    }
    EXPECT_EQ(other.entry_text(F::CanLevel), "3");
    EXPECT_EQ(other.entry_text(F::CanBusIgnoreCode), "7");
    EXPECT_EQ(other.voltage_text(), "13.5");
    // The file's vehicle, not the first model of its level.
    EXPECT_EQ(other.selected_vehicle_id(), 19);
    EXPECT_EQ(config_file_text(other), text);
}

// Removing every CR from the saved text must load to the same controls, and saving those must give
// back the CR LF original.
TEST_F(ConfigFileTest, CrLfAndLfFilesLoadAlike)
{
    set_up_controls();
    const std::string crlf = config_file_text(controls);
    std::string lf;
    for (char c : crlf)
        if (c != '\r')
            lf += c;
    ValueControls a(FW, vehicle_table()), b(FW, vehicle_table());
    apply_config_file(parse_config_file(crlf), a, FW);
    apply_config_file(parse_config_file(lf), b, FW);
    EXPECT_EQ(config_file_text(a), config_file_text(b));
    EXPECT_EQ(config_file_text(a), crlf);
}

struct ThresholdCase {
    const char* line;
    int selector;
    const char* voltage;  // the field afterwards
};

// Each case starts with the loaded voltage "11.0" and no selector chosen (-1). "1" without ';'
// keeps the text, and "0;14" takes the text whatever the selector. An out-of-list selector or a
// text that is not valid UTF-8 skips the whole line, text included. "x;1;2" reads no number and so
// gives selector 0, and the text is everything after the first ';', "1;2". In every case the
// loaded text equals the shown one, so nothing is marked.
TEST_F(ConfigFileTest, ThresholdLineSetsTheSelectorAndVoltage)
{
    const ThresholdCase cases[] = {
        {"batteryvoltdropthreshold=2;13.5", 2, "13.5"},
        {"batteryvoltdropthreshold=1", 1, "11.0"},   // the field as it was
        {"batteryvoltdropthreshold=0;14", 0, "14"},  // text taken whatever the selector
        {"batteryvoltdropthreshold=2;", 2, ""},
        {"batteryvoltdropthreshold=7;12", -1, "11.0"},  // outside the list: skipped
        {"batteryvoltdropthreshold=-5", -1, "11.0"},
        {"batteryvoltdropthreshold=2;1\xFF"
         "3",
         -1, "11.0"},  // not text: skipped
        {"batteryvoltdropthreshold=-1", -1, "11.0"},
        {"batteryvoltdropthreshold=x;1;2", 0, "1;2"},  // no number: 0
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.line);
        ValueControls v(FW, vehicle_table());
        v.load_voltage_text("11.0");
        apply_config_file(parse_config_file(c.line), v, FW);
        EXPECT_EQ(v.position(F::SupplyVoltage), c.selector);
        EXPECT_EQ(v.voltage_text(), c.voltage);
        EXPECT_EQ(v.loaded_voltage_text(), c.voltage);
        EXPECT_FALSE(v.voltage_marked());
    }
}

struct ValueCase {
    const char* line;
    F field;
    int loaded;
    int position;
    int applied = 1;  // 0: the line is skipped and the control keeps position 1, loaded 0
};

// Position 1 is chosen first so a skipped line shows as position 1 with loaded 0. Leading spaces,
// a sign and trailing junk are tolerated (" +4x" gives 4), and an empty value applies 0.
// Out-of-list, overflowing or non-UTF-8 values skip operatingmode and siren, while -1 is accepted
// for operatingmode. For 3xprealarm=5 and doorsunlockwithtrunk=-1 the line still counts as applied
// but sets 0.
TEST_F(ConfigFileTest, LoadHandlersReadNumbersLikeTheControls)
{
    const ValueCase cases[] = {
        {"operatingmode=4", F::OperatingMode, 4, 4},
        {"operatingmode= +4x", F::OperatingMode, 4, 4},
        {"operatingmode=7", F::OperatingMode, 0, 1, 0},
        {"operatingmode=99", F::OperatingMode, 0, 1, 0},
        {"siren=-5", F::Siren, 0, 1, 0},
        {"operatingmode=\xC0\xAF"
         "1",
         F::OperatingMode, 0, 1, 0},
        {"operatingmode=1\xFF", F::OperatingMode, 0, 1, 0},
        {"operatingmode=-1", F::OperatingMode, -1, -1},
        {"operatingmode=", F::OperatingMode, 0, 0},
        {"operatingmode=99999999999", F::OperatingMode, 0, 1, 0},
        {"antihijackfunction=4", F::AntiHijackFunction, 4, 4},
        {"siren=2", F::Siren, 2, 2},
        {"3xprealarm=1", F::Prealarm3x, 1, 1},
        {"3xprealarm=5", F::Prealarm3x, 0, 0},
        {"autorizepa=1", F::AutorizePa, 1, 1},
        {"doorsunlockwithtrunk=-1", F::DoorsUnlockWithTrunk, 0, 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        ValueControls v(FW, vehicle_table());
        v.choose(c.field, 1);
        EXPECT_EQ(apply_config_file(parse_config_file(c.line), v, FW), c.applied);
        EXPECT_EQ(v.loaded(c.field), c.loaded);
        EXPECT_EQ(v.position(c.field), c.position);
    }
}

// Marks are refreshed after loading so the Save mark starts clear; a skipped entry line must leave
// both text and loaded value alone and must not mark Save.
TEST_F(ConfigFileTest, EntryValuesThatAreNotTextAreSkipped)
{
    const char* lines[] = {
        "canlevel=\xFF"
        "42",
        "canlevel=4\xFF",
        "canbusignorecode=\xC0\xAF"
        "1"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ValueControls v(FW, vehicle_table());
        v.load_entry_text(F::CanLevel, "29");
        v.load_entry_text(F::CanBusIgnoreCode, "5");
        v.refresh_change_marks();
        EXPECT_EQ(apply_config_file(parse_config_file(line), v, FW), 0);
        EXPECT_EQ(v.entry_text(F::CanLevel), "29");
        EXPECT_EQ(v.loaded(F::CanLevel), 29);
        EXPECT_EQ(v.entry_text(F::CanBusIgnoreCode), "5");
        EXPECT_FALSE(v.save_marked());
    }
}

// The copy taken beforehand is compared field by field afterwards. Text with '=' in it still
// parses into lines, but unknown keys, an out-of-list number and a non-UTF-8 value each apply
// nothing, so every file returns 0.
TEST_F(ConfigFileTest, FilesWithoutAUsableLineApplyNothing)
{
    set_up_controls();
    ValueControls before = controls;
    const std::string binary(
        "\x7F"
        "ELF\x02\x01\x01\0\0=\xFF\xFE\n\x90=\x00\n",
        16);
    const char* files[] = {
        "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon=x:/usr/sbin\n",
        "operatingmode=99\nsiren=\xFF\n",
        "",
    };
    EXPECT_EQ(apply_config_file(parse_config_file(binary), controls, FW), 0);
    for (const char* file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(apply_config_file(parse_config_file(file), controls, FW), 0);
    }
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const auto field = static_cast<F>(i);
        EXPECT_EQ(controls.position(field), before.position(field)) << i;
        EXPECT_EQ(controls.loaded(field), before.loaded(field)) << i;
    }
    EXPECT_EQ(controls.entry_text(F::CanLevel), "3");
    EXPECT_EQ(controls.voltage_text(), "13.5");
}

// Keys match case-sensitively, so "OperatingMode=1" is ignored and the field keeps its starting
// position. The count of 4 is the two rearming and two canlevel lines, and the later of each pair
// wins.
TEST_F(ConfigFileTest, UnknownKeysAreIgnoredAndTheLastLineWins)
{
    ValueControls v(FW, vehicle_table());
    const std::string text =
        "OperatingMode=1\nrearming=2\nnothing=3\nrearming=3\ncanlevel=29\ncanlevel=300\n";
    EXPECT_EQ(apply_config_file(parse_config_file(text), v, FW), 4);
    EXPECT_EQ(v.position(F::OperatingMode), 0);
    EXPECT_EQ(v.position(F::Rearming), 3);
    EXPECT_EQ(v.entry_text(F::CanLevel), "300");
    EXPECT_EQ(v.selected_vehicle_id(), 263) << "first model of level 300";
}

struct LevelCase {
    const char* name;
    std::string text;
    const char* level_text;
    uint16_t vehicle;
};

// carnumber takes effect after canlevel whatever their order in the file. An identifier of another
// level, 0, or one past 16 bits falls back to the first model of the file's level (16 for level 3,
// 190 for level 29). A level with no model gives 0, and the text "003" is kept while still finding
// level 3.
TEST_F(ConfigFileTest, CarnumberSelectsTheFilesModelForItsLevel)
{
    const LevelCase cases[] = {
        {"second model of the level", "carnumber=19\ncanlevel=3\n", "3", 19},
        {"carnumber after canlevel", "canlevel=29\ncarnumber=3\n", "29", 3},
        {"model through its alt level", "carnumber=262\ncanlevel=300\n", "300", 262},
        {"identifier of another level", "carnumber=19\ncanlevel=29\n", "29", 190},
        {"no vehicle", "carnumber=0\ncanlevel=3\n", "3", 16},
        {"identifier beyond 16 bits", "carnumber=65555\ncanlevel=3\n", "3", 16},
        {"text kept as written", "carnumber=19\ncanlevel=003\n", "003", 19},
        {"level without a model", "carnumber=19\ncanlevel=255\n", "255", 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValueControls v(FW, vehicle_table());
        apply_config_file(parse_config_file(c.text), v, FW);
        EXPECT_EQ(v.entry_text(F::CanLevel), c.level_text);
        EXPECT_EQ(v.selected_vehicle_id(), c.vehicle);
        EXPECT_FALSE(v.marked(F::CanLevel));
    }
}

// Only the typed values, CanLevel, CanBusIgnoreCode and the voltage, set the Save mark, and only
// when the file's value differs from the loaded one: "canlevel=29" over a loaded 29 leaves it
// clear, while 30 sets it.
TEST_F(ConfigFileTest, TypedNumbersMarkTheSaveButtonWhenTheyChangeTheLoadedValue)
{
    struct Case {
        const char* text;
        bool marks_save;
    };
    const Case cases[] = {
        {"canlevel=29\n", false},
        {"canlevel=30\n", true},
        {"canbusignorecode=5\n", true},
        {"canbusignorecode=0\n", false},
        {"batteryvoltdropthreshold=2;12.0\n", true},
        {"batteryvoltdropthreshold=2;11.0\n", false},
        {"operatingmode=5\nsiren=1\n", false},  // options never mark it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValueControls v(FW, vehicle_table());
        v.load_entry_text(F::CanLevel, "29");
        v.load_entry_text(F::CanBusIgnoreCode, "0");
        v.load_voltage_text("11.0");
        v.refresh_change_marks();
        apply_config_file(parse_config_file(c.text), v, FW);
        EXPECT_EQ(v.save_marked(), c.marks_save);
    }
}

}  // namespace
}  // namespace qv
