#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/command_line.h"
#include "settings/temp_dir.h"
#include "support/child_process.h"

namespace qv {
namespace {

TEST(CommandLine, WordsCountOnlyExactlyAndLangTakesTheNextWord)
{
    struct Case {
        std::vector<const char*> argv;
        bool maximized, tavisk, simulate, help;
        const char* server;
        std::optional<std::string> lang;
    };
    const Case cases[] = {
        {{"quorvelix"}, false, false, false, false, "", {}},
        {{"quorvelix", "--lang", "de", "maximized", "tavisk"}, true, true, false, false, "", "de"},
        // Exact and case-sensitive.
        {{"quorvelix", "Maximized", "TAVISK", "maximized2"}, false, false, false, false, "", {}},
        // The word after "--lang" is the language, whatever it says, and
        // still counts as a word; a "--lang" at the end has no value and is
        // ignored; the first "--lang" wins.
        {{"quorvelix", "--lang", "maximized"}, true, false, false, false, "", "maximized"},
        {{"quorvelix", "tavisk", "--lang"}, false, true, false, false, "", {}},
        {{"quorvelix", "--lang", "pl", "--lang", "de"}, false, false, false, false, "", "pl"},
        {{"quorvelix", "--lang", ""}, false, false, false, false, "", ""},
        {{"quorvelix", "--simulate", "--help"}, false, false, true, true, "", {}},
        {{"quorvelix", "--device-server", "/tmp/s.sock", "maximized"},
         true,
         false,
         false,
         false,
         "/tmp/s.sock",
         {}},
        {{"quorvelix", "--device-server"}, false, false, false, false, "", {}},
    };
    for (const Case& c : cases) {
        CommandLine cl = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        SCOPED_TRACE(testing::PrintToString(c.argv));
        EXPECT_EQ(cl.start_maximized, c.maximized);
        EXPECT_EQ(cl.skip_version_check, c.tavisk);
        EXPECT_EQ(cl.simulate, c.simulate);
        EXPECT_EQ(cl.help, c.help);
        EXPECT_EQ(cl.device_server, c.server);
        EXPECT_EQ(cl.lang, c.lang);
        EXPECT_EQ(cl.program, "quorvelix");
    }
}

TEST(CommandLine, TheProgrammerIsNamedAndKeptAcrossRestarts)
{
    const struct {
        std::vector<const char*> argv;
        const char* programmer;
        std::vector<std::string> kept;
    } cases[] = {
        {{"quorvelix"}, "", {}},
        {{"quorvelix", "--programmer", "usb-1-1.3"}, "usb-1-1.3", {"--programmer", "usb-1-1.3"}},
        {{"quorvelix", "--device-server", "/tmp/a.sock", "--programmer", "/tmp/a.sock"},
         "/tmp/a.sock",
         {"--device-server", "/tmp/a.sock", "--programmer", "/tmp/a.sock"}},
        {{"quorvelix", "--programmer"}, "", {}},  // no name after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        const CommandLine cl = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(cl.programmer, c.programmer);
        EXPECT_EQ(transport_words(cl), c.kept);
    }
}

TEST(CommandLine, HelpNamesEveryWord)
{
    std::string help = command_line_help("quorvelix");
    for (const char* w : {"--lang", "maximized", "tavisk", "--simulate", "--device-server",
                          "--programmer", "--help"})
        EXPECT_NE(help.find(w), std::string::npos) << w;
    // The language codes come from the one language list.
    EXPECT_NE(help.find("(en, pl, de, ru, bg, cs, el)"), std::string::npos) << help;
}

TEST(CommandLine, AnUnknownLanguageIsRefusedWithTheCodes)
{
    struct Case {
        std::vector<const char*> argv;
        bool refused;
    };
    const Case cases[] = {
        {{"quorvelix"}, false},
        {{"quorvelix", "--lang", "de"}, false},
        {{"quorvelix", "--lang", "el_GR"}, false},
        {{"quorvelix", "--lang", "xx"}, true},
        {{"quorvelix", "--lang", ""}, true},
        {{"quorvelix", "--lang", "maximized"}, true},
        // "--lang" at the end names no language: nothing to refuse.
        {{"quorvelix", "--lang"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        const CommandLine cl = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        const std::string error = command_line_error(cl);
        EXPECT_EQ(!error.empty(), c.refused) << error;
        if (c.refused) {
            EXPECT_NE(error.find("en, pl, de, ru, bg, cs, el"), std::string::npos) << error;
        }
    }
}

#ifdef QV_GUI_BUILT
// The program itself: "--version" prints and ends, an unknown "--lang"
// stops with the codes, both before the settings are touched or a display
// is needed (without one a start would fail on GTK). A build without the
// window has no such program.
TEST(CommandLine, VersionAndUnknownLanguageEndTheProgramAtOnce)
{
    const std::string program = std::string(QV_BINARY_DIR) + "/quorvelix";
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--version"}, 0, command_line_version(), ""},
        {{"--lang", "de", "--version"}, 0, command_line_version(), ""},
        {{"--lang", "xx"},
         2,
         "",
         "quorvelix: unknown language 'xx'; the codes are en, pl, de, ru, bg, cs, el\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        test::TempDir home;
        std::vector<std::string> args{program};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const test::ChildResult r =
            test::run_program(program, args, 20000, {"HOME=" + home.path(), "DISPLAY="});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Nothing was kept for the next start.
        EXPECT_NE(::access(home.file(".quorvelix").c_str(), F_OK), 0);
    }
    EXPECT_EQ(command_line_version().rfind("quorvelix ", 0), 0u);
}
#endif

// The program itself with "--help", without a display: the help on
// standard output and exit status 0, before GTK would need an X server.
TEST(CommandLine, HelpWorksWithoutADisplay)
{
    const std::string program = std::string(QV_BINARY_DIR) + "/quorvelix";
    if (::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the GUI program is not built in this configuration";
    test::TempDir home;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        const std::string home_var = "HOME=" + home.path();
        char* const env[] = {const_cast<char*>(home_var.c_str()), const_cast<char*>("LANG=C"),
                             nullptr};
        char* const args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--help"),
                              nullptr};
        ::execve(program.c_str(), args, env);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    // A deadline on the child: it must end, not wait for a display.
    pollfd p{out[0], POLLIN, 0};
    for (int waited = 0; waited < 200; ++waited) {
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 200 && done == 0; ++waited) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            ::usleep(100 * 1000);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, command_line_help(program.c_str()));
}

}  // namespace
}  // namespace qv
