// What every test runs in: a HOME of its own, fresh for each test.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv {
namespace {

std::string home()
{
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

std::string first_home;

TEST(TestEnvironment, HomeIsAFreshTemporaryFolder)
{
    first_home = home();
    ASSERT_FALSE(first_home.empty());
    EXPECT_NE(first_home.find("qv-home-"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(first_home));
    // Nothing of an earlier test, nothing of the user's.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(first_home) / ".quorvelix"));
    std::ofstream(std::filesystem::path(first_home) / ".quorvelix") << "left behind\n";
}

TEST(TestEnvironment, EachTestGetsItsOwnHome)
{
    // Run alone (one test per process) the first test has not run here.
    EXPECT_FALSE(home().empty());
    if (!first_home.empty()) {
        EXPECT_NE(home(), first_home);
        EXPECT_FALSE(std::filesystem::exists(first_home)) << "the earlier HOME is removed";
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home()) / ".quorvelix"));
}

TEST(TestEnvironment, AHangingTestEndsTheProgramWithAFailure)
{
    // The watchdog fires on the alarm that every test arms; here it is
    // brought forward to one second.
    EXPECT_EXIT(
        {
            alarm(1);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(124),
        "TestEnvironment.AHangingTestEndsTheProgramWithAFailure ran longer than its time-out");
}

}  // namespace
}  // namespace qv
