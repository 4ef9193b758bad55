/*
 * Checks the embedded text tables and the lookups built on them. These are parsed tables that are
 * complete and non-empty in every language, with the same printf conversions as English. English
 * holds the quoted texts at fixed numbers, and named ids are distinct. The core texts are
 * translated, and the language records come in menu order. The tests also cover lookup in the
 * current language, with empty text for numbers or languages out of range. Then come the file
 * format's parser, with its escapes and error recovery, and printf_conversions, on which the
 * comparison of translations depends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/text_table.h"
#include "i18n/ui_text.h"

namespace qv {
namespace {

// Restores English after a test that switches the language.
class UiText : public ::testing::Test {
protected:
    // Tests that switch the language leave English behind them, so tests that read ui_text later
    // do not depend on which case ran last.
    void TearDown() override { set_language(0); }
};

// Parses the embedded table for language index lang into UI_TEXT_COUNT slots.
ParsedTextTable parsed(int lang)
{
    return parse_text_table(embedded_text_table(lang), UI_TEXT_COUNT);
}

TEST(TextTables, EveryLanguageFileParsesCleanly)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        ParsedTextTable t = parsed(l);
        // Each parse error is reported with its language file and line, and the test goes on, so
        // all broken lines show in one run.
        for (const TextTableError& e : t.errors)
            ADD_FAILURE() << lang_table[l].code << ".txt line " << e.line << ": " << e.message;
        // The table keeps one slot per number even when lines were rejected.
        EXPECT_EQ(t.texts.size(), static_cast<size_t>(UI_TEXT_COUNT)) << lang_table[l].code;
    }
}

TEST(TextTables, EveryLanguageListsEveryNumber)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        ParsedTextTable t = parsed(l);
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            // present and the empty check are separate, because a line such as 3 "" sets present
            // with an empty text.
            EXPECT_TRUE(t.present[n]) << lang_table[l].code << " lacks text " << n;
            EXPECT_FALSE(t.texts[n].empty()) << lang_table[l].code << " text " << n << " is empty";
        }
    }
}

TEST(TextTables, EveryLanguageHasEveryTextAtRunTime)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            // Run-time lookup goes by language index and text number built straight from an int.
            const char* t = ui_text_in(l, TextId{n});
            ASSERT_NE(t, nullptr);
            EXPECT_NE(*t, '\0') << lang_table[l].code << " text " << n;
        }
        // Numbers one past the end, or negative, give an empty string rather than a null pointer.
        EXPECT_STREQ(ui_text_in(l, TextId{UI_TEXT_COUNT}), "");
        EXPECT_STREQ(ui_text_in(l, TextId{-1}), "");
    }
    // A language index past the last one also gives an empty string.
    EXPECT_STREQ(ui_text_in(LANGUAGE_COUNT, TXT_YES), "");
}

TEST(TextTables, TranslationsKeepTheConversionsOfTheirEnglishEntry)
{
    ParsedTextTable en = parsed(0);
    int formats = 0;
    // Counts the English texts that have at least one conversion.
    for (int n = 0; n < UI_TEXT_COUNT; ++n)
        if (!printf_conversions(en.texts[n]).empty())
            ++formats;
    EXPECT_GE(formats, 20);  // the check below must have something to compare
    for (int l = 1; l < LANGUAGE_COUNT; ++l) {
        ParsedTextTable t = parsed(l);
        for (int n = 0; n < UI_TEXT_COUNT; ++n) {
            // Absent entries are skipped here; EveryLanguageListsEveryNumber already reports them.
            if (!t.present[n])
                continue;
            // The lists are compared in order and with their flags, width and length. So a
            // translation that swaps two conversions, or writes "%4d" for "%04d", fails.
            EXPECT_EQ(printf_conversions(t.texts[n]), printf_conversions(en.texts[n]))
                << lang_table[l].code << " text " << n << ": \"" << t.texts[n] << "\"";
        }
    }
}

// The texts that the description quotes with their numbers.
struct Quoted {
    // The enumerator whose number is being checked.
    TextId id;
    // The number the id must have, which is also the index used for lookup.
    int number;
    // The exact English text expected at that number.
    const char* english;
};

// Each row ties a named id to a fixed number and to its exact English text.
const Quoted QUOTED[] = {
    {TXT_YES, 0, "Yes"},
    {TXT_NO, 1, "No"},
    {TXT_SEARCHING, 2, "Searching for device..."},
    {TXT_PLEASE_WAIT, 3, "Please wait..."},
    {TXT_CONSOLE, 6, "Console"},
    {TXT_YEAR, 7, "year"},
    {TXT_COMMAND_HEX, 8, "Command (hex):"},
    {TXT_DATA, 9, "data:"},
    {TXT_SEND, 10, "Send"},
    {TXT_FIRMWARE_NOT_SUPPORTED, 13,
     "Program doesn't work with this firmware version.\n(%04d-%02d%02d/%d-%d)."},
    {TXT_CANNOT_OPEN_FILE, 15, "Can not open file!"},
    {TXT_TOOLS, 21, "Tools"},
    {TXT_MESSAGE, 22, "Message"},
    {TXT_CANCEL, 23, "Cancel"},
    {TXT_LOG_TO_FILE, 30, "Log to file"},
    {TXT_SELECT_LOG_FILE, 31, "Select log file"},
    {TXT_STOP_LOGGING, 32, "Stop logging"},
    {TXT_AUX_NOT_CONNECTED, 80, "AUX module not connected / AUX module disabled (default)"},
    {TXT_AUX_MODE_1, 81, "1 - switch on mode (time set by application/SMS: 1s-99min/constant)"},
    {TXT_AUX_MODE_2, 82,
     "2 - pulse mode - 1s. pulse when AUX is enabled/disabled (time as in mode1)"},
    {TXT_AUX_MODE_3, 83, "3 - trunk release output"},
    {TXT_AUX_MODE_4, 84, "4 - active 30s. after arming (coming home)"},
    {TXT_AUX_MODE_5, 85, "5 - active 30s. after disarming (leaving home)"},
    {TXT_AUX_MODE_6, 86, "6 - active 30s. after arming and disarming (coming/leaving home)"},
    {TXT_AUX_MODE_7, 87, "7 - additional input"},
    {TXT_AUX_MODE_8, 88, "8 - as mode 1, with additional switch"},
    {TXT_AUX_MODE_9, 89, "9 - OBD cut-off relay control"},
    {TXT_AUX_MODE_10, 90, "10 - AUTO-START - Module with switched input (on/off)"},
    {TXT_AUX_MODE_11, 91, "11 - AUTO-START - Push-To-Start (ON:10s OFF:3s)"},
    {TXT_AUX_MODE_12, 92, "12 - AUTO-START - Push-To-Start (ON:10s OFF:3s+1s)"},
    {TXT_AUX_MODE_13, 93, "13 - AUTO-START - Module with pulse input (ON:1s OFF:1s)"},
    {TXT_AUX_MODE_14, 94, "14 - AUTO-START - Module status input only (no control)"},
    {TXT_AUX_MODE_15, 95, "15 - AUTO-START - Fortin module w.pulse inp(ON:1s OFF:1s)&status out"},
    {TXT_AUX_MODE_16, 96, "16 - AUTO-START Fortin Datalink"},
    {TXT_AUX_MODE_17, 97, "17 - AUTO-START Fortin Datalink + Central door lock"},
    {TXT_LANGUAGE, 114, "Language"},
    {TXT_DEFAULTS_LOADED, 120, "Default settings loaded.\nPress Save to store permanently."},
    {TXT_EVENT_NONE, 122, "---"},
    {TXT_EVENT_FL_DOOR, 123, "FL door"},
    {TXT_EVENT_IGNITION, 124, "ignition"},
    {TXT_EVENT_IGNITION_ADD, 125, "ignition (additional input)"},
    {TXT_EVENT_OEM_ALARM, 126, "OEM alarm"},
    {TXT_EVENT_DOOR_ADD, 127, "door (additional input)"},
    {TXT_EVENT_SENSOR2_PREALARM, 128, "additional sensor 2 prealarm"},
    {TXT_EVENT_SENSOR2, 129, "additional sensor 2"},
    {TXT_EVENT_PAGER, 130, "PAGER function"},
    {TXT_EVENT_PANIC, 131, "PANIC function"},
    {TXT_EVENT_ANTI_HIJACK, 132, "ANTI-HIJACK function"},
    {TXT_EVENT_GEOFENCE, 133, "geofence function"},
    {TXT_EVENT_PROGRAMMER, 134, "programmer connected"},
    {TXT_EVENT_FR_DOOR, 149, "FR door"},
    {TXT_EVENT_RL_DOOR, 150, "RL door"},
    {TXT_EVENT_RR_DOOR, 151, "RR door"},
    {TXT_EVENT_TRUNK, 152, "trunk"},
    {TXT_EVENT_BONNET, 153, "bonnet"},
    {TXT_EVENT_BONNET_ADD, 154, "bonnet (additional input)"},
    {TXT_EVENT_SENSOR, 155, "additional sensor"},
    {TXT_EVENT_ACC, 156, "ACC"},
    {TXT_SERIAL_NUMBER, 180, "Device serial number 22%010u"},
    {TXT_THEMES, 181, "Themes"},
    {TXT_HW_ORVIK_GPS_ALARM, 183, "ORVIK GPS ALARM"},
    {TXT_HW_ORVIK_GPS_PAGER, 184, "ORVIK GPS PAGER"},
    {TXT_HW_VELDANORIX_KQ512, 185, "VELDANORIX KQ512"},
    {TXT_HW_VELDANORIX_KQ511, 186, "VELDANORIX KQ511"},
    {TXT_DEVICE_RESET, 187, "Device reset"},
    {TXT_NOT_PROGRAMMED, 194, "Device is not programmed properly\nSelect firmware file."},
    {TXT_SAVE_CONFIG_TO_FILE, 195, "Save configuration to file"},
    {TXT_LOAD_CONFIG_FROM_FILE, 196, "Load configuration from file"},
    {TXT_CHANGE_PIN, 198, "Change emergency/service PIN"},
    {TXT_QUESTION, 202, "Question"},
    {TXT_FIRMWARE_UPDATE_FROM_FILE, 206, "Firmware update from file"},
    {TXT_MENU_CHANGE_FIRMWARE, 207, "Change firmware"},
    {TXT_PROGRAM, 208, "Program"},
    {TXT_CHECK_UPDATES_AT_STARTUP, 212, "Check for updates at startup"},
    {TXT_NO_CHECK_UPDATES_AT_STARTUP, 213, "Do not check for updates at startup"},
    {TXT_ALARM_NO, 241, "Alarm no %d"},
    {TXT_SAVE, 242, "Save"},
    {TXT_RADIO_FIRMWARE_UPDATE, 246, "radio module firmware update"},
    {TXT_RUN_ONLY_ONCE, 255, "Program can be run only once."},
    {TXT_EXIT_PROGRAM, 269, "Exit program"},
    {TXT_CHANGE_FIRMWARE, 270, "Change firmware"},
    {TXT_MAIN_TITLE, 272, "RU612 programmer v.%d.%d.%d"},
    {TXT_ENABLE_REMOTE_ACCESS, 274, "Enable remote access"},
    {TXT_ERROR_WRITING_FILE, 287, "Error writing file"},
    {TXT_ERROR_OPENING_FILE, 288, "Error opening file"},
    {TXT_FILTER, 343, "Filter"},
    {TXT_FILTER_SETTINGS, 344, "Filter settings"},
    {TXT_CAN_ANALYZER_DETECTED, 345,
     "Can analyzer firmware detected in device.\nDo you want to remove it?"},
    {TXT_TRY_AGAIN, 375, "Try again"},
    {TXT_RADIO_FIRMWARE_UPDATE_OTA, 379, "radio module firmware update over wireless transmission"},
};

TEST(TextTables, EnglishHoldsTheQuotedTextsAtTheirNumbers)
{
    for (const Quoted& q : QUOTED) {
        // The id's own number must equal the quoted one.
        EXPECT_EQ(text_number(q.id), q.number) << q.english;
        // The text is looked up by the raw number rather than by the id, so the table's own order
        // is checked as well.
        EXPECT_STREQ(ui_text_in(0, TextId{q.number}), q.english) << "text " << q.number;
    }
    // 346 is quoted only as a printf format; it is the driver message with
    // the program's name as its one argument.
    EXPECT_EQ(printf_conversions(ui_text_in(0, TXT_INSTALL_CAN_DRIVER)),
              std::vector<std::string>{"%s"});
}

TEST(TextTables, NamedTextsAreDistinctAndInRange)
{
    std::set<int> seen;
    // ALL_TEXT_IDS pairs each named id with its name for the messages.
    for (const TextIdName& t : ALL_TEXT_IDS) {
        const int n = text_number(t.id);
        EXPECT_GE(n, 0) << t.name;
        EXPECT_LT(n, UI_TEXT_COUNT) << t.name;
        // insert returns false for a number already seen, so two names that share one number are
        // reported.
        EXPECT_TRUE(seen.insert(n).second) << t.name << " reuses number " << n;
    }
    // At least 360 distinct numbers must be named, so a list that was cut short would fail.
    EXPECT_GE(seen.size(), 360u);
}

// Texts of the main window, menu, standard dialogs, settings pages and tools
// panel, which every language translates. Names, units and codes that read
// the same in every language are not in the list.
const TextId CORE_TEXTS[] = {
    TXT_YES,
    TXT_NO,
    TXT_SEARCHING,
    TXT_PLEASE_WAIT,
    TXT_OPEN,
    TXT_DEFAULT_SETTINGS,
    TXT_CONSOLE,
    TXT_YEAR,
    TXT_SIGNAL_MONITOR,
    TXT_EVENT_MEMORY,
    TXT_FIRMWARE_NOT_SUPPORTED,
    TXT_DIAGNOSTICS,
    TXT_ADDITIONAL_MODULES,
    TXT_LOAD,
    TXT_ERASE,
    TXT_WRITE_ERROR,
    TXT_CONFIG_LOAD_ERROR,
    TXT_TOOLS,
    TXT_MESSAGE,
    TXT_CANCEL,
    TXT_CONFIG_LOADED,
    TXT_CONFIG_SAVED,
    TXT_SAVE_TO_DISK,
    TXT_LOAD_FROM_FILE,
    TXT_SETTINGS_1,
    TXT_SETTINGS_2,
    TXT_ROW_OPERATING_MODE,
    TXT_ROW_VEHICLE_TYPE,
    TXT_ROW_CAN_LEVEL,
    TXT_ROW_GREY_WIRE,
    TXT_ROW_IN1_TIME,
    TXT_ROW_HAZARD_MODE,
    TXT_ROW_CAN_CONTROL,
    TXT_ROW_AUDIBLE,
    TXT_ROW_POWER_WINDOWS,
    TXT_ROW_PULSE_LENGTH,
    TXT_ROW_REARMING,
    TXT_ROW_REMOTE_AUTH,
    TXT_ROW_IGNORE_CODE,
    TXT_ROW_ANTI_HIJACK,
    TXT_ROW_AUX_CONFIG,
    TXT_ROW_SIREN,
    TXT_ROW_POWER_STATUS,
    TXT_ROW_INHIBIT_ARM,
    TXT_ROW_HAZARD_BLINK,
    TXT_ROW_TRUNK_CHECK,
    TXT_ROW_TRUNK_DISARM,
    TXT_ROW_PREALARM,
    TXT_ROW_ADDITIONAL_INPUT,
    TXT_ROW_AUTHORIZE_PA,
    TXT_FIRMWARE_LEVEL_MISMATCH,
    TXT_CAN_LEVEL_RANGE,
    TXT_IGNORE_CODE_RANGE,
    TXT_CAN_LEVEL_NEEDS_FIRMWARE,
    TXT_SUPPLY_OTHER,
    TXT_AUX_NOT_CONNECTED,
    TXT_AUX_MODE_1,
    TXT_AUX_MODE_3,
    TXT_AUX_MODE_7,
    TXT_AUX_MODE_10,
    TXT_OPMODE_0,
    TXT_OPMODE_1,
    TXT_OPMODE_2,
    TXT_OPMODE_3,
    TXT_OPMODE_6,
    TXT_GREY_0,
    TXT_GREY_1,
    TXT_GREY_2,
    TXT_GREY_3,
    TXT_LANGUAGE,
    TXT_HAZARD_A,
    TXT_HAZARD_ANALOGUE,
    TXT_HAZARD_FIAT,
    TXT_HAZARD_B,
    TXT_HAZARD_C,
    TXT_HAZARD_D,
    TXT_HAZARD_OLD_PERIMETER,
    TXT_HAZARD_OLD_FEEDBACK,
    TXT_DEFAULTS_LOADED,
    TXT_EVENT_FL_DOOR,
    TXT_EVENT_IGNITION,
    TXT_EVENT_IGNITION_ADD,
    TXT_EVENT_OEM_ALARM,
    TXT_EVENT_DOOR_ADD,
    TXT_EVENT_SENSOR2_PREALARM,
    TXT_EVENT_SENSOR2,
    TXT_EVENT_PAGER,
    TXT_EVENT_PANIC,
    TXT_EVENT_ANTI_HIJACK,
    TXT_EVENT_GEOFENCE,
    TXT_EVENT_PROGRAMMER,
    TXT_EVENT_FR_DOOR,
    TXT_EVENT_RL_DOOR,
    TXT_EVENT_RR_DOOR,
    TXT_EVENT_TRUNK,
    TXT_EVENT_BONNET,
    TXT_EVENT_BONNET_ADD,
    TXT_EVENT_SENSOR,
    TXT_DISABLED,
    TXT_CAN_HAZARD,
    TXT_CAN_HAZARD_WINDOWS,
    TXT_CAN_HAZARD_WINDOWS_LOCK,
    TXT_CAN_HAZARD_LOCK,
    TXT_CAN_WINDOWS,
    TXT_CAN_WINDOWS_LOCK,
    TXT_CAN_LOCK,
    TXT_CAN_RESERVED,
    TXT_CAN_BMW,
    TXT_ENABLED,
    TXT_IMMO_OFF,
    TXT_PW_LOCK_1S,
    TXT_PW_10S_1S,
    TXT_PW_20S_1S,
    TXT_PW_30S_1S,
    TXT_PW_LOCK_3S,
    TXT_PW_10S_3S,
    TXT_PW_20S_3S,
    TXT_PW_30S_3S,
    TXT_AUTH_0,
    TXT_AUTH_1,
    TXT_AUTH_2,
    TXT_AUTH_3,
    TXT_HIJACK_1,
    TXT_HIJACK_2,
    TXT_HIJACK_3,
    TXT_HIJACK_4,
    TXT_IMMO_ON,
    TXT_IMMO_IGNITION,
    TXT_IMMO_DOOR,
    TXT_IMMO_LEFT_DOOR,
    TXT_IMMO_RIGHT_DOOR,
    TXT_IMMO_EXTERNAL,
    TXT_SERIAL_NUMBER,
    TXT_THEMES,
    TXT_DEVICE_RESET,
    TXT_SIREN_ANALOGUE,
    TXT_SIREN_PULSED,
    TXT_SIREN_DIGITAL,
    TXT_POWER_DETECT,
    TXT_NOT_PROGRAMMED,
    TXT_SAVE_CONFIG_TO_FILE,
    TXT_LOAD_CONFIG_FROM_FILE,
    TXT_POWER_DETECT_BATTERY,
    TXT_CHANGE_PIN,
    TXT_INHIBIT_5S,
    TXT_INHIBIT_DOOR,
    TXT_INHIBIT_DOOR_5S,
    TXT_QUESTION,
    TXT_DEFAULT_SETTING,
    TXT_INPUT_NO,
    TXT_INPUT_NC,
    TXT_FIRMWARE_UPDATE_FROM_FILE,
    TXT_MENU_CHANGE_FIRMWARE,
    TXT_PROGRAM,
    TXT_INPUT_NO_SENSORS,
    TXT_INPUT_NC_SENSORS,
    TXT_CHECK_UPDATES_AT_STARTUP,
    TXT_NO_CHECK_UPDATES_AT_STARTUP,
    TXT_ALARM_NO,
    TXT_SAVE,
    TXT_RADIO_FIRMWARE_UPDATE,
    TXT_RUN_ONLY_ONCE,
    TXT_EXIT_PROGRAM,
    TXT_CHANGE_FIRMWARE,
    TXT_MAIN_TITLE,
    TXT_ENABLE_REMOTE_ACCESS,
    TXT_ERROR_WRITING_FILE,
    TXT_ERROR_OPENING_FILE,
    TXT_CAN_ANALYZER_DETECTED,
    TXT_TRY_AGAIN,
    TXT_RADIO_FIRMWARE_UPDATE_OTA,
};

TEST(TextTables, EveryLanguageTranslatesTheCoreTexts)
{
    ParsedTextTable en = parsed(0);
    // The loop starts at index 2, so English and the language at index 1 are not held to this
    // list.
    for (int l = 2; l < LANGUAGE_COUNT; ++l) {
        ParsedTextTable t = parsed(l);
        for (TextId id : CORE_TEXTS) {
            const int n = text_number(id);
            // Every core text must be present in the language.
            EXPECT_TRUE(t.present[n]) << lang_table[l].code << " does not translate " << n;
            if (t.present[n]) {
                // It must also differ from English, which is checked only when it is present, so a
                // missing text is reported once.
                EXPECT_NE(t.texts[n], en.texts[n]) << lang_table[l].code << " text " << n;
            }
        }
    }
}

TEST(LanguageRecords, SevenInMenuOrderEndedByNull)
{
    // The expected codes and menu names by index; a language's position here is its index.
    const char* codes[] = {"en", "pl", "de", "ru", "bg", "cs", "el"};
    const char* names[] = {"English",   "Polski", "Deutsch", "Русский",
                           "български", "český",  "ελληνικά"};
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        EXPECT_STREQ(lang_table[i].code, codes[i]);
        EXPECT_STREQ(lang_table[i].menu_name, names[i]);
        // Looking up a code returns its index.
        EXPECT_EQ(find_language(codes[i]), i);
    }
    // The record after the last language has a null code, which ends the table.
    EXPECT_EQ(lang_table[LANGUAGE_COUNT].code, nullptr);
}

TEST(LanguageRecords, CodesMatchExactlyAndCaseSensitively)
{
    // Only an exact, case-sensitive match of a whole code is found; anything else returns -1.
    for (const char* code : {"PL", "De", "pl_PL", "", "e", "english", "pl "})
        EXPECT_EQ(find_language(code), -1) << code;
}

TEST_F(UiText, ReadsTheCurrentLanguage)
{
    struct Case {
        int lang;
        TextId n;
        const char* text;
    } cases[] = {
        {0, TXT_YES, "Yes"},
        {1, TXT_YES, "Tak"},
        {2, TXT_SEARCHING, "Gerät wird gesucht..."},
        {3, TXT_NO, "Нет"},
        {4, TXT_LANGUAGE, "Език"},
        {5, TXT_TOOLS, "Nástroje"},
        {6, TXT_YES, "Ναι"},
        // A product name reads as in English; the volt takes a space in German.
        {2, TXT_HW_ORVIK_GPS_ALARM, "ORVIK GPS ALARM"},
        {2, TXT_SUPPLY_12V, "12 V"},
    };
    for (const Case& c : cases) {
        // Switching the language changes what ui_text returns from then on.
        set_language(c.lang);
        EXPECT_EQ(lang_index(), c.lang);
        // The number goes into the failure message because the id alone does not print.
        EXPECT_STREQ(ui_text(c.n), c.text) << "language " << c.lang << " text " << text_number(c.n);
    }
}

TEST_F(UiText, OutOfRangeNumbersAndLanguages)
{
    set_language(1);
    // Out-of-range numbers give empty text in a language other than English too.
    EXPECT_STREQ(ui_text(TextId{UI_TEXT_COUNT}), "");
    EXPECT_STREQ(ui_text(TextId{-1}), "");
    // An index past the end, and a negative one, reset the language to 0 (English) rather than
    // keeping the previous language 1. ui_text then reads English.
    set_language(LANGUAGE_COUNT);
    EXPECT_EQ(lang_index(), 0);
    set_language(-3);
    EXPECT_EQ(lang_index(), 0);
    EXPECT_STREQ(ui_text(TXT_NO), "No");
}

TEST_F(UiText, FormatsFillAlike)
{
    // The same arguments fill the serial number text in every language.
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        set_language(l);
        // 200 bytes are enough for the serial number text in every language. snprintf cuts off
        // anything longer instead of overrunning.
        char buf[200];
        snprintf(buf, sizeof buf, ui_text(TXT_SERIAL_NUMBER), 1234u);
        // The words differ by language, so only the number is looked for. "22%010u" with 1234 pads
        // to ten digits and gives 220000001234.
        EXPECT_NE(std::string(buf).find("220000001234"), std::string::npos) << buf;
    }
}

// ---- the file format -------------------------------------------------------

TEST(TextTableParser, ReadsEntriesEscapesAndComments)
{
    // Covers a comment, an empty line, a blank-only line, a tab after the number, each escape,
    // blanks after the closing quote, an empty text, a CRLF ending, and an escaped backslash just
    // before the closing quote.
    const char* data =
        "# comment\n"
        "\n"
        "   \t\n"
        "0 \"Yes\"\n"
        "1\t\"two\\nlines\"\n"
        "2   \"quote \\\" and backslash \\\\ and tab \\t\"   \n"
        "3 \"\"\n"
        "4 \"windows line\"\r\n"
        "5 \"ends with backslash \\\\\"\n";
    // Ten slots; numbers 6 to 9 are never given.
    ParsedTextTable t = parse_text_table(data, 10);
    EXPECT_TRUE(t.errors.empty());
    EXPECT_EQ(t.texts[0], "Yes");
    EXPECT_EQ(t.texts[1], "two\nlines");
    EXPECT_EQ(t.texts[2], "quote \" and backslash \\ and tab \t");
    // An empty quoted text still counts as present.
    EXPECT_TRUE(t.present[3]);
    EXPECT_EQ(t.texts[3], "");
    // The carriage return of a CRLF ending is not kept in the text.
    EXPECT_EQ(t.texts[4], "windows line");
    // In the file this is two backslashes and then the quote: an escaped backslash followed by a
    // real closing quote. Compare it with the escaped-quote case, which is an error.
    EXPECT_EQ(t.texts[5], "ends with backslash \\");
    EXPECT_FALSE(t.present[6]);
}

TEST(TextTableParser, ReportsAndSkipsBrokenLines)
{
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"x \"text\"", "no number"},
        {"\"text\"", "no number"},
        {"12\"text\"", "no blank after the number"},
        {"10 \"out of range\"", "number beyond the table"},
        {"99999 \"huge\"", "number far beyond the table"},
        {"-1 \"negative\"", "sign"},
        {"3 text", "no quotes"},
        {"3 \"unterminated", "no closing quote"},
        {"3 \"closing quote escaped\\\"", "escaped closing quote"},
        {"3 \"bad \\q escape\"", "unknown escape"},
        {"3 \"inner \" quote\"", "unescaped quote"},
        {"3 \"text\" trailing", "text after the closing quote"},
        {"3 \"", "lone quote"},
    };
    for (const Case& c : cases) {
        std::string data = std::string("1 \"before\"\n") + c.line + "\n2 \"after\"\n";
        ParsedTextTable t = parse_text_table(data, 10);
        ASSERT_EQ(t.errors.size(), 1u) << c.why;
        // Line numbers count from 1.
        EXPECT_EQ(t.errors[0].line, 2) << c.why;
        // Broken lines that name number 3 must not fill slot 3.
        EXPECT_FALSE(t.present[3]) << c.why;
        EXPECT_EQ(t.texts[1], "before") << c.why;
        EXPECT_EQ(t.texts[2], "after") << c.why;
    }
}

TEST(TextTableParser, DuplicateNumberKeepsTheFirst)
{
    // The second line with number 4 is an error, and the first text stays.
    ParsedTextTable t = parse_text_table("4 \"first\"\n4 \"second\"\n", 10);
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.texts[4], "first");
}

TEST(PrintfConversions, ListsEachConversionInOrder)
{
    struct Case {
        const char* text;
        // The expected conversions in order, each with its flags, width, precision and length as
        // written.
        std::vector<std::string> conversions;
    } cases[] = {
        {"plain text", {}},
        {"100%% sure", {}},
        {"Program (%04d-%02d%02d/%d-%d).", {"%04d", "%02d", "%02d", "%d", "%d"}},
        {"Device serial number 22%010u", {"%010u"}},
        {"%s version %04d", {"%s", "%04d"}},
        {"Trip %.1f [km] %lu %06X %-5s", {"%.1f", "%lu", "%06X", "%-5s"}},
        {"%d%%", {"%d"}},
        {"ends with %", {"%"}},
        {"bad %y conversion", {"%y"}},
        {"width from argument %*d", {"%*d"}},
    };
    // "%%" is not listed, but a lone "%" at the end and an unknown one such as "%y" are. This lets
    // translations be compared even when the conversions are not valid.
    for (const Case& c : cases)
        EXPECT_EQ(printf_conversions(c.text), c.conversions) << c.text;
}

}  // namespace
}  // namespace qv
