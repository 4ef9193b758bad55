// A unit's records from every bench: the server's and the local unsent
// ones, one per id, oldest first, the unsent ones marked.
#include "records/record_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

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

}  // namespace
}  // namespace qv
