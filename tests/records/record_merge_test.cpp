// A unit's records from every bench: the server's and the local unsent
// ones, one per id, oldest first, the unsent ones marked.
#include "records/record_merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

// Every record is for unit 77; an empty body becomes the id, and an explicit body shows which
// side's copy survived the merge.
UnitRecord record(const std::string& id, int64_t time, bool sent, const std::string& body = "")
{
    UnitRecord r;
    r.id = id;
    r.serial = 77;
    r.time = time;
    r.sent = sent;
    r.body = body.empty() ? id : body;
    return r;
}

// The id and sent flag expected at one position of the merged list.
struct Shown {
    std::string id;
    bool sent;
};

struct MergeCase {
    const char* name;
    std::vector<UnitRecord> server;
    std::vector<UnitRecord> local;
    std::vector<Shown> shown;
};

TEST(RecordMerge, ServerRecordsAndLocalUnsentOnesByIdOldestFirst)
{
    // The rules these cases pin down: every server record shows as sent whatever its own flag, and
    // a local id also held by the server shows once, from the server. A local record absent from
    // the server keeps its own mark. Order is by time; within one time the server's records come
    // first, then the local ones in input order. For "interleaved by time", a and b both sit at
    // 10, so server a precedes local b, then d at 20 and c at 30.
    const MergeCase cases[] = {
        {"nothing anywhere", {}, {}, {}},
        {"only the server",
         {record("b", 20, false), record("a", 10, false)},
         {},
         {{"a", true}, {"b", true}}},
        {"only local, unsent", {}, {record("x", 5, false)}, {{"x", false}}},
        {"local sent and on the server shows once, from the server",
         {record("a", 10, false, "server")},
         {record("a", 10, true, "local")},
         {{"a", true}}},
        {"local unsent that the server got meanwhile shows as sent",
         {record("a", 10, false)},
         {record("a", 10, false)},
         {{"a", true}}},
        {"interleaved by time",
         {record("c", 30, false), record("a", 10, false)},
         {record("d", 20, false), record("b", 10, false), record("a", 10, false)},
         {{"a", true}, {"b", false}, {"d", false}, {"c", true}}},
        {"of one time, the server's first, then the local ones as written",
         {record("s", 10, false)},
         {record("l2", 10, false), record("l1", 10, true), record("s", 10, false)},
         {{"s", true}, {"l2", false}, {"l1", true}}},
        {"a backup sent from here, a line of another bench, a line not sent yet",
         {record("b", 300, false), record("a", 100, false)},
         {record("b", 300, false), record("c", 200, false)},
         {{"a", true}, {"c", false}, {"b", true}}},
        {"a local record the server lost keeps its own mark",
         {},
         {record("z", 1, true)},
         {{"z", true}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The server list is the first argument and the local list the second.
        const std::vector<UnitRecord> merged = merge_records(c.server, c.local);
        ASSERT_EQ(merged.size(), c.shown.size());
        for (std::size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].id, c.shown[i].id) << i;
            EXPECT_EQ(merged[i].sent, c.shown[i].sent) << i;
        }
    }
}

TEST(RecordMerge, TheServersCopyWinsForAnIdOnBothSides)
{
    const std::vector<UnitRecord> merged =
        merge_records({record("a", 10, false, "server")}, {record("a", 10, true, "local")});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].body, "server");
}

// records_of_every_bench takes the local records, an optional server lookup, and an optional kind
// that filters both sides.
TEST(RecordMerge, EveryBenchTakesTheServersRecordsOfOneKindOrThisBenchsAlone)
{
    UnitRecord server_backup = record("sb", 10, false);
    server_backup.kind = RecordKind::Backup;
    UnitRecord local_backup = record("lb", 20, false);
    local_backup.kind = RecordKind::Backup;
    const std::vector<UnitRecord> local = {record("lh", 5, false), local_backup};
    std::vector<uint32_t> asked;
    // answers reports each serial it is asked for and returns one history and one backup record
    // from the server.
    const ServerRecords answers = [&](uint32_t serial) {
        asked.push_back(serial);
        return std::optional<std::vector<UnitRecord>>({record("sh", 1, false), server_backup});
    };
    // An empty optional stands for a server that gave no answer.
    const ServerRecords silent = [&](uint32_t serial) {
        asked.push_back(serial);
        return std::optional<std::vector<UnitRecord>>();
    };
    struct Case {
        const char* name;
        ServerRecords server;
        std::optional<RecordKind> kind;
        std::vector<std::string> ids;
        bool unreachable;
    };
    // With no lookup, only local records of the kind come back and unreachable stays false. With
    // answers, both sides merge by time: sh 1, lh 5, sb 10, lb 20. A silent server yields the
    // local records with server_unreachable set.
    const Case cases[] = {
        {"no server: this bench's", {}, std::nullopt, {"lh", "lb"}, false},
        {"no server, backups", {}, RecordKind::Backup, {"lb"}, false},
        {"every record of both", answers, std::nullopt, {"sh", "lh", "sb", "lb"}, false},
        {"the backups of both", answers, RecordKind::Backup, {"sb", "lb"}, false},
        {"a silent server: this bench's, said", silent, std::nullopt, {"lh", "lb"}, true},
        {"a silent server, history", silent, RecordKind::History, {"lh"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const EveryBench every = records_of_every_bench(77, local, c.server, c.kind);
        std::vector<std::string> ids;
        for (const UnitRecord& r : every.records)
            ids.push_back(r.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(every.server_unreachable, c.unreachable);
        // Whenever a lookup is given it is called exactly once, with serial 77, even when a kind
        // is set; without one nothing is asked.
        EXPECT_EQ(asked, c.server ? std::vector<uint32_t>{77} : std::vector<uint32_t>{});
    }
}

}  // namespace
}  // namespace qv
