// The sender to the workshop server against a real PostgreSQL server that
// each test starts in a temporary folder: sending and fetching, sending
// twice, two benches at once, a refused login, a connection dropped in the
// middle of a send, a server that never answers, and the password kept out
// of every message.
#include "records/workshop_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/server_target.h"
#include "support/memory_outbox.h"
#include "support/postgres_server.h"
#include "support/workshop_records.h"

namespace qv {
namespace {

using test::MemoryOutbox;
using test::numbered_record;
using test::PostgresServer;

// Long enough for a loaded machine; the tests that need a deadline to end
// a wait set their own short one.
constexpr uint32_t TEST_DEADLINE_MS = 20000;
constexpr int64_t START = 1767225600;

// A server that must run: the test fails with the reason when it does not.
#define REQUIRE_SERVER(server) ASSERT_TRUE((server).running()) << (server).failure()

MemoryOutbox outbox_of(unsigned bench, uint32_t serial, unsigned count, unsigned first = 0)
{
    MemoryOutbox outbox;
    for (unsigned i = first; i < first + count; ++i)
        outbox.records.push_back(numbered_record(
            bench, i, serial, START + i, i % 5 == 0 ? RecordKind::Backup : RecordKind::History));
    return outbox;
}

long count_rows(const PostgresServer& server, const std::string& where = "true")
{
    return test::unit_record_rows(server, where);
}

// A role that logs in with a password, and a password file for it.
constexpr char ROLE[] = "bench";
constexpr char ROLE_PASSWORD[] = "right-horse-battery-staple";
constexpr char WRONG_PASSWORD[] = "wrong-horse-battery-staple";

void create_role(const PostgresServer& server)
{
    ASSERT_EQ(server.admin(std::string("CREATE ROLE ") + ROLE + " LOGIN PASSWORD '" +
                           ROLE_PASSWORD + "'; GRANT CREATE ON SCHEMA public TO " + ROLE),
              "");
}

// A password file in HOME (the test's own) for the server's socket.
std::string password_file(const PostgresServer& server, const std::string& password,
                          const std::string& user = ROLE)
{
    const std::string path = std::string(std::getenv("HOME")) + "/pgpass";
    std::ofstream f(path, std::ios::trunc);
    f << server.folder() << ":5432:*:" << user << ":" << password << "\n";
    f.close();
    ::chmod(path.c_str(), 0600);  // libpq ignores a file others may read
    return path;
}

TEST(WorkshopServer, SendsTheOutboxAndFetchesAUnitsRecords)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RealClock clock;
    WorkshopServer sender(server.connection(), clock, TEST_DEADLINE_MS);

    MemoryOutbox outbox = outbox_of(1, 4242, 12);
    // Backups are the .cfg text as read: any byte, a NUL included.
    outbox.records[0].body = std::string("[config]\nname=\xC4\x8D\xFF\n\0tail", 21);
    outbox.records.push_back(numbered_record(1, 100, 9999, START + 3));

    EXPECT_EQ(sender.send(outbox), SendResult::Sent) << sender.last_error();
    EXPECT_EQ(sender.last_sent(), 13u);
    EXPECT_EQ(outbox.unsent_count(), 0u);
    EXPECT_TRUE(sender.reachable());
    EXPECT_EQ(count_rows(server), 13);

    const std::optional<std::vector<UnitRecord>> fetched = sender.fetch(4242);
    ASSERT_TRUE(fetched.has_value()) << sender.last_error();
    ASSERT_EQ(fetched->size(), 12u);
    for (std::size_t i = 0; i < fetched->size(); ++i) {
        SCOPED_TRACE(i);
        const UnitRecord& want = outbox.records[i];
        const UnitRecord& got = (*fetched)[i];
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.serial, want.serial);
        EXPECT_EQ(got.time, want.time);
        EXPECT_EQ(got.bench, want.bench);
        EXPECT_EQ(got.body, want.body);
        EXPECT_EQ(got.firmware, want.firmware);
        EXPECT_TRUE(got.sent);
    }
    const std::optional<std::vector<UnitRecord>> other = sender.fetch(9999);
    ASSERT_TRUE(other.has_value());
    ASSERT_EQ(other->size(), 1u);
    EXPECT_EQ(other->front().id, outbox.records.back().id);
    EXPECT_EQ(sender.fetch(1)->size(), 0u);
}

