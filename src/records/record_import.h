// Taking the old unit folders into the local store, once:
//
//   <units>/<serial>/backup-YYYYMMDD-HHMMSS.cfg   a backup record each
//   <units>/<serial>/history.tsv                  a history record per line
//   <units>/<serial>/restore-offer                the unit's restore offer
//   <units>/<serial>/pending-save.cfg             the unit's pending save
//
// A folder goes in one transaction: its records (ids made from their
// content, so a second import finds them there), then its offer and
// pending save where the store holds none, then the mark that the folder
// is done with its record count, and only once the store holds every one
// of those records. Only after that commit is the folder renamed aside to
// "<serial>.imported"; it is never deleted. A folder that cannot be read
// whole is left where it is and tried again at the next start.
// Free of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/record_store.h"

namespace qv {

struct ImportReport {
    std::size_t folders = 0;          // folders taken in by this call
    std::size_t records = 0;          // their records
    std::vector<std::string> failed;  // folders left for the next start
};

ImportReport import_unit_folders(RecordStore& store, const std::string& units_root, int64_t now);

}  // namespace qv
