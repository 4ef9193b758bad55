// The local store of the units' records: records in and out, the outbox,
// the bench's own state, damaged files set aside, and several processes
// writing records of one unit at the same moment.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/record_ids.h"
#include "records/record_store.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

// Each call draws a new random id, so records with equal fields are still distinct; the fixed
// firmware value is checked on the way back.
UnitRecord make_record(uint32_t serial, int64_t time, RecordKind kind, std::string body)
{
    UnitRecord r;
    r.id = new_record_id();
    r.kind = kind;
    r.serial = serial;
    r.time = time;
    r.bench = "bench-a";
    r.body = std::move(body);
    r.firmware = 0x41E;
    return r;
}

std::vector<std::string> ids_of(const std::vector<UnitRecord>& records)
{
    std::vector<std::string> ids;
    for (const UnitRecord& r : records)
        ids.push_back(r.id);
    return ids;
}

// Reads at most 64 MiB (64 << 20); on an error the test fails and whatever was read is returned.
std::string file_bytes(const std::string& path)
{
    std::string out;
    EXPECT_EQ(read_regular_file(path, 64 << 20, out), FileResult::Ok) << path;
    return out;
}

// An absolute XDG_DATA_HOME is used; a relative one is ignored like an unset one, falling back to
// HOME/.local/share. The variable is unset at the end so later tests see the usual environment.
TEST(RecordStore, PathFollowsXdgDataHomeThenHome)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(default_records_path(), "/data/x/quorvelix/records.sqlite");
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(default_records_path(), std::string(home) + "/.local/share/quorvelix/records.sqlite");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(default_records_path(), std::string(home) + "/.local/share/quorvelix/records.sqlite");
}

TEST(RecordStore, RecordsComeBackWholeOldestFirstAndOncePerId)
{
    test::TempDir dir;
    // The folders a/b do not exist yet; open is expected to create them and succeed.
    RecordStore store(dir.file("a/b/records.sqlite"), "bench-a");
    ASSERT_EQ(store.open(0), StoreOpen::Ok);

    // Bytes as they are: a NUL, CR LF, bytes that are no UTF-8.
    const std::string odd("cfg\0line\r\n\xff\xfe", 12);
    const UnitRecord late = make_record(7, 300, RecordKind::History, "late");
    const UnitRecord early = make_record(7, 100, RecordKind::Backup, odd);
    const UnitRecord same_time = make_record(7, 300, RecordKind::History, "written after late");
    const UnitRecord other = make_record(8, 50, RecordKind::History, "other unit");
    for (const UnitRecord& r : {late, early, same_time, other})
        ASSERT_TRUE(store.add(r));
    // The same id again is the same record: stored once, the first kept.
    UnitRecord again = late;
    again.body = "changed";
    // Adding an id already stored still reports success, yet the stored body stays "late", as
    // checked below.
    EXPECT_TRUE(store.add(again));

    const std::vector<UnitRecord> all = store.unit_records(7);
    // Sorted by time, ties in the order added (late before same_time), and unit 8's record is left
    // out.
    EXPECT_EQ(ids_of(all), (std::vector<std::string>{early.id, late.id, same_time.id}));
    EXPECT_EQ(all[0].body, odd);
    EXPECT_EQ(all[0].kind, RecordKind::Backup);
    EXPECT_EQ(all[0].time, 100);
    EXPECT_EQ(all[0].bench, "bench-a");
    EXPECT_EQ(all[0].firmware, 0x41Eu);
    EXPECT_EQ(all[0].serial, 7u);
    EXPECT_FALSE(all[0].sent);
    EXPECT_EQ(all[1].body, "late");
    EXPECT_EQ(ids_of(store.unit_records(7, RecordKind::Backup)),
              std::vector<std::string>{early.id});
    EXPECT_EQ(ids_of(store.unit_records(7, RecordKind::History)),
              (std::vector<std::string>{late.id, same_time.id}));
    EXPECT_TRUE(store.unit_records(9).empty());
    ASSERT_TRUE(store.find(other.id));
    EXPECT_EQ(store.find(other.id)->body, "other unit");
    EXPECT_FALSE(store.find(new_record_id()));
    EXPECT_EQ(store.serials(), (std::vector<uint32_t>{7, 8}));
    // Ids that are not stored count for nothing, so two of the three are found.
    EXPECT_EQ(store.count_stored({late.id, other.id, new_record_id()}), 2u);

    // Closed and opened again (the next start), everything is there.
    RecordStore reopened(dir.file("a/b/records.sqlite"), "bench-a");
    ASSERT_EQ(reopened.open(0), StoreOpen::Ok);
    EXPECT_EQ(reopened.unit_records(7).size(), 3u);
}

