// Each unit's record over the local store: backups, the offer, the pending
// save, history lines and their CSV, and a store that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/record_ids.h"
#include "safety/unit_store.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

// Every field is set, so each test starts from a complete line and changes only what it checks;
// firmware 0x41E prints as 4.30 (high byte 4, low byte 0x1E = 30) and 0x500 as 5.00, as the
// expected bodies show.
HistoryLine sample_line()
{
    HistoryLine line;
    line.time = 1767225600 + 3723;  // 2026-01-01 01:02:03 UTC
    line.serial = 1234;
    line.device_type = 612;
    line.firmware_before = 0x41E;
    line.firmware_after = 0x500;
    line.action = "flash";
    line.file_name = "fw 5.00.bin";
    line.file_crc32 = 0x0BADF00D;
    line.result = "Programmed OK";
    return line;
}

// An absolute XDG_DATA_HOME gets quorvelix/units appended; a relative one is ignored exactly as if
// it were unset, and both fall back to HOME/.local/share.
TEST(UnitStore, RootFollowsXdgDataHomeThenHome)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(default_units_root(), "/data/x/quorvelix/units");
    setenv("XDG_DATA_HOME", "relative/not/used", 1);
    EXPECT_EQ(default_units_root(), std::string(home) + "/.local/share/quorvelix/units");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(default_units_root(), std::string(home) + "/.local/share/quorvelix/units");
}

// Two backups of one unit get different record ids, and each keeps its own text.
TEST(UnitStore, BackupsAreRecordsOfTheirOwnThatNeverReplaceEachOther)
{
    test::TempDir dir;
    VirtualClock clock(1767225600 + 3723);
    UnitStore store(dir.file("a/b/units"), clock);
    ASSERT_EQ(store.opened(), StoreOpen::Ok);
    // The third argument is the unit's firmware, stored on the record; the second call leaves it
    // out.
    const auto first = store.write_backup(77, "one", 0x41E);
    const auto second = store.write_backup(77, "two");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(is_record_id(*first)) << *first;
    EXPECT_NE(*first, *second);
    EXPECT_EQ(store.backup_text(*first), "one");
    EXPECT_EQ(store.backup_text(*second), "two");
    // An id of record shape that names nothing yields nullopt rather than an empty text.
    EXPECT_EQ(store.backup_text("0123456789abcdef0123456789abcdef"), std::nullopt);

    // Backups come back in write order, so kept[0] is the first one written.
    const std::vector<UnitRecord> kept = store.backups(77);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, *first);
    EXPECT_EQ(kept[0].kind, RecordKind::Backup);
    EXPECT_EQ(kept[0].serial, 77u);
    EXPECT_EQ(kept[0].time, 1767225600 + 3723);
    EXPECT_EQ(kept[0].firmware, 0x41Eu);
    EXPECT_EQ(kept[0].bench, bench_name());
    // A fresh record is stored locally and not yet marked as sent.
    EXPECT_FALSE(kept[0].sent);
    EXPECT_TRUE(store.backups(78).empty());
    // The store file sits beside the units folder.
    EXPECT_EQ(store.store_folder(), dir.file("a/b"));
    std::string bytes;
    // The 1 MiB limit only has to admit the new database; an Ok result shows records.sqlite exists
    // as a regular file one level above units.
    EXPECT_EQ(read_regular_file(dir.file("a/b/records.sqlite"), 1 << 20, bytes), FileResult::Ok);

    // A second opening of the same store (another program) sees them.
    UnitStore other(dir.file("a/b/units"), clock);
    EXPECT_EQ(other.backups(77).size(), 2u);
    EXPECT_EQ(other.serials(), std::vector<uint32_t>{77});
}

