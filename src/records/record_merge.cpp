/*
 * Combines a unit's records from the workshop server with this bench's local records into one list
 * with one entry per id, ordered by time. records_of_every_bench filters both sides by the
 * requested kind, asks the server callback for the unit's records, and either passes them to
 * merge_records or returns the local records alone, flagging the case where the server did not
 * answer.
 */
#include "records/record_merge.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace qv {

std::vector<UnitRecord> merge_records(std::vector<UnitRecord> server,
                                      const std::vector<UnitRecord>& local)
{
    std::unordered_set<std::string> ids;
    std::vector<UnitRecord> merged;
    merged.reserve(server.size() + local.size());
    for (UnitRecord& r : server) {
        // The server's own duplicates are dropped too: only the first record with each id is kept.
        if (!ids.insert(r.id).second)
            continue;
        r.sent = true;
        merged.push_back(std::move(r));
    }
    // A local record is kept only when its id has not been seen yet. When both sides have the same
    // id, the server's copy, marked sent, is the one kept.
    for (const UnitRecord& r : local)
        if (ids.insert(r.id).second)
            merged.push_back(r);
    // A stable sort keeps server records ahead of local ones with the same time, and keeps each
    // side's input order within one second.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const UnitRecord& a, const UnitRecord& b) { return a.time < b.time; });
    return merged;
}

EveryBench records_of_every_bench(uint32_t serial, std::vector<UnitRecord> local,
                                  const ServerRecords& server, std::optional<RecordKind> kind)
{
    // With no `kind`, nothing is removed; otherwise every record of another kind is removed, on
    // both sides.
    auto other_kind = [kind](const UnitRecord& r) { return kind && r.kind != *kind; };
    std::erase_if(local, other_kind);
    EveryBench every;
    // An empty function means there is no server, so the result is the local records and
    // server_unreachable stays false.
    if (!server) {
        every.records = std::move(local);
        return every;
    }
    std::optional<std::vector<UnitRecord>> held = server(serial);
    if (!held) {
        every.server_unreachable = true;
        every.records = std::move(local);
        return every;
    }
    std::erase_if(*held, other_kind);
    every.records = merge_records(std::move(*held), local);
    return every;
}

}  // namespace qv
