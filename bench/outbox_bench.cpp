// The outbox sending 10,000 records to a local PostgreSQL server (started
// for the bench in a temporary folder, as the tests do): the time of the
// whole send, its bound of 5 s and the ratio. The server then holds every
// record once; a second send of the same records (the marks lost) is timed
// too, since the server skips every row of it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/workshop_server.h"
#include "tests/support/memory_outbox.h"
#include "tests/support/postgres_server.h"

namespace {

using namespace qv;

constexpr unsigned RECORDS = 10000;
constexpr double BOUND_MS = 5000.0;
// Backups carry a configuration of about this size.
constexpr std::size_t BACKUP_BYTES = 3000;

test::MemoryOutbox outbox()
{
    test::MemoryOutbox box;
    for (unsigned i = 0; i < RECORDS; ++i) {
        // Ten units, one backup to every nine history lines.
        const bool backup = i % 10 == 0;
        UnitRecord r = test::numbered_record(1, i, 1000 + i % 10, 1767225600 + i,
                                             backup ? RecordKind::Backup : RecordKind::History);
        if (backup)
            r.body.resize(BACKUP_BYTES, 'x');
        box.records.push_back(std::move(r));
    }
    return box;
}

bool timed_send(const char* what, WorkshopServer& sender, test::MemoryOutbox& box)
{
    const auto t0 = std::chrono::steady_clock::now();
    const SendResult result = sender.send(box);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("  %-28s %5zu records %8.1f ms  bound %.0f ms  ratio %.2f\n", what,
                sender.last_sent(), ms, BOUND_MS, ms / BOUND_MS);
    if (result != SendResult::Sent || sender.last_sent() != RECORDS || box.unsent_count() != 0) {
        std::fprintf(stderr, "the send failed: %s\n", sender.last_error().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main()
{
    test::PostgresServer server;
    if (!server.running()) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", server.failure().c_str());
        return 1;
    }
    RealClock clock;
    WorkshopServer sender(server.connection(), clock);
    test::MemoryOutbox box = outbox();
    std::printf("outbox to the workshop server (local PostgreSQL, Unix socket, batches of %zu)\n",
                RECORDS_BATCH);
    bool ok = timed_send("first send", sender, box);
    box.forget_marks();
    ok = timed_send("same records again", sender, box) && ok;
    std::vector<std::string> rows;
    if (server.admin("SELECT count(*) FROM unit_records", &rows) != "" || rows.size() != 1 ||
        rows[0] != std::to_string(RECORDS)) {
        std::fprintf(stderr, "the server does not hold every record once\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