TEST(RecordStore, TheOutboxGivesUnsentRecordsOldestFirstUntilMarkedSent)
{
    test::TempDir dir;
    RecordStore store(dir.file("records.sqlite"), "bench-a");
    ASSERT_EQ(store.open(0), StoreOpen::Ok);
    // The store serves as the outbox through its RecordOutbox base.
    RecordOutbox& outbox = store;
    std::vector<UnitRecord> written;
    for (int64_t time : {500, 100, 300, 200})
        written.push_back(make_record(1, time, RecordKind::History, std::to_string(time)));
    for (const UnitRecord& r : written)
        ASSERT_TRUE(store.add(r));

    // unsent(n) gives at most n of the oldest unsent records by time; written at 500, 100, 300 and
    // 200, the first three are 100, 200 and 300.
    std::vector<UnitRecord> first = outbox.unsent(3);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].body, "100");
    EXPECT_EQ(first[1].body, "200");
    EXPECT_EQ(first[2].body, "300");
    // An id that is not stored is ignored by mark_sent.
    outbox.mark_sent({first[0].id, first[1].id, new_record_id()});
    const std::vector<UnitRecord> rest = outbox.unsent(10);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].body, "300");
    EXPECT_EQ(rest[1].body, "500");
    // The sent flag travels with the record.
    for (const UnitRecord& r : store.unit_records(1))
        EXPECT_EQ(r.sent, r.body == "100" || r.body == "200") << r.body;
    outbox.mark_sent(ids_of(rest));
    EXPECT_TRUE(outbox.unsent(10).empty());
}

TEST(RecordStore, OffersAndPendingSavesAreKeptPerUnit)
{
    test::TempDir dir;
    RecordStore store(dir.file("records.sqlite"), "bench-a");
    ASSERT_EQ(store.open(0), StoreOpen::Ok);
    EXPECT_EQ(store.restore_offer(3), std::nullopt);
    ASSERT_TRUE(store.set_restore_offer(3, "first"));
    // set_restore_offer replaces the offer already held.
    ASSERT_TRUE(store.set_restore_offer(3, "second"));
    EXPECT_EQ(store.restore_offer(3), "second");
    // What an import brings never replaces what the store holds.
    ASSERT_TRUE(store.keep_restore_offer(3, "imported"));
    ASSERT_TRUE(store.keep_restore_offer(4, "imported"));
    EXPECT_EQ(store.restore_offer(3), "second");
    EXPECT_EQ(store.restore_offer(4), "imported");
    ASSERT_TRUE(store.drop_restore_offer(3));
    EXPECT_EQ(store.restore_offer(3), std::nullopt);

    ASSERT_TRUE(store.set_pending_save(3, "canlevel=600\r\n"));
    ASSERT_TRUE(store.keep_pending_save(3, "imported"));
    // An empty pending save is a value, kept apart from having none.
    ASSERT_TRUE(store.keep_pending_save(5, ""));
    EXPECT_EQ(store.pending_save(3), "canlevel=600\r\n");
    EXPECT_EQ(store.pending_save(5), "");
    EXPECT_EQ(store.pending_save(6), std::nullopt);
    // Units that hold only an offer or only a pending save are counted too: 4 has just an offer, 5
    // just an empty save, and 3 is still listed through its pending save after its offer was
    // dropped.
    EXPECT_EQ(store.serials(), (std::vector<uint32_t>{3, 4, 5}));
    ASSERT_TRUE(store.drop_pending_save(3));
    EXPECT_EQ(store.pending_save(3), std::nullopt);
}

// A store of many records, closed, to spoil.
std::string sound_store_bytes(const std::string& path)
{
    {
        // 400 records of 1000 bytes give a file above 100000 bytes; the inner scope closes the
        // store before its bytes are read, and unlinking frees the path.
        RecordStore store(path, "bench-a");
        EXPECT_EQ(store.open(0), StoreOpen::Ok);
        for (int i = 0; i < 400; ++i)
            EXPECT_TRUE(store.add(make_record(1, i, RecordKind::Backup,
                                              std::string(1000, static_cast<char>('a' + i % 26)))));
    }
    const std::string bytes = file_bytes(path);
    unlink(path.c_str());
    return bytes;
}

TEST(RecordStore, ADamagedFileIsSetAsideUnchangedAndAFreshOneMade)
{
    test::TempDir dir;
    const std::string sound = sound_store_bytes(dir.file("sound.sqlite"));
    ASSERT_GT(sound.size(), 100000u);
    std::string scribbled = sound;
    // The pages of the records' table, overwritten in the middle.
    for (size_t i = sound.size() / 3; i < sound.size() / 3 + 20000; ++i)
        scribbled[i] = static_cast<char>(i * 13);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "this is no database, just some words\n"},
        {"a header cut short", sound.substr(0, 60)},
        {"truncated", sound.substr(0, sound.size() / 2)},
        {"scribbled", scribbled},
    };
    int64_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("records.sqlite");
        ASSERT_EQ(write_whole_file(path, c.bytes), FileResult::Ok);
        RecordStore store(path, "bench-a");
        // Every damaged form is moved aside and replaced by a fresh, empty store.
        ASSERT_EQ(store.open(now), StoreOpen::SetAside);
        // Set aside under a name with the time, byte for byte.
        const std::string aside = store.set_aside_path();
        // rfind from position 0 tests that the name starts with the path plus the set-aside suffix
        // and the time.
        EXPECT_EQ(aside.rfind(path + ".corrupt-20260101-00", 0), 0u) << aside;
        EXPECT_EQ(file_bytes(aside), c.bytes);
        // The fresh store works.
        const UnitRecord r = make_record(2, 1, RecordKind::History, "after");
        ASSERT_TRUE(store.add(r));
        EXPECT_EQ(ids_of(store.unit_records(2)), std::vector<std::string>{r.id});
        // Each case is a minute later, so each file set aside gets its own name, differing only in
        // the minute field checked below.
        now += 60;
    }
    // Every damaged file is still there, each under its own name.
    int corrupt = 0;
    for (int minute = 0; minute < 4; ++minute)
        corrupt +=
            access(dir.file("records.sqlite.corrupt-20260101-000" + std::to_string(minute) + "00")
                       .c_str(),
                   F_OK) == 0;
    EXPECT_EQ(corrupt, 4);
}

