// The workshop server as messages show it: every form of connection string
// loses its password, and library messages lose it too.
#include "records/server_target.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct TargetCase {
    const char* connection;
    const char* password;  // must not show; "" when there is none
    const char* shown;     // the whole target as shown
};

const TargetCase TARGET_CASES[] = {
    {"host=/run/pg dbname=workshop user=bench", "", "host=/run/pg user=bench dbname=workshop"},
    {"host=db.local user=bench password=s3cret-horse dbname=workshop", "s3cret-horse",
     "host=db.local user=bench dbname=workshop"},
    {"host=db.local password='two words' user=bench", "two words", "host=db.local user=bench"},
    {"postgresql://bench:p%40ss-w0rd@db.local:5433/workshop", "p@ss-w0rd",
     "host=db.local port=5433 user=bench dbname=workshop"},
    {"postgresql://bench:hunter22@db.local/workshop?sslmode=require", "hunter22",
     "host=db.local user=bench dbname=workshop sslmode=require"},
    {"host=db.local sslpassword=keyphrase99 user=bench", "keyphrase99", "host=db.local user=bench"},
    {"host=db.local passfile=/home/bench/.pgpass user=bench", "",
     "host=db.local user=bench passfile=/home/bench/.pgpass"},
    {"host='/run/my pg' user=bench", "", "host='/run/my pg' user=bench"},
    {"host=db.local password=unclosed' quote", "unclosed", "(unreadable connection string)"},
};

TEST(ServerTarget, ShowsTheConnectionWithoutItsPassword)
{
    for (const TargetCase& c : TARGET_CASES) {
        SCOPED_TRACE(c.connection);
        const std::string shown = server_target(c.connection);
        EXPECT_EQ(shown, c.shown);
        if (*c.password) {
            EXPECT_EQ(shown.find(c.password), std::string::npos);
        }
    }
}

TEST(ServerTarget, LibraryMessagesLoseThePassword)
{
    const std::string connection = "host=db.local user=bench password=s3cret-horse";
    EXPECT_EQ(without_password("login for s3cret-horse failed; s3cret-horse again", connection),
              "login for *** failed; *** again");
    EXPECT_EQ(without_password("nothing secret here", connection), "nothing secret here");
    // Without a password nothing is touched.
    EXPECT_EQ(without_password("user bench", "host=db.local user=bench"), "user bench");
}

TEST(ServerTarget, TheVariableNamesTheServer)
{
    unsetenv(RECORDS_SERVER_VARIABLE);
    EXPECT_EQ(records_server_from_environment(), "");
    setenv(RECORDS_SERVER_VARIABLE, "host=/run/pg user=bench", 1);
    EXPECT_EQ(records_server_from_environment(), "host=/run/pg user=bench");
    unsetenv(RECORDS_SERVER_VARIABLE);
}

}  // namespace
}  // namespace qv
