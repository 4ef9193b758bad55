#include "records/record_merge.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace qv {

std::vector<UnitRecord> merge_unit_records(std::vector<UnitRecord> server,
                                           const std::vector<UnitRecord>& local)
{
    std::unordered_set<std::string> ids;
    std::vector<UnitRecord> merged;
    merged.reserve(server.size() + local.size());
    for (UnitRecord& r : server) {
        if (!ids.insert(r.id).second)
            continue;
        r.sent = true;
        merged.push_back(std::move(r));
    }
    for (const UnitRecord& r : local)
        if (ids.insert(r.id).second)
            merged.push_back(r);
    std::stable_sort(merged.begin(), merged.end(), [](const UnitRecord& a, const UnitRecord& b) {
        return a.time != b.time ? a.time < b.time : a.id < b.id;
    });
    return merged;
}

}  // namespace qv
