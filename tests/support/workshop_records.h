// The workshop server's table as tests look at it, and records put there
// as another bench would put them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/workshop_server.h"
#include "support/memory_outbox.h"
#include "support/postgres_server.h"

namespace qv::test {

// Long enough for a loaded machine.
constexpr uint32_t WORKSHOP_TEST_DEADLINE_MS = 20000;

// The rows of unit_records that `where` keeps; -1 when they cannot be
// counted (the test has failed then).
inline long unit_record_rows(const PostgresServer& server, const std::string& where = "true")
{
    std::vector<std::string> rows;
    const std::string error =
        server.admin("SELECT count(*) FROM unit_records WHERE " + where, &rows);
    EXPECT_EQ(error, "");
    return rows.size() == 1 ? std::stol(rows[0]) : -1;
}

// Sends `records` with a sender of their own, as another bench; "" when
// they went, else the sender's reason.
inline std::string send_as_another_bench(const PostgresServer& server,
                                         std::vector<UnitRecord> records)
{
    MemoryOutbox outbox;
    outbox.records = std::move(records);
    RealClock clock;
    WorkshopServer bench(server.connection(), clock, WORKSHOP_TEST_DEADLINE_MS);
    if (bench.send(outbox) != SendResult::Sent)
        return bench.last_error().empty() ? std::string("not sent") : bench.last_error();
    return "";
}

}  // namespace qv::test