TEST(WorkshopServer, SendingTwiceStoresOnce)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RealClock clock;
    // More than one batch, the last one partly full.
    MemoryOutbox outbox = outbox_of(3, 555, RECORDS_BATCH * 2 + 17);
    {
        WorkshopServer sender(server.connection(), clock, TEST_DEADLINE_MS);
        ASSERT_EQ(sender.send(outbox), SendResult::Sent) << sender.last_error();
    }
    // The marks lost (a store restored from a copy): everything goes again,
    // from another connection, and the server keeps one of each.
    outbox.forget_marks();
    WorkshopServer again(server.connection(), clock, TEST_DEADLINE_MS);
    EXPECT_EQ(again.send(outbox), SendResult::Sent) << again.last_error();
    EXPECT_EQ(again.last_sent(), RECORDS_BATCH * 2 + 17);
    EXPECT_EQ(outbox.unsent_count(), 0u);
    EXPECT_EQ(count_rows(server), static_cast<long>(RECORDS_BATCH * 2 + 17));
    std::vector<std::string> distinct;
    ASSERT_EQ(server.admin("SELECT count(DISTINCT id) FROM unit_records", &distinct), "");
    EXPECT_EQ(distinct, std::vector<std::string>{std::to_string(RECORDS_BATCH * 2 + 17)});
    // An empty outbox is a send that worked.
    EXPECT_EQ(again.send(outbox), SendResult::Sent);
    EXPECT_EQ(again.last_sent(), 0u);
}

TEST(WorkshopServer, TwoBenchesSendingTheSameUnitAtOnceLoseNothing)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    constexpr uint32_t SERIAL = 31337;
    constexpr unsigned EACH = 1500;
    constexpr unsigned SHARED = 200;
    // Each bench wrote its own records of the unit; both also hold the same
    // SHARED records (a store copied from one bench to the other).
    MemoryOutbox a = outbox_of(1, SERIAL, EACH);
    MemoryOutbox b = outbox_of(2, SERIAL, EACH);
    const MemoryOutbox shared = outbox_of(9, SERIAL, SHARED);
    a.records.insert(a.records.end(), shared.records.begin(), shared.records.end());
    b.records.insert(b.records.end(), shared.records.begin(), shared.records.end());

    SendResult result_a = SendResult::NotDue;
    SendResult result_b = SendResult::NotDue;
    std::string error_a;
    std::string error_b;
    // Two benches are two programs: each sends from its own thread here,
    // with its own clock, connection and outbox.
    std::thread bench_a([&] {
        RealClock clock;
        WorkshopServer sender(server.connection(), clock, TEST_DEADLINE_MS);
        result_a = sender.send(a);
        error_a = sender.last_error();
    });
    std::thread bench_b([&] {
        RealClock clock;
        WorkshopServer sender(server.connection(), clock, TEST_DEADLINE_MS);
        result_b = sender.send(b);
        error_b = sender.last_error();
    });
    bench_a.join();
    bench_b.join();
    EXPECT_EQ(result_a, SendResult::Sent) << error_a;
    EXPECT_EQ(result_b, SendResult::Sent) << error_b;
    EXPECT_EQ(a.unsent_count(), 0u);
    EXPECT_EQ(b.unsent_count(), 0u);

    RealClock clock;
    WorkshopServer reader(server.connection(), clock, TEST_DEADLINE_MS);
    const std::optional<std::vector<UnitRecord>> fetched = reader.fetch(SERIAL);
    ASSERT_TRUE(fetched.has_value()) << reader.last_error();
    std::set<std::string> got;
    for (const UnitRecord& r : *fetched)
        got.insert(r.id);
    EXPECT_EQ(fetched->size(), 2 * EACH + SHARED);
    for (const MemoryOutbox* box : {&a, &b})
        for (const UnitRecord& r : box->records)
            EXPECT_EQ(got.count(r.id), 1u) << r.id;
}

TEST(WorkshopServer, ABenchSendingWhileAnotherIsInTheMiddleOfItsBatchLosesNothing)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RealClock clock;
    MemoryOutbox a = outbox_of(1, 808, 40);
    MemoryOutbox b = outbox_of(2, 808, 40);
    WorkshopServer bench_a(server.connection(), clock, TEST_DEADLINE_MS);
    WorkshopServer bench_b(server.connection(), clock, TEST_DEADLINE_MS);
    SendResult result_b = SendResult::NotDue;
    // Bench B sends all of its records while A's transaction holds its
    // inserted rows uncommitted.
    bench_a.between_statements = [&](SendStep step) {
        if (step == SendStep::Inserted && result_b == SendResult::NotDue)
            result_b = bench_b.send(b);
    };
    EXPECT_EQ(bench_a.send(a), SendResult::Sent) << bench_a.last_error();
    EXPECT_EQ(result_b, SendResult::Sent) << bench_b.last_error();
    EXPECT_EQ(count_rows(server, "serial = 808"), 80);
    EXPECT_EQ(a.unsent_count() + b.unsent_count(), 0u);
}

struct LoginCase {
    const char* name;
    const char* user;
    const char* password_in_file;    // "" for no password file
    const char* password_in_string;  // "" for none
    const char* said;                // what the refusal says
};

