// One record of a unit: a history line or a configuration backup, written
// by one bench and shared with the others through the workshop server.
// A record never changes once written; its id, made where it was written,
// makes it the same record wherever it is stored, so a record sent twice is
// stored once. Free of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class RecordKind {
    History,  // body: the history line in history.tsv form, without its LF
    Backup,   // body: the ".cfg" text of the configuration read from the unit
};

struct UnitRecord {
    std::string id;  // 32 lower-case hex digits, random, made by the writer
    RecordKind kind = RecordKind::History;
    uint32_t serial = 0;
    int64_t time = 0;    // seconds since the epoch, UTC
    std::string bench;   // the bench that wrote it (its host name)
    std::string body;    // see RecordKind
    uint32_t firmware = 0;  // major << 8 | minor of the unit's firmware; 0: not known
    bool sent = false;      // local store only: the workshop server has it
};

// What the sender to the workshop server needs from the local store: the
// records it has not sent yet, oldest first, and the mark that they went.
class RecordOutbox {
public:
    virtual ~RecordOutbox() = default;
    virtual std::vector<UnitRecord> unsent(std::size_t limit) = 0;
    virtual void mark_sent(const std::vector<std::string>& ids) = 0;
};

}  // namespace qv