// An empty file opens as an empty store with nothing set aside; a directory at the path makes open
// fail and is left where it is.
TEST(RecordStore, AnEmptyFileIsAnEmptyStoreAndAFolderInTheWayIsNoStore)
{
    test::TempDir dir;
    ASSERT_EQ(write_whole_file(dir.file("empty.sqlite"), ""), FileResult::Ok);
    RecordStore empty(dir.file("empty.sqlite"), "bench-a");
    EXPECT_EQ(empty.open(0), StoreOpen::Ok);
    EXPECT_TRUE(empty.set_aside_path().empty());

    ASSERT_EQ(mkdir(dir.file("folder.sqlite").c_str(), 0700), 0);
    RecordStore folder(dir.file("folder.sqlite"), "bench-a");
    EXPECT_EQ(folder.open(0), StoreOpen::Failed);
    EXPECT_TRUE(folder.set_aside_path().empty());
    struct stat st {};
    ASSERT_EQ(stat(dir.file("folder.sqlite").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Without a store every write says so and nothing crashes.
    EXPECT_FALSE(folder.add(make_record(1, 1, RecordKind::History, "x")));
    EXPECT_FALSE(folder.set_pending_save(1, "x"));
    EXPECT_TRUE(folder.unit_records(1).empty());
    EXPECT_TRUE(folder.unsent(5).empty());
}

TEST(RecordStore, SeveralProcessesWritingOneUnitAtOnceLoseNothing)
{
    test::TempDir dir;
    const std::string path = dir.file("records.sqlite");
    constexpr int WRITERS = 4;
    constexpr int EACH = 150;
    // Every writer waits at the pipe until all are ready, then writes.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < WRITERS; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // alarm ends a child that hangs for 50 seconds.
            alarm(50);  // never outlives the test
            close(go[1]);
            RecordStore store(path, "bench-" + std::to_string(w));
            char byte = 0;
            // Each child blocks until it reads one byte; exit status 2 marks a setup failure and 1
            // a failed add.
            if (read(go[0], &byte, 1) != 1 || store.open(0) == StoreOpen::Failed)
                _exit(2);
            int failed = 0;
            for (int i = 0; i < EACH; ++i)
                failed += !store.add(make_record(42, i, RecordKind::History,
                                                 std::to_string(w) + "/" + std::to_string(i)));
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The parent keeps only the write end, so it alone releases the writers.
    close(go[0]);
    // Closing the write end wakes every writer at the same moment.
    const char start[WRITERS] = {};
    // One byte per writer, so each child's single read succeeds.
    ASSERT_EQ(write(go[1], start, WRITERS), WRITERS);
    close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    RecordStore store(path, "reader");
    ASSERT_EQ(store.open(0), StoreOpen::Ok);
    const std::vector<UnitRecord> records = store.unit_records(42);
    // 4 writers of 150 records each give 600 records for unit 42, all present once.
    ASSERT_EQ(records.size(), static_cast<size_t>(WRITERS * EACH));
    std::set<std::string> bodies;
    for (const UnitRecord& r : records)
        bodies.insert(r.body);
    EXPECT_EQ(bodies.size(), static_cast<size_t>(WRITERS * EACH));
    // The last record of writer 3 is present, and only once.
    EXPECT_EQ(bodies.count("3/149"), 1u);
}

TEST(RecordIds, NewIdsAreRandomAndStableIdsFollowTheContent)
{
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = new_record_id();
        EXPECT_TRUE(is_record_id(id)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(stable_record_id("a line"), stable_record_id("a line"));
    EXPECT_NE(stable_record_id("a line"), stable_record_id("a line "));
    EXPECT_TRUE(is_record_id(stable_record_id("")));
    // is_record_id accepts only 32 lowercase hex digits: the cases are empty, 31 digits,
    // uppercase, 33 digits and a non-hex letter.
    for (const char* bad :
         {"", "0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789abcdef",
          "0123456789abcdef0123456789abcdefa", "g123456789abcdef0123456789abcdef"})
        EXPECT_FALSE(is_record_id(bad)) << bad;
}

}  // namespace
}  // namespace qv