TEST(WorkshopServer, ARefusedLoginLeavesTheRecordsInTheOutbox)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    create_role(server);
    const LoginCase cases[] = {
        {"wrong password in the password file", ROLE, WRONG_PASSWORD, "", "authentication failed"},
        {"wrong password in the string", ROLE, "", WRONG_PASSWORD, "authentication failed"},
        {"no password at all", ROLE, "", "", "no password supplied"},
        {"a role the server does not know", "stranger", WRONG_PASSWORD, "",
         "authentication failed"},
    };
    RealClock clock;
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string extra = "application_name=refused";
        if (*c.password_in_file)
            extra += " passfile=" + password_file(server, c.password_in_file, c.user);
        else
            extra += " passfile=/nonexistent";
        if (*c.password_in_string)
            extra += std::string(" password=") + c.password_in_string;
        WorkshopServer sender(server.connection(c.user, extra), clock, TEST_DEADLINE_MS);
        MemoryOutbox outbox = outbox_of(1, 12, 5);
        EXPECT_EQ(sender.send(outbox), SendResult::Unreachable);
        EXPECT_FALSE(sender.reachable());
        EXPECT_EQ(outbox.unsent_count(), 5u);
        EXPECT_NE(sender.last_error().find(c.said), std::string::npos) << sender.last_error();
        EXPECT_FALSE(sender.fetch(12).has_value());
        for (const char* secret : {ROLE_PASSWORD, WRONG_PASSWORD}) {
            EXPECT_EQ(sender.last_error().find(secret), std::string::npos);
            EXPECT_EQ(sender.target().find(secret), std::string::npos);
        }
    }
    // The same role with the right password in its password file gets in:
    // the refusals above were the login's.
    WorkshopServer sender(
        server.connection(ROLE, "passfile=" + password_file(server, ROLE_PASSWORD)), clock,
        TEST_DEADLINE_MS);
    MemoryOutbox outbox = outbox_of(1, 12, 5);
    EXPECT_EQ(sender.send(outbox), SendResult::Sent) << sender.last_error();
    EXPECT_EQ(count_rows(server), 5);
}

TEST(WorkshopServer, AConnectionDroppedInTheMiddleOfASendLeavesTheBatchUnsent)
{
    const SendStep steps[] = {SendStep::Begun, SendStep::Inserted};
    for (SendStep where : steps) {
        SCOPED_TRACE(where == SendStep::Begun ? "after BEGIN" : "after the INSERT");
        PostgresServer server;
        REQUIRE_SERVER(server);
        RealClock clock;
        WorkshopServer sender(server.connection("", "application_name=dropped"), clock,
                              TEST_DEADLINE_MS);
        MemoryOutbox outbox = outbox_of(4, 99, RECORDS_BATCH + 10);
        int drops = 0;
        // The second batch's connection is ended by the server while its
        // transaction is open.
        int batches = 0;
        sender.between_statements = [&](SendStep step) {
            if (step != where || ++batches != 2)
                return;
            std::vector<std::string> ended;
            EXPECT_EQ(server.admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                   " WHERE application_name = 'dropped'",
                                   &ended),
                      "");
            drops += static_cast<int>(ended.size());
        };
        EXPECT_EQ(sender.send(outbox), SendResult::Unreachable);
        EXPECT_EQ(drops, 1);
        EXPECT_FALSE(sender.reachable());
        EXPECT_FALSE(sender.last_error().empty());
        // The first batch committed and is marked; the second stays.
        EXPECT_EQ(outbox.unsent_count(), 10u);
        EXPECT_EQ(count_rows(server), static_cast<long>(RECORDS_BATCH));
        // The next send finishes the job.
        EXPECT_EQ(sender.send(outbox), SendResult::Sent) << sender.last_error();
        EXPECT_TRUE(sender.reachable());
        EXPECT_EQ(outbox.unsent_count(), 0u);
        EXPECT_EQ(count_rows(server), static_cast<long>(RECORDS_BATCH + 10));
    }
}

TEST(WorkshopServer, UnsentRecordsGoWhenTheServerIsBack)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    VirtualClock clock;
    WorkshopServer sender(server.connection(), clock, TEST_DEADLINE_MS);
    MemoryOutbox outbox = outbox_of(5, 321, 30);
    // The server stops between the INSERT and the COMMIT.
    sender.between_statements = [&](SendStep step) {
        if (step == SendStep::Inserted)
            server.stop();
    };
    EXPECT_EQ(sender.send_when_due(outbox), SendResult::Unreachable);
    EXPECT_EQ(outbox.unsent_count(), 30u);
    sender.between_statements = nullptr;
    // Away: the tries come after 5 s, then 10 s, 20 s ...
    EXPECT_EQ(sender.next_try_ms(), clock.now_ms() + RETRY_FIRST_MS);
    EXPECT_EQ(sender.send_when_due(outbox), SendResult::NotDue);
    clock.advance(RETRY_FIRST_MS);
    EXPECT_EQ(sender.send_when_due(outbox), SendResult::Unreachable);
    EXPECT_EQ(sender.next_try_ms(), clock.now_ms() + 2 * RETRY_FIRST_MS);
    // Back: at the next due try everything goes.
    ASSERT_TRUE(server.start()) << server.failure();
    EXPECT_EQ(sender.send_when_due(outbox), SendResult::NotDue);
    clock.advance(2 * RETRY_FIRST_MS);
    EXPECT_EQ(sender.send_when_due(outbox), SendResult::Sent) << sender.last_error();
    EXPECT_EQ(outbox.unsent_count(), 0u);
    EXPECT_EQ(sender.next_try_ms(), 0u);
    EXPECT_EQ(count_rows(server), 30);
}

