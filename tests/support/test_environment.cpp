#include "support/test_environment.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace qv::test {

namespace {

// Where a test lives: the folder under tests/ (its subsystem) and the file
// name without "_test.cpp". The compiler may have been given the file
// relative to the build folder.
struct Place {
    std::string folder;
    std::string stem;
};

Place place_of(const char* file)
{
    namespace fs = std::filesystem;
    fs::path path = file ? file : "";
    if (path.is_relative())
        path = fs::path(QV_BINARY_DIR) / path;
    const fs::path relative = path.lexically_normal().lexically_relative(fs::path(QV_TESTS_DIR));
    Place place;
    auto part = relative.begin();
    if (relative.empty() || *part == "..")
        return place;
    if (std::next(part) != relative.end())
        place.folder = part->string();
    place.stem = relative.filename().string();
    for (const char* suffix : {".cpp", "_test"}) {
        const std::string_view s = suffix;
        if (place.stem.size() > s.size() &&
            place.stem.compare(place.stem.size() - s.size(), s.size(), s) == 0)
            place.stem.resize(place.stem.size() - s.size());
    }
    return place;
}

// The name of the running test, for the watchdog's message; written before
// the alarm is armed, read only by the signal handler.
char running_test[512];

// A fresh HOME under TMPDIR, with the folder where GTK keeps its list of
// recently used files (GTK warns when it cannot write that list); empty
// when none could be made.
std::string make_home()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-home-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(pattern) / ".local" / "share",
                                        ignored);
    return pattern;
}

void watchdog_fired(int)
{
    static const char head[] = "\n*** test watchdog: ";
    static const char tail[] = " ran longer than its time-out; failing\n";
    ssize_t ignored = write(STDERR_FILENO, head, sizeof head - 1);
    ignored = write(STDERR_FILENO, running_test, strnlen(running_test, sizeof running_test));
    ignored = write(STDERR_FILENO, tail, sizeof tail - 1);
    (void)ignored;
    _exit(124);
}

// Each test gets a HOME of its own in a fresh temporary folder, removed
// after it, and a watchdog alarm.
class PerTestSetup final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::snprintf(running_test, sizeof running_test, "%s.%s", info.test_suite_name(),
                      info.name());
        home_ = make_home();
        if (!home_.empty())
            setenv("HOME", home_.c_str(), 1);
        else
            ADD_FAILURE() << "no temporary HOME could be made";
        alarm(TEST_WATCHDOG_SECONDS);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        alarm(0);
        if (!home_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(home_, ignored);
            home_.clear();
        }
        setenv("HOME", outside_home_.c_str(), 1);
    }

    // A HOME for code that runs outside any test (environments, statics):
    // never the user's own.
    std::string outside_home_;

private:
    std::string home_;
};

}  // namespace

bool list_tests_requested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], LIST_TESTS_FLAG) == 0)
            return true;
    return false;
}

int list_tests()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (std::string_view(suite.name()).find("DISABLED_") != std::string_view::npos ||
                std::string_view(info.name()).rfind("DISABLED_", 0) == 0)
                continue;
            const Place place = place_of(info.file());
            std::printf("%s.%s %s %s\n", suite.name(), info.name(),
                        place.folder.empty() ? "-" : place.folder.c_str(),
                        place.stem.empty() ? "-" : place.stem.c_str());
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void install_test_environment()
{
    struct sigaction action {};
    action.sa_handler = watchdog_fired;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);

    auto* setup = new PerTestSetup;
    const std::string pattern = make_home();
    if (pattern.empty()) {
        // Never run the tests in the user's own HOME.
        std::fprintf(stderr, "no temporary HOME could be made\n");
        std::exit(1);
    }
    {
        setup->outside_home_ = pattern;
        setenv("HOME", pattern.c_str(), 1);
        // No test looks at the machine's own USB devices.
        setenv("QUORVELIX_USB_DEVICES", "/nonexistent", 1);
        // Removed at exit, whatever the tests left in it.
        static std::string outside = pattern;
        std::atexit(+[] {
            std::error_code ignored;
            std::filesystem::remove_all(outside, ignored);
        });
    }
    testing::UnitTest::GetInstance()->listeners().Append(setup);
}

}  // namespace qv::test
