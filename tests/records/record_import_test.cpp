// The old unit folders go into the local store once: every file kind,
// nothing lost, twice without doubles, a half-written folder, one that
// cannot be read, and the folders set aside only once the store has it all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/record_import.h"
#include "records/record_store.h"
#include "safety/unit_store.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

constexpr char LINE_1[] =
    "2026-01-01 01:02:03\t1234\t612\t4.30\t4.30\tsave\t\t0BADF00D\tConfiguration saved.";
constexpr char LINE_2[] =
    "2026-01-02 08:00:00\t1234\t612\t4.30\t5.00\tflash\tfw.bin\t12345678\tProgrammed OK";
constexpr char MALFORMED[] = "a line no version of the program wrote";
constexpr int64_t NOW = 1767225600 + 86400 * 30;

class RecordImportTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string units = dir.file("quorvelix/units");

    void SetUp() override
    {
        ASSERT_EQ(mkdir(dir.file("quorvelix").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(units.c_str(), 0700), 0);
    }
    void put(const std::string& name, const std::string& bytes)
    {
        const std::string path = units + "/" + name;
        const size_t slash = path.rfind('/');
        mkdir(path.substr(0, slash).c_str(), 0700);
        ASSERT_EQ(write_whole_file(path, bytes), FileResult::Ok) << path;
    }
    // A unit's folder as earlier versions left it, with every file kind.
    void full_folder()
    {
        put("1234/backup-20260101-010000.cfg", "siren=1\r\n");
        put("1234/backup-20260102-075959.cfg", "siren=0\r\ncanlevel=600\r\n");
        put("1234/history.tsv",
            std::string(LINE_1) + "\n" + MALFORMED + "\n" + LINE_2 + "\n" + LINE_1 + "\n");
        put("1234/restore-offer", "backup-20260102-075959.cfg\n");
        put("1234/pending-save.cfg", "canlevel=287\r\n");
        put("99/history.tsv", std::string(LINE_1) + "\n");
        // Not a unit's folder: left alone.
        put("notes/history.tsv", std::string(LINE_1) + "\n");
        put("0123/history.tsv", std::string(LINE_1) + "\n");
    }
    bool exists(const std::string& name) { return access((units + "/" + name).c_str(), F_OK) == 0; }
    std::string store_path() { return dir.file("quorvelix/records.sqlite"); }
};

TEST_F(RecordImportTest, EveryFileKindGoesInAndTheFolderGoesAsideWhole)
{
    full_folder();
    RecordStore store(store_path(), "bench-a");
    ASSERT_EQ(store.open(NOW), StoreOpen::Ok);
    const ImportReport report = import_unit_folders(store, units, NOW);
    EXPECT_EQ(report.folders, 2u);
    EXPECT_EQ(report.records, 7u);  // 2 backups, 4 lines; 1 line of unit 99
    EXPECT_TRUE(report.failed.empty());

    const std::vector<UnitRecord> backups = store.unit_records(1234, RecordKind::Backup);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].body, "siren=1\r\n");
    EXPECT_EQ(backups[0].time, 1767229200);  // 2026-01-01 01:00:00 from its name
    EXPECT_EQ(backups[1].body, "siren=0\r\ncanlevel=600\r\n");
    EXPECT_EQ(backups[1].bench, "bench-a");
    EXPECT_FALSE(backups[1].sent);

    // Every line, the malformed one too, in the file's order by time.
    std::vector<std::string> bodies;
    for (const UnitRecord& r : store.unit_records(1234, RecordKind::History))
        bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{MALFORMED, LINE_1, LINE_1, LINE_2}));
    const std::vector<UnitRecord> lines = store.unit_records(1234, RecordKind::History);
    EXPECT_NE(lines[1].id, lines[2].id);  // two equal lines stay two
    EXPECT_EQ(lines[3].firmware, 0x500u);
    EXPECT_EQ(lines[3].time, 1767340800);

    EXPECT_EQ(store.restore_offer(1234), backups[1].id);
    EXPECT_EQ(store.pending_save(1234), "canlevel=287\r\n");
    EXPECT_EQ(store.unit_records(99).size(), 1u);
    EXPECT_EQ(store.serials(), (std::vector<uint32_t>{99, 1234}));

    // Confirmed, the folders went aside untouched; the others stay.
    EXPECT_FALSE(exists("1234"));
    EXPECT_FALSE(exists("99"));
    std::string kept;
    ASSERT_EQ(read_regular_file(units + "/1234.imported/pending-save.cfg", 1024, kept),
              FileResult::Ok);
    EXPECT_EQ(kept, "canlevel=287\r\n");
    EXPECT_TRUE(exists("1234.imported/backup-20260101-010000.cfg"));
    EXPECT_TRUE(exists("99.imported/history.tsv"));
    EXPECT_TRUE(exists("notes/history.tsv"));
    EXPECT_TRUE(exists("0123/history.tsv"));
}

