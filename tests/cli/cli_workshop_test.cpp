// quorvelix-cli on a bench with a workshop server (a real PostgreSQL server
// of the test's own): a run's records go to the server at its end, a
// server that cannot be reached costs the run a warning and nothing else,
// `history` shows every bench's records, and `restore --backup` takes a
// backup another bench made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "records/server_target.h"
#include "safety/unit_store.h"
#include "support/postgres_server.h"
#include "support/workshop_records.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

#define REQUIRE_SERVER(server) ASSERT_TRUE((server).running()) << (server).failure()

class CliWorkshopTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        write_bytes(dir.file("siren.cfg"), "siren=1\r\n");
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv(RECORDS_SERVER_VARIABLE);
    }

    UnitStore store() { return UnitStore(dir.file("data") + "/quorvelix/units", clock); }
    std::string serial() { return std::to_string(bus.unit().serial); }
    // A record of this unit that bench "bench-b" sent to the server.
    UnitRecord from_bench_b(const PostgresServer& server, unsigned number, RecordKind kind,
                            const std::string& body)
    {
        UnitRecord r = numbered_record(2, number, bus.unit().serial, clock.wall_time(), kind);
        r.bench = "bench-b";
        r.body = body;
        EXPECT_EQ(send_as_another_bench(server, {r}), "");
        return r;
    }
};

TEST_F(CliWorkshopTest, ARunsRecordsGoToTheServerAtItsEnd)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    setenv(RECORDS_SERVER_VARIABLE, server.connection().c_str(), 1);
    const CliRun r = run({"write-config", dir.file("siren.cfg")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find(ui_text(TXT_RECORDS_SERVER_UNREACHABLE)), std::string::npos) << r.err;
    const std::vector<UnitRecord> local = store().records().unit_records(bus.unit().serial);
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(unit_record_rows(server, "serial = " + serial()), static_cast<long>(local.size()));
    EXPECT_TRUE(store().records().unsent(10).empty());
}

TEST_F(CliWorkshopTest, AServerThatCannotBeReachedCostsTheRunAWarningAndNoRecord)
{
    // Nothing listens in this folder; the password must not be shown.
    const std::string connection =
        "host=" + dir.file("") + " port=5432 user=bench password=secret-pass-word";
    setenv(RECORDS_SERVER_VARIABLE, connection.c_str(), 1);
    const CliRun r = run({"--json", "write-config", dir.file("siren.cfg")});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.member("warnings").find(ui_text(TXT_RECORDS_SERVER_UNREACHABLE)),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("secret-pass-word"), std::string::npos) << r.out;
    EXPECT_EQ(store().read_history(bus.unit().serial).size(), 1u);
    EXPECT_EQ(store().records().unsent(10).size(), 1u);

    // `history` says so too and shows this bench's records.
    const CliRun h = run({"--json", "history", serial()});
    EXPECT_EQ(h.code, 0) << h.out;
    EXPECT_NE(h.member("warnings").find(ui_text(TXT_RECORDS_SERVER_UNREACHABLE)),
              std::string::npos)
        << h.out;
    EXPECT_NE(h.member("records").find("\"sent\":false"), std::string::npos) << h.out;
}

TEST_F(CliWorkshopTest, HistoryShowsEveryBenchAndRestoreTakesABackupOfAnotherBench)
{
    PostgresServer server;
    REQUIRE_SERVER(server);
    // The unit as a save leaves it; bench B read it then and kept a backup.
    ASSERT_EQ(run({"read-config", dir.file("b.cfg")}).code, 0);
    ASSERT_EQ(run({"write-config", dir.file("b.cfg")}).code, 0);
    const auto memory_before = bus.unit().memory;
    clock.advance(3000);
    const UnitRecord backup =
        from_bench_b(server, 1, RecordKind::Backup, read_bytes(dir.file("b.cfg")));
    // This bench's records have not gone yet (no server when written).
    ASSERT_EQ(run({"write-config", dir.file("siren.cfg")}).code, 0);
    ASSERT_FALSE(bus.unit().memory == memory_before);
    const size_t unsent_here = store().records().unsent(100).size();
    ASSERT_GE(unsent_here, 2u);

    setenv(RECORDS_SERVER_VARIABLE, server.connection().c_str(), 1);
    const CliRun h = run({"--json", "history", serial()});
    ASSERT_EQ(h.code, 0) << h.out;
    const std::string records = h.member("records");
    EXPECT_NE(records.find("\"id\":\"" + backup.id + "\",\"kind\":\"backup\""), std::string::npos)
        << records;
    EXPECT_NE(records.find("\"bench\":\"bench-b\""), std::string::npos) << records;
    // The two local lines have not gone yet: `history` only reads.
    size_t unsent = 0;
    for (size_t at = records.find("\"sent\":false"); at != std::string::npos;
         at = records.find("\"sent\":false", at + 1))
        ++unsent;
    EXPECT_EQ(unsent, unsent_here) << records;

    // The backup is not on this bench: it comes from the server.
    ASSERT_FALSE(store().records().find(backup.id).has_value());
    const CliRun list = run({"--json", "restore", serial()});
    EXPECT_NE(list.member("backups").find(backup.id), std::string::npos) << list.out;
    const CliRun r = run({"--json", "restore", serial(), "--backup", backup.id});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(bus.unit().memory == memory_before);
    // The restore's line and the lines before went to the server.
    EXPECT_TRUE(store().records().unsent(10).empty());
    EXPECT_EQ(unit_record_rows(server, "serial = " + serial()),
              static_cast<long>(store().records().unit_records(bus.unit().serial).size()) + 1);
}

}  // namespace
}  // namespace qv::test