TEST(UnitStore, TheOfferIsTakenOnceAndOnlyForABackupOfItsOwnFolder)
{
    test::TempDir dir;
    VirtualClock clock;
    UnitStore store(dir.file("units"), clock);
    const auto backup = store.write_backup(5, "cfg");
    ASSERT_TRUE(backup);
    EXPECT_FALSE(store.has_restore_offer(5));
    ASSERT_TRUE(store.set_restore_offer(5, *backup));
    EXPECT_TRUE(store.has_restore_offer(5));
    EXPECT_FALSE(store.has_restore_offer(6));
    // Taking returns the offered id and clears the offer, so a second take finds nothing.
    EXPECT_EQ(store.take_restore_offer(5), backup);
    EXPECT_FALSE(store.has_restore_offer(5));
    EXPECT_EQ(store.take_restore_offer(5), std::nullopt);

    // An offer of an id that names no backup of this unit offers nothing
    // and is dropped.
    HistoryLine line = sample_line();
    line.serial = 5;
    ASSERT_TRUE(store.append_history(line));
    // The id of a real record that is not a backup, used to show that an offer must name a backup.
    const std::string history_id = store.records().unit_records(5, RecordKind::History)[0].id;
    const auto other_unit = store.write_backup(6, "cfg of 6");
    ASSERT_TRUE(other_unit);
    struct Case {
        std::string offered;
    };
    // An unknown id, a history record of this unit, a backup of unit 6, and an empty string: each
    // is accepted when set, but taking yields nothing and the offer is gone afterwards.
    for (const Case& c : {Case{"0123456789abcdef0123456789abcdef"}, Case{history_id},
                          Case{*other_unit}, Case{""}}) {
        ASSERT_TRUE(store.set_restore_offer(5, c.offered));
        EXPECT_EQ(store.take_restore_offer(5), std::nullopt) << c.offered;
        EXPECT_FALSE(store.has_restore_offer(5)) << c.offered;
    }
}

// A pending save is held per serial from begin_save until end_save, whatever happens in between.
TEST(UnitStore, PendingSaveLastsUntilEnded)
{
    test::TempDir dir;
    VirtualClock clock;
    UnitStore store(dir.file("units"), clock);
    EXPECT_EQ(store.pending_save(9), std::nullopt);
    // The text is kept byte for byte, including the CRLF line ending.
    ASSERT_TRUE(store.begin_save(9, "canlevel=600\r\n"));
    EXPECT_EQ(store.pending_save(9), "canlevel=600\r\n");
    EXPECT_EQ(store.pending_save(10), std::nullopt);
    store.end_save(9);
    EXPECT_EQ(store.pending_save(9), std::nullopt);
}

TEST(UnitStore, HistoryLinesAppendAndReadBack)
{
    test::TempDir dir;
    VirtualClock clock;
    UnitStore store(dir.file("units"), clock);
    HistoryLine a = sample_line();
    a.variant_before = 'A';
    a.variant_after = 'B';
    HistoryLine b = sample_line();
    b.action = "save";
    b.file_name = "";
    b.firmware_after = 0;
    // Tabs and line breaks become spaces, so "Write\terror!\n" reads back as "Write error! ".
    b.result = "Write\terror!\n";  // tabs and line breaks cannot split a line
    ASSERT_TRUE(store.append_history(a));
    ASSERT_TRUE(store.append_history(b));

    // Each line is a history record whose body is the line as history.tsv
    // held it.
    const std::vector<UnitRecord> records = store.records().unit_records(1234);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(
        records[0].body,
        "2026-01-01 01:02:03\t1234\t612\t4.30\t5.00\tflash\tfw 5.00.bin\t0BADF00D\tProgrammed "
        "OK\tA\tB");
    EXPECT_EQ(records[1].body,
              "2026-01-01 01:02:03\t1234\t612\t4.30\t\tsave\t\t0BADF00D\tWrite error! \t\t");
    EXPECT_EQ(records[0].kind, RecordKind::History);
    EXPECT_EQ(records[0].time, a.time);
    // The record's firmware is firmware_after, or firmware_before when firmware_after is 0, as
    // records[1] shows with 0x41E.
    EXPECT_EQ(records[0].firmware, 0x500u);
    EXPECT_EQ(records[1].firmware, 0x41Eu);
    EXPECT_NE(records[0].id, records[1].id);
    const std::vector<HistoryLine> lines = store.read_history(1234);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].time, a.time);
    EXPECT_EQ(lines[0].firmware_before, 0x41Eu);
    EXPECT_EQ(lines[0].firmware_after, 0x500u);
    EXPECT_EQ(lines[0].file_name, "fw 5.00.bin");
    EXPECT_EQ(lines[0].file_crc32, 0x0BADF00Du);
    EXPECT_EQ(lines[0].variant_before, 'A');
    EXPECT_EQ(lines[0].variant_after, 'B');
    // An empty variant field reads back as 0.
    EXPECT_EQ(lines[1].variant_before, 0);
    EXPECT_EQ(lines[1].firmware_after, 0u);
    EXPECT_EQ(lines[1].result, "Write error! ");
    EXPECT_EQ(store.serials(), std::vector<uint32_t>{1234});
}

