// One unit's records from every bench: what the workshop server holds and
// what this bench's local store has not sent yet. Free of the toolkit.
#pragma once
#include <vector>

#include "records/unit_record.h"

namespace qv {

// The server's records (marked sent) and every local record whose id the
// server does not have, keeping its own mark (unsent ones show as such),
// one record per id, oldest first (by time, then id).
std::vector<UnitRecord> merge_unit_records(std::vector<UnitRecord> server,
                                           const std::vector<UnitRecord>& local);

}  // namespace qv
