// A bench's outbox kept in memory, for tests and benches of the sender to
// the workshop server: the records in the order they were written, each
// with its sent mark.
#pragma once
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "records/unit_record.h"

namespace qv::test {

class MemoryOutbox final : public RecordOutbox {
public:
    std::vector<UnitRecord> records;

    std::vector<UnitRecord> unsent(std::size_t limit) override
    {
        std::vector<UnitRecord> out;
        for (const UnitRecord& r : records) {
            if (out.size() >= limit)
                break;
            if (!r.sent)
                out.push_back(r);
        }
        return out;
    }
    void mark_sent(const std::vector<std::string>& ids) override
    {
        const std::unordered_set<std::string> marked(ids.begin(), ids.end());
        for (UnitRecord& r : records)
            if (marked.count(r.id))
                r.sent = true;
    }

    std::size_t unsent_count() const
    {
        std::size_t n = 0;
        for (const UnitRecord& r : records)
            n += r.sent ? 0 : 1;
        return n;
    }
    // Forget every mark, as a store whose marks were lost would.
    void forget_marks()
    {
        for (UnitRecord& r : records)
            r.sent = false;
    }
};

// A record whose id is made from `bench` and `number` (32 hex digits, as
// the writer's random ids are), written at `time`.
inline UnitRecord numbered_record(unsigned bench, unsigned number, uint32_t serial, int64_t time,
                                  RecordKind kind = RecordKind::History)
{
    UnitRecord r;
    char id[33];
    std::snprintf(id, sizeof id, "%08x%08x%016x", bench, number, serial);
    r.id = id;
    r.kind = kind;
    r.serial = serial;
    r.time = time;
    r.bench = "bench-" + std::to_string(bench);
    r.body = kind == RecordKind::Backup ? "[config]\nline=" + std::to_string(number) + "\n"
                                        : "2026-01-01 00:00:00\tflash\t" + std::to_string(number);
    r.firmware = 0x0500 + (number % 7);
    return r;
}

}  // namespace qv::test
