// One unit's records from every bench: what the workshop server holds and
// what this bench's local store has not sent yet. Free of the toolkit.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/unit_record.h"

namespace qv {

// The server's records (marked sent) and every local record whose id the
// server does not have, keeping its own mark (unsent ones show as such):
// one record per id, oldest first. Records of one time keep the order they
// came in, the server's before the local ones, so this bench's records of
// one second stay in the order they were written.
std::vector<UnitRecord> merge_records(std::vector<UnitRecord> server,
                                      const std::vector<UnitRecord>& local);

// A unit's records as the workshop server holds them; nothing when the
// server cannot be reached. Empty function: no server.
using ServerRecords = std::function<std::optional<std::vector<UnitRecord>>(uint32_t serial)>;

struct EveryBench {
    std::vector<UnitRecord> records;
    // A server is set but did not answer: `records` are this bench's only.
    bool server_unreachable = false;
};

// `local` (the unit's records on this bench) with the server's, when there
// is a server, merged as merge_records does; `kind` keeps those of one kind.
EveryBench records_of_every_bench(uint32_t serial, std::vector<UnitRecord> local,
                                  const ServerRecords& server,
                                  std::optional<RecordKind> kind = std::nullopt);

}  // namespace qv
