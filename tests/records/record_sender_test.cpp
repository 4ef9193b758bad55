// When a bench sends: soon after it wrote a record, on the look period
// otherwise, after a failure only when the retry time has come, a large
// outbox in portions; reading a unit's records waits for the retry time
// too. Against a real PostgreSQL server of the test's own.
#include "records/record_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/temp_dir.h"
#include "support/memory_outbox.h"
#include "support/postgres_server.h"
#include "support/workshop_records.h"

namespace qv {
namespace {

using test::numbered_record;
using test::PostgresServer;

#define REQUIRE_SERVER(server) ASSERT_TRUE((server).running()) << (server).failure()

constexpr uint32_t TEST_DEADLINE_MS = test::WORKSHOP_TEST_DEADLINE_MS;
constexpr int64_t START = 1767225600;

class RecordSenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(store.open(START), StoreOpen::Ok); }

    void write(unsigned number, uint32_t serial = 4321)
    {
        ASSERT_TRUE(store.add(numbered_record(1, number, serial, START + number)));
    }

    test::TempDir dir;
    RecordStore store{dir.file("records.sqlite"), "bench-a"};
    VirtualClock clock;
};

TEST_F(RecordSenderTest, ARecordWrittenHereGoesAtTheNextTurnAndNothingElseIsDue)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RecordSender sender(server.connection(), store, clock, TEST_DEADLINE_MS);
    // At start the outbox is looked at once (records of an earlier run).
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_FALSE(sender.due());

    write(1);
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_EQ(test::unit_record_rows(server), 1);
    EXPECT_TRUE(store.unsent(10).empty());
    EXPECT_FALSE(sender.due());

    // Another program of the bench wrote one: found on the look period.
    RecordStore other(dir.file("records.sqlite"), "bench-a");
    ASSERT_EQ(other.open(START), StoreOpen::Ok);
    ASSERT_TRUE(other.add(numbered_record(2, 1, 4321, START)));
    clock.advance(RECORDS_LOOK_PERIOD_MS - 1);
    EXPECT_FALSE(sender.due());
    clock.advance(1);
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_EQ(test::unit_record_rows(server), 2);
}

TEST_F(RecordSenderTest, AfterAFailureNothingIsTriedBeforeTheRetryTime)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RecordSender sender(server.connection(), store, clock, TEST_DEADLINE_MS);
    server.stop();
    write(1);
    ASSERT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Unreachable);
    EXPECT_FALSE(sender.server().reachable());
    EXPECT_EQ(store.unsent(10).size(), 1u);

    // Neither a new record nor a read of the unit's records tries again
    // before the retry time: the bench does not wait on the server twice.
    write(2);
    EXPECT_FALSE(sender.due());
    EXPECT_FALSE(sender.fetch(4321).has_value());

    ASSERT_TRUE(server.start()) << server.failure();
    clock.advance(RETRY_FIRST_MS);
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_TRUE(sender.server().reachable());
    EXPECT_EQ(test::unit_record_rows(server), 2);
    const std::optional<std::vector<UnitRecord>> held = sender.fetch(4321);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->size(), 2u);
}

TEST_F(RecordSenderTest, AnEmptyOutboxDoesNotAskTheServer)
{
    // Nothing listens in this folder: asking would fail.
    RecordSender sender("host=" + dir.file("") + " port=5432 user=bench", store, clock, 500);
    ASSERT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_TRUE(sender.server().reachable());
    EXPECT_FALSE(sender.due());

    write(1);
    EXPECT_EQ(sender.send(), SendResult::Unreachable);
    EXPECT_FALSE(sender.server().reachable());
    EXPECT_EQ(store.unsent(10).size(), 1u);
}

TEST_F(RecordSenderTest, AfterAFailedReadTheServerIsAskedAgainAtTheRetryTime)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    RecordSender sender(server.connection(), store, clock, TEST_DEADLINE_MS);
    server.stop();
    EXPECT_FALSE(sender.fetch(4321).has_value());
    EXPECT_FALSE(sender.server().reachable());
    EXPECT_FALSE(sender.due());

    // The outbox is empty, yet the server is asked once the retry time has
    // come: its state is known again, and nothing is due after that.
    ASSERT_TRUE(server.start()) << server.failure();
    clock.advance(RETRY_FIRST_MS);
    ASSERT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_TRUE(sender.server().reachable());
    EXPECT_FALSE(sender.due());
}

TEST_F(RecordSenderTest, ALargeOutboxGoesInPortionsOneTurnEach)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    const unsigned total = static_cast<unsigned>(RECORDS_PER_SEND) + 123;
    ASSERT_TRUE(store.begin_write());
    for (unsigned i = 0; i < total; ++i)
        write(i);
    ASSERT_TRUE(store.commit());
    RecordSender sender(server.connection(), store, clock, TEST_DEADLINE_MS);

    ASSERT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_EQ(test::unit_record_rows(server), static_cast<long>(RECORDS_PER_SEND));
    // The rest is due at once, not after the look period.
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_EQ(test::unit_record_rows(server), static_cast<long>(total));
    EXPECT_TRUE(store.unsent(1).empty());
    EXPECT_FALSE(sender.due());
    // Another portion's worth, then nothing: the outbox is not looked at
    // again before the look period.
    ASSERT_TRUE(store.begin_write());
    for (unsigned i = total; i < total + RECORDS_PER_SEND; ++i)
        write(i);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_TRUE(sender.due());
    EXPECT_EQ(sender.send(), SendResult::Sent);
    EXPECT_FALSE(sender.due());
}

}  // namespace
}  // namespace qv