TEST(WorkshopServer, TheRetryWaitDoublesUpToItsLongest)
{
    VirtualClock clock;
    // Nothing listens there: each try fails at once.
    WorkshopServer sender("host=/nonexistent/qv port=5432 user=bench", clock, 500);
    MemoryOutbox outbox = outbox_of(1, 1, 1);
    uint32_t wait = RETRY_FIRST_MS;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(sender.send_when_due(outbox), SendResult::Unreachable);
        EXPECT_EQ(sender.next_try_ms() - clock.now_ms(), wait);
        clock.advance(wait - 1);
        EXPECT_EQ(sender.send_when_due(outbox), SendResult::NotDue);
        clock.advance(1);
        wait = std::min(2 * wait, RETRY_LONGEST_MS);
    }
    EXPECT_EQ(wait, RETRY_LONGEST_MS);
    EXPECT_EQ(outbox.unsent_count(), 1u);
}

// A Unix socket where a server would be, which takes connections and never
// says a word.
class SilentSocket {
public:
    SilentSocket()
    {
        char pattern[] = "/tmp/qv-silent-XXXXXX";
        if (mkdtemp(pattern))
            folder_ = pattern;
        fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string path = folder_ + "/.s.PGSQL.5432";
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
        listening_ = !folder_.empty() && fd_ &&
                     ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                     ::listen(fd_.get(), 16) == 0;
    }
    ~SilentSocket()
    {
        fd_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool listening() const { return listening_; }
    const std::string& folder() const { return folder_; }
    // Takes every waiting connection and keeps it open, silent.
    void accept_waiting()
    {
        for (;;) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return;
            accepted_.emplace_back(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        }
    }

private:
    std::string folder_;
    UniqueFd fd_;
    std::vector<UniqueFd> accepted_;
    bool listening_ = false;
};

TEST(WorkshopServer, AServerThatNeverAnswersEndsAtTheDeadline)
{
    SilentSocket silent;
    ASSERT_TRUE(silent.listening());
    RealClock clock;
    WorkshopServer sender("host=" + silent.folder() + " port=5432 user=bench", clock, 300);
    MemoryOutbox outbox = outbox_of(1, 5, 3);
    EXPECT_EQ(sender.send(outbox), SendResult::Unreachable);
    silent.accept_waiting();
    EXPECT_EQ(outbox.unsent_count(), 3u);
    EXPECT_FALSE(sender.reachable());
    EXPECT_NE(sender.last_error().find("no answer within 300 ms"), std::string::npos)
        << sender.last_error();
    EXPECT_FALSE(sender.fetch(5).has_value());
    EXPECT_NE(sender.last_error().find("no answer"), std::string::npos);
}

TEST(WorkshopServer, ThePasswordNeverAppearsInAMessage)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    create_role(server);
    SilentSocket silent;
    ASSERT_TRUE(silent.listening());
    RealClock clock;
    const std::string secret = "Zq9-never-shown-Zq9";
    const std::string connections[] = {
        // refused by the real server
        server.connection(ROLE, "password=" + secret),
        // a server that never answers
        "host=" + silent.folder() + " port=5432 user=bench password=" + secret,
        // nothing there at all, the address form
        "postgresql://bench:" + secret + "@/workshop?host=/nonexistent/qv",
    };
    for (const std::string& connection : connections) {
        SCOPED_TRACE(server_target(connection));
        WorkshopServer sender(connection, clock, 500);
        MemoryOutbox outbox = outbox_of(1, 5, 3);
        EXPECT_EQ(sender.send(outbox), SendResult::Unreachable);
        EXPECT_FALSE(sender.last_error().empty());
        EXPECT_EQ(sender.last_error().find(secret), std::string::npos) << sender.last_error();
        EXPECT_EQ(sender.target().find(secret), std::string::npos) << sender.target();
        EXPECT_NE(sender.last_error().find(sender.target()), std::string::npos);
    }
}

}  // namespace
}  // namespace qv
