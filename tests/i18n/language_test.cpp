/*
 * Checks how the program picks its language at start: a --lang word on the command line comes
 * first, then the code saved in the settings, then the locale variables, through choose_language
 * fed by an injected environment reader. It also checks how locale codes are read and how restart
 * commands are built. The restart itself runs in forked children that exec a shell script
 * recording the arguments it got. choose_language leaves global state behind (current language,
 * the tavisk flag, kept words), so each fixture resets that state in TearDown.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/language_choice.h"
#include "i18n/language.h"
#include "i18n/ui_text.h"
#include "platform/processes.h"
#include "settings/settings.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// An environment made of a fixed set of variables.
EnvReader env_of(const std::map<std::string, std::string>& vars)
{
    // The lambda captures the map by value, so each returned c_str stays valid as long as the
    // reader lives. An unset variable gives nullptr, which differs from a variable set to "".
    return [vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

class LanguageChoice : public ::testing::Test {
protected:
    // Leaves English (index 0) current, with no tavisk flag and no kept words, for the next test.
    void TearDown() override
    {
        set_language(0);
        set_restart_skip_version_check(false);
        set_restart_kept_words({});
    }
    TempDir dir;
};

// saved is settings.language before the call; writes_file says whether the settings file exists
// afterwards.
struct ChoiceCase {
    const char* name;
    std::vector<const char*> argv;
    const char* saved;
    std::map<std::string, std::string> env;
    const char* expected_code;   // lang_table code chosen
    const char* expected_saved;  // settings.language afterwards
    bool writes_file;
};

// In this table, only a --lang followed by a value writes the file; a code from the saved settings
// or the locale is stored in memory only. A code is matched up to its first "_": "pl_PL" chooses
// pl. Over-long values are kept as their first 19 characters. An unmatched code ("fr", "DE",
// "--lang") still becomes the saved code, but it chooses English.
const ChoiceCase CHOICE_CASES[] = {
    {"command line selects and saves", {"prog", "--lang", "de"}, "", {}, "de", "de", true},
    {"command line beats the saved code",
     {"prog", "--lang", "ru"},
     "pl",
     {{"LANG", "de_DE"}},
     "ru",
     "ru",
     true},
    {"first --lang wins", {"prog", "--lang", "el", "--lang", "de"}, "", {}, "el", "el", true},
    {"other words are ignored",
     {"prog", "maximized", "--lang", "cs", "tavisk"},
     "",
     {},
     "cs",
     "cs",
     true},
    {"--lang as last word is ignored",
     {"prog", "--lang"},
     "",
     {{"LANG", "pl_PL.UTF-8"}},
     "pl",
     "pl_PL",
     false},
    {"--lang value is the next word", {"prog", "--lang", "--lang"}, "", {}, "en", "--lang", true},
    {"code cut at _", {"prog", "--lang", "pl_PL"}, "", {}, "pl", "pl_PL", true},
    {"case matters", {"prog", "--lang", "DE"}, "", {}, "en", "DE", true},
    {"unknown code gives English", {"prog", "--lang", "fr"}, "", {}, "en", "fr", true},
    {"over-long code is cut to 19",
     {"prog", "--lang", "de_AAAAAAAAAAAAAAAAAAAAAAAAAAA"},
     "",
     {},
     "de",
     "de_AAAAAAAAAAAAAAAA",
     true},
    {"saved pl_PL gives Polish",
     {"prog"},
     "pl_PL",
     {{"LANG", "de_DE.UTF-8"}},
     "pl",
     "pl_PL",
     false},
    {"saved code beats the locale", {"prog"}, "en", {{"LANG", "de_DE.UTF-8"}}, "en", "en", false},
    {"locale from LANG", {"prog"}, "", {{"LANG", "bg_BG.UTF-8"}}, "bg", "bg_BG", false},
    {"LC_ALL over LANG",
     {"prog"},
     "",
     {{"LC_ALL", "ru_RU.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
     "ru",
     "ru_RU",
     false},
    {"LC_MESSAGES over LANG",
     {"prog"},
     "",
     {{"LC_MESSAGES", "cs_CZ@euro"}, {"LANG", "de"}},
     "cs",
     "cs_CZ",
     false},
    {"empty LC_ALL is skipped",
     {"prog"},
     "",
     {{"LC_ALL", ""}, {"LANG", "el_GR.UTF-8"}},
     "el",
     "el_GR",
     false},
    {"unknown locale gives English", {"prog"}, "", {{"LANG", "fr_FR.UTF-8"}}, "en", "fr_FR", false},
    {"C locale names no language",
     {"prog"},
     "",
     {{"LC_ALL", "C"}, {"LANG", "de_DE"}},
     "en",
     "",
     false},
    {"POSIX locale names no language", {"prog"}, "", {{"LANG", "POSIX"}}, "en", "", false},
    {"C.UTF-8 names no language", {"prog"}, "", {{"LANG", "C.UTF-8"}}, "en", "", false},
    {"no locale at all", {"prog"}, "", {}, "en", "", false},
};

TEST_F(LanguageChoice, CommandLineThenSavedCodeThenLocaleChooseTheLanguage)
{
    for (const ChoiceCase& c : CHOICE_CASES) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named by its index in the table, so a file written by an
        // earlier case cannot make file_exists pass.
        const std::string path =
            dir.file(std::string("settings_") + std::to_string(&c - CHOICE_CASES));
        Settings s(path);
        s.language = c.saved;
        // Because 3 is current before the call, lang_index() matching the result shows that
        // choose_language set it.
        set_language(3);  // whatever was current before must not matter

        int index = choose_language(
            parse_command_line(static_cast<int>(c.argv.size()), c.argv.data()), s, env_of(c.env));

        EXPECT_EQ(index, find_language(c.expected_code));
        EXPECT_EQ(lang_index(), index);
        EXPECT_EQ(s.language, c.expected_saved);
        EXPECT_EQ(test::file_exists(path), c.writes_file);
        if (c.writes_file) {
            Settings reread(path);
            EXPECT_TRUE(reread.load_settings());
            EXPECT_EQ(reread.language, c.expected_saved);
        }
    }
}

// The first Settings goes out of scope before the second start loads the file. There, LANG asks
// for Polish, yet the saved "de" wins, and "Ja" shows that the texts switched too.
TEST_F(LanguageChoice, ChoiceFromCommandLinePersistsToTheNextStart)
{
    const std::string path = dir.file("settings");
    {
        Settings s(path);
        s.load_settings();
        const char* argv[] = {"prog", "--lang", "de"};
        choose_language(parse_command_line(3, argv), s, env_of({}));
    }
    Settings s(path);
    s.load_settings();
    const char* argv[] = {"prog"};
    EXPECT_EQ(choose_language(parse_command_line(1, argv), s, env_of({{"LANG", "pl_PL.UTF-8"}})),
              find_language("de"));
    EXPECT_STREQ(ui_text(TXT_YES), "Ja");
}

// choose_language saves after s has loaded the file, so the fields written earlier must come back
// unchanged.
TEST_F(LanguageChoice, SavingKeepsTheOtherSettings)
{
    const std::string path = dir.file("settings");
    Settings before(path);
    before.update_check = false;
    before.log_folder = "/home/u/logs";
    before.filter_texts[24] = "gps";
    ASSERT_TRUE(before.save_settings());

    Settings s(path);
    s.load_settings();
    const char* argv[] = {"prog", "--lang", "el"};
    choose_language(parse_command_line(3, argv), s, env_of({}));

    Settings after(path);
    after.load_settings();
    EXPECT_EQ(after.language, "el");
    EXPECT_FALSE(after.update_check);
    EXPECT_EQ(after.log_folder, "/home/u/logs");
    EXPECT_EQ(after.filter_texts[24], "gps");
}

// The program path is kept exactly as in argv[0]. Only the word "tavisk" in lower case sets the
// flag: "Tavisk" does not, but "tavisk" does even when it is the value of --lang.
TEST_F(LanguageChoice, KeepsProgramPathAndTavisk)
{
    Settings s(dir.file("settings"));
    const char* with[] = {"/opt/q/bin/quorvelix", "tavisk"};
    choose_language(parse_command_line(2, with), s, env_of({}));
    EXPECT_EQ(program_path(), "/opt/q/bin/quorvelix");
    EXPECT_TRUE(restart_skip_version_check());

    const char* without[] = {"/opt/q/bin/quorvelix", "Tavisk", "--lang", "tavisk"};
    choose_language(parse_command_line(4, without), s, env_of({}));
    EXPECT_TRUE(restart_skip_version_check());  // the word after --lang counts like any other

    const char* none[] = {"quorvelix", "maximized"};
    choose_language(parse_command_line(2, none), s, env_of({}));
    EXPECT_FALSE(restart_skip_version_check());
}

// The first non-empty of LC_ALL, LC_MESSAGES and LANG is read and cut at "." or "@": "sr_RS@latin"
// gives "sr_RS". C, POSIX and a locale that starts with "." give "".
TEST(LocaleLanguageCode, LcAllThenLcMessagesThenLangGiveLanguageAndTerritory)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* code;
    } cases[] = {
        {{}, ""},
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LANG", "sr_RS@latin"}}, "sr_RS"},
        {{{"LANG", "pl"}}, "pl"},
        {{{"LANG", ".UTF-8"}}, ""},
        {{{"LC_ALL", "el_GR"}, {"LC_MESSAGES", "cs_CZ"}, {"LANG", "de"}}, "el_GR"},
        {{{"LC_MESSAGES", "cs_CZ"}, {"LANG", "de"}}, "cs_CZ"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "de"}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(locale_language_code(env_of(c.env)), c.code);
}

// Each value is one vector element, never split on blanks or quoted, since the command is executed
// without a shell.
TEST(RestartCommand, ProgramThenTaviskThenLangWithEachValueOneArgument)
{
    using V = std::vector<std::string>;
    struct Case {
        bool tavisk;
        std::optional<std::string_view> code;
        V args;
    } cases[] = {
        {false, std::nullopt, V{"/opt/q/bin/quorvelix"}},
        {true, std::nullopt, V{"/opt/q/bin/quorvelix", "tavisk"}},
        {false, "de", V{"/opt/q/bin/quorvelix", "--lang", "de"}},
        {true, "pl", V{"/opt/q/bin/quorvelix", "tavisk", "--lang", "pl"}},
        // Each value stays one argument, whatever it holds.
        {false, "a b\"c;$(x)", V{"/opt/q/bin/quorvelix", "--lang", "a b\"c;$(x)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_restart_command("/opt/q/bin/quorvelix", c.tavisk, c.code), c.args);
    EXPECT_EQ(build_restart_command("/dir with space/q", false, "en"),
              (V{"/dir with space/q", "--lang", "en"}));
}

// ---- starting the new instance ----------------------------------------------

// A stand-in program that writes the arguments it got, one per line in
// brackets, and whether descriptor 57 was inherited.
class RestartExec : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blank tests that the program path is not split into words on its way to exec.
        script = dir.file("fake program");  // a blank in the path on purpose
        out = dir.file("args.txt");
        // ": >" empties the output file on each run, so a file left by an earlier run cannot pass
        // a check.
        test::write_bytes(script,
                          "#!/bin/sh\n"
                          "out='" +
                              out +
                              "'\n"
                              ": > \"$out\"\n"
                              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                              "if [ -e /proc/$$/fd/57 ]; then echo fd57 >> \"$out\"; fi\n");
        // Without the execute bit, exec would fail and the test would check the cannot-start path
        // instead.
        chmod(script.c_str(), 0755);
    }
    void TearDown() override
    {
        set_language(0);
        set_restart_skip_version_check(false);
        set_restart_kept_words({});
    }

    // Runs `body` in a child process and returns its exit status (-1 when it
    // did not exit normally).
    template <class F>
    int in_child(F body)
    {
        // Flushing first keeps output buffered before the fork from being written twice, once by
        // each process.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            body();
            // 42 tells that body returned instead of exec'ing or exiting; _exit also skips the
            // exit handlers and gtest teardown in the child.
            _exit(42);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir;
    std::string script;
    std::string out;
};

TEST_F(RestartExec, PassesEveryArgumentUnchangedWithoutAShell)
{
    const std::string marker = dir.file("injected");
    int status = in_child([&] {
        exec_or_exit({script, "tavisk", "--lang",
                      "x y\"z'; touch '" + marker + "'; $(touch " + marker + ")"});
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::read_bytes(out),
              "[tavisk]\n[--lang]\n[x y\"z'; touch '" + marker + "'; $(touch " + marker + ")]\n");
    // The marker file is never created, so no shell read the semicolons, quotes or $( ).
    EXPECT_FALSE(test::file_exists(marker));
}

TEST_F(RestartExec, DescriptorsAreNotInherited)
{
    int status = in_child([&] {
        // The descriptor has no close-on-exec of its own, so its absence in the script comes from
        // exec_or_exit alone. Empty output means no arguments and no "fd57" line.
        int fd = open("/dev/null", O_RDONLY);  // no close-on-exec of its own
        dup2(fd, 57);
        exec_or_exit({script});
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::read_bytes(out), "");
}

TEST_F(RestartExec, ExitsWithZeroWhenTheProgramCannotStart)
{
    // A missing program and an empty argument list both exit with 0 instead of returning 42; the
    // script never runs, so out is never created.
    EXPECT_EQ(in_child([&] { exec_or_exit({dir.file("missing")}); }), 0);
    EXPECT_EQ(in_child([&] { exec_or_exit({}); }), 0);
    EXPECT_FALSE(test::file_exists(out));
}

TEST_F(RestartExec, SelectingAnotherLanguageRestartsWithItKeepingTavisk)
{
    int status = in_child([&] {
        Settings s(dir.file("settings"));
        const char* argv[] = {script.c_str(), "maximized", "tavisk", "--lang", "pl"};
        choose_language(parse_command_line(5, argv), s, env_of({}));
        select_language("de");
    });
    EXPECT_EQ(status, 0);
    // The restart keeps tavisk and takes the newly chosen code; "maximized" and the old "--lang
    // pl" are dropped.
    EXPECT_EQ(test::read_bytes(out), "[tavisk]\n[--lang]\n[de]\n");
}

TEST_F(RestartExec, RestartKeepsTheSimulatedOrServedDevices)
{
    struct Case {
        std::vector<const char*> argv;
        const char* expected;
    };
    // --simulate and --device-server with its value are kept and placed after tavisk, whatever
    // their order on the command line; the socket path with a blank stays one argument.
    const Case cases[] = {
        {{"--simulate", "--lang", "pl"}, "[--simulate]\n[--lang]\n[de]\n"},
        {{"--device-server", "/run/u s/sock", "tavisk"},
         "[tavisk]\n[--device-server]\n[/run/u s/sock]\n[--lang]\n[de]\n"},
        {{"maximized"}, "[--lang]\n[de]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        int status = in_child([&] {
            Settings s(dir.file("settings"));
            std::vector<const char*> argv{script.c_str()};
            argv.insert(argv.end(), c.argv.begin(), c.argv.end());
            choose_language(parse_command_line(static_cast<int>(argv.size()), argv.data()), s,
                            env_of({}));
            select_language("de");
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(test::read_bytes(out), c.expected);
    }
}

TEST_F(RestartExec, SelectingTheCurrentLanguageDoesNothing)
{
    int status = in_child([&] {
        Settings s(dir.file("settings"));
        const char* argv[] = {script.c_str(), "--lang", "pl"};
        choose_language(parse_command_line(3, argv), s, env_of({}));
        select_language("pl");
    });
    // select_language returned to the caller without executing anything.
    EXPECT_EQ(status, 42);  // returned to the caller
    EXPECT_FALSE(test::file_exists(out));
}

TEST_F(RestartExec, RestartWithoutCodeForTheThemeChoice)
{
    int status = in_child([&] {
        Settings s(dir.file("settings"));
        const char* argv[] = {script.c_str(), "--lang", "cs"};
        choose_language(parse_command_line(3, argv), s, env_of({}));
        restart_program(std::nullopt);
    });
    EXPECT_EQ(status, 0);
    // No arguments at all, not even the --lang cs from the start, yet the file exists, so the
    // script did run.
    EXPECT_EQ(test::read_bytes(out), "");
    EXPECT_TRUE(test::file_exists(out));
}

TEST(ExecutablePath, RelativeProgramPathResolvesToTheRunningExecutable)
{
    // An empty path is enough here, since this test reads no settings back from any file.
    Settings s("");
    const char* argv[] = {"quorvelix"};
    // A bare argv[0] with no slash: executable_path must still give the absolute path of the
    // running test program, which must be executable.
    choose_language(parse_command_line(1, argv), s, env_of({}));
    std::string exe = executable_path();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(access(exe.c_str(), X_OK), 0);
    // This test has no fixture to reset the language, so it resets it itself.
    set_language(0);
}

}  // namespace
}  // namespace qv