TEST_F(RecordImportTest, ImportingTwiceStoresEachRecordOnce)
{
    full_folder();
    RecordStore store(store_path(), "bench-a");
    ASSERT_EQ(store.open(NOW), StoreOpen::Ok);
    import_unit_folders(store, units, NOW);
    const size_t records = store.unit_records(1234).size();
    ASSERT_EQ(records, 6u);
    ASSERT_TRUE(store.drop_pending_save(1234));

    struct Case {
        const char* name;
        bool forget_the_mark;  // as a store that lost its mark row would
    };
    for (const Case& c : {Case{"the folder is back", false}, Case{"the mark is gone", true}}) {
        SCOPED_TRACE(c.name);
        // The folder is back where it was (a copy from a backup disk, or a
        // rename that failed).
        ASSERT_EQ(rename((units + "/1234.imported").c_str(), (units + "/1234").c_str()), 0);
        if (c.forget_the_mark) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(store_path().c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "DELETE FROM imports", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        const ImportReport again = import_unit_folders(store, units, NOW + 60);
        EXPECT_TRUE(again.failed.empty());
        EXPECT_EQ(store.unit_records(1234).size(), records);
        EXPECT_FALSE(exists("1234"));
    }
    // The pending save the bench finished is not brought back by the mark;
    // without the mark the folder's own is taken in again, as nothing held one.
    EXPECT_EQ(store.pending_save(1234), "canlevel=287\r\n");

    // Another bench's store takes the same files in under the same ids.
    ASSERT_EQ(rename((units + "/1234.imported").c_str(), (units + "/1234").c_str()), 0);
    RecordStore other(dir.file("other.sqlite"), "bench-b");
    ASSERT_EQ(other.open(NOW), StoreOpen::Ok);
    import_unit_folders(other, units, NOW);
    std::vector<std::string> ids_here, ids_there;
    for (const UnitRecord& r : store.unit_records(1234))
        ids_here.push_back(r.id);
    for (const UnitRecord& r : other.unit_records(1234))
        ids_there.push_back(r.id);
    EXPECT_EQ(ids_here, ids_there);
}

TEST_F(RecordImportTest, AHalfWrittenFolderGoesInAsItIs)
{
    // The history's last line was cut by a crash; a backup's copy was
    // never renamed into place; the offer names a backup that is gone; the
    // pending save is empty.
    put("5/history.tsv", std::string(LINE_1) + "\n2026-01-02 08:00:00\t5\t61");
    put("5/backup-20260101-010000.cfg.tmp4242", "half a cop");
    put("5/restore-offer", "backup-20260105-000000.cfg\n");
    put("5/pending-save.cfg", "");
    RecordStore store(store_path(), "bench-a");
    ASSERT_EQ(store.open(NOW), StoreOpen::Ok);
    const ImportReport report = import_unit_folders(store, units, NOW);
    EXPECT_EQ(report.folders, 1u);
    std::vector<std::string> bodies;
    for (const UnitRecord& r : store.unit_records(5))
        bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{LINE_1, "2026-01-02 08:00:00\t5\t61"}));
    EXPECT_TRUE(store.unit_records(5, RecordKind::Backup).empty());
    EXPECT_EQ(store.restore_offer(5), std::nullopt);
    EXPECT_EQ(store.pending_save(5), "");
    EXPECT_TRUE(exists("5.imported/backup-20260101-010000.cfg.tmp4242"));
}

TEST_F(RecordImportTest, AFolderThatCannotBeReadWholeStaysForTheNextStart)
{
    put("7/history.tsv", std::string(LINE_1) + "\n");
    put("7/backup-20260101-010000.cfg", std::string(2 * 1024 * 1024, 'x'));  // no backup is so big
    put("8/history.tsv", std::string(LINE_1) + "\n");
    RecordStore store(store_path(), "bench-a");
    ASSERT_EQ(store.open(NOW), StoreOpen::Ok);
    const ImportReport report = import_unit_folders(store, units, NOW);
    EXPECT_EQ(report.failed, std::vector<std::string>{units + "/7"});
    EXPECT_EQ(report.folders, 1u);
    EXPECT_TRUE(store.unit_records(7).empty());  // nothing of it, not half
    EXPECT_TRUE(exists("7/history.tsv"));
    EXPECT_EQ(store.unit_records(8).size(), 1u);
}

TEST_F(RecordImportTest, TheUnitStoreImportsOnOpeningAndServesTheOldFiles)
{
    full_folder();
    VirtualClock clock;
    UnitStore unit_store(units, clock);
    ASSERT_EQ(unit_store.opened(), StoreOpen::Ok);
    EXPECT_TRUE(store_notes(unit_store).empty());
    const std::vector<HistoryLine> lines = unit_store.read_history(1234);
    ASSERT_EQ(lines.size(), 3u);  // the malformed line is kept, not shown
    EXPECT_EQ(lines[2].action, "flash");
    EXPECT_EQ(unit_store.pending_save(1234), "canlevel=287\r\n");
    const std::optional<std::string> offered = unit_store.take_restore_offer(1234);
    ASSERT_TRUE(offered);
    EXPECT_EQ(unit_store.backup_text(*offered), "siren=0\r\ncanlevel=600\r\n");
    EXPECT_EQ(unit_store.serials(), (std::vector<uint32_t>{99, 1234}));
}

}  // namespace
}  // namespace qv
