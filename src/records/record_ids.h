// Where a record's id and bench come from, and how the records of one unit
// from the workshop server and from this bench become one list.
// Free of the toolkit.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/unit_record.h"

namespace qv {

// 32 lower-case hex digits from the system's random source.
std::string new_record_id();
// 32 lower-case hex digits that follow from the bytes alone (a keyed hash),
// for records made of something already written down: the same old file
// imported twice, or on two benches, gives the same ids.
std::string stable_record_id(std::string_view content);
bool is_record_id(std::string_view text);
// This machine's host name; "bench" when it has none.
std::string bench_name();

// The unit's records from the workshop server together with this bench's
// own: one record per id (a local record the server also has is the
// server's, marked sent), oldest first; records of one time keep the order
// they came in, the server's before the local ones.
std::vector<UnitRecord> merge_records(const std::vector<UnitRecord>& server,
                                      const std::vector<UnitRecord>& local);

}  // namespace qv
