// Where a record's id and bench come from.
// Free of the toolkit.
#pragma once
#include <string>
#include <string_view>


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

}  // namespace qv