// Each bad line is rejected as a whole rather than read in part.
TEST(UnitStore, MalformedHistoryLinesAreSkipped)
{
    const std::string good = history_tsv_line(sample_line());
    ASSERT_TRUE(parse_history_line(good));
    // Cases in order: empty, one field, twelve fields, ten fields, month 13, negative serial,
    // firmware "4" without its fraction, a CRC with a non-hex digit, an empty action, a variant
    // before with no variant after, and a two-letter variant.
    for (const std::string& bad :
         {std::string(), std::string("x"), good + "\textra", good.substr(0, good.rfind('\t')),
          std::string("2026-13-01 00:00:00\t1\t612\t\t\tsave\t\t00000000\tok"),
          std::string("2026-01-01 00:00:00\t-1\t612\t\t\tsave\t\t00000000\tok"),
          std::string("2026-01-01 00:00:00\t1\t612\t4\t\tsave\t\t00000000\tok"),
          std::string("2026-01-01 00:00:00\t1\t612\t\t\tsave\t\t0000000G\tok"),
          std::string("2026-01-01 00:00:00\t1\t612\t\t\t\t\t00000000\tok"),
          std::string("2026-01-01 00:00:00\t1\t612\t\t\tsave\t\t00000000\tok\tC\t"),
          std::string("2026-01-01 00:00:00\t1\t612\t\t\tsave\t\t00000000\tok\t\tAB")})
        EXPECT_FALSE(parse_history_line(bad)) << bad;
}

// Lines written before the variants were kept have nine fields.
TEST(UnitStore, NineFieldLinesStillRead)
{
    // A nine-field line has no variant fields; both variants read as 0.
    const auto line =
        parse_history_line("2026-01-01 00:00:00\t7\t612\t4.30\t\tsave\t\t00000000\tok");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->firmware_before, 0x41Eu);
    EXPECT_EQ(line->variant_before, 0);
    EXPECT_EQ(line->result, "ok");
}

// The CSV has a header row and CRLF line ends, prints firmware as the TSV does, wraps a field
// holding a comma or quote in quotes with inner quotes doubled, and ends with ",," for the two
// empty variants.
TEST(UnitStore, CsvQuotesWhatNeedsIt)
{
    HistoryLine line = sample_line();
    line.file_name = "a,\"b\".bin";
    EXPECT_EQ(
        history_csv({line}),
        "time (UTC),serial,device type,firmware before,firmware after,action,file,CRC-32,result,"
        "variant before,variant after\r\n"
        "2026-01-01 01:02:03,1234,612,4.30,5.00,flash,\"a,\"\"b\"\".bin\",0BADF00D,Programmed "
        "OK,,\r\n");
}

// A folder of mode 0500 prevents the units folder from being made beneath it; root is skipped
// because permissions do not stop it.
TEST(UnitStore, AReadOnlyFolderRefusesEveryWriteAndCrashesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    VirtualClock clock;
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0500), 0);
    const std::string root = dir.file("data/units");
    UnitStore store(root, clock);
    EXPECT_EQ(store.opened(), StoreOpen::Failed);
    EXPECT_FALSE(store.write_backup(1, "x"));
    // Any offer fails here, whatever its id, because the store never opened.
    EXPECT_FALSE(store.set_restore_offer(1, "backup.cfg"));
    EXPECT_FALSE(store.begin_save(1, "x"));
    HistoryLine line = sample_line();
    line.serial = 1;
    EXPECT_FALSE(store.append_history(line));
    // Reads on the failed store return empty results instead of errors.
    EXPECT_TRUE(store.read_history(1).empty());
    EXPECT_EQ(store.pending_save(1), std::nullopt);
    // Restores write permission so the temporary folder can be removed.
    chmod(dir.file("data").c_str(), 0700);
}

TEST(UnitStore, AFileWhereTheDataFolderShouldBeRefusesEveryWrite)
{
    // Works for root too: no permission is involved.
    test::TempDir dir;
    VirtualClock clock;
    // A regular file named data stands where the folder of data/units must go, so that folder
    // cannot be created.
    ASSERT_EQ(write_whole_file(dir.file("data"), "not a folder"), FileResult::Ok);
    UnitStore store(dir.file("data/units"), clock);
    EXPECT_EQ(store.opened(), StoreOpen::Failed);
    EXPECT_FALSE(store.write_backup(1, "x"));
    EXPECT_FALSE(store.begin_save(1, "x"));
    HistoryLine line = sample_line();
    line.serial = 1;
    EXPECT_FALSE(store.append_history(line));
}

}  // namespace
}  // namespace qv
