// The per-unit folder: backups, the offer, the pending save, history lines
// and their CSV, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "safety/unit_store.h"
#include "settings/temp_dir.h"

namespace qv {
namespace {

std::string read_all(const std::string& path)
{
    std::string out;
    EXPECT_EQ(read_regular_file(path, 1 << 20, out), FileResult::Ok) << path;
    return out;
}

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

TEST(UnitStore, BackupsAreNamedByUtcTimeAndNeverOverwritten)
{
    test::TempDir dir;
    VirtualClock clock(1767225600 + 3723);
    UnitStore store(dir.file("a/b/units"), clock);
    const auto first = store.write_backup(77, "one");
    const auto second = store.write_backup(77, "two");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, dir.file("a/b/units/77/backup-20260101-010203.cfg"));
    EXPECT_EQ(*second, dir.file("a/b/units/77/backup-20260101-010203-2.cfg"));
    EXPECT_EQ(read_all(*first), "one");
    EXPECT_EQ(read_all(*second), "two");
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
    EXPECT_EQ(store.take_restore_offer(5), backup);
    EXPECT_FALSE(store.has_restore_offer(5));
    EXPECT_EQ(store.take_restore_offer(5), std::nullopt);

    // A marker naming something outside the folder, or a backup that is
    // gone, offers nothing and is dropped.
    struct Case {
        const char* marker;
    };
    for (const Case c :
         {Case{"../6/backup.cfg\n"}, Case{"missing.cfg\n"}, Case{"\n"}, Case{".."}}) {
        ASSERT_EQ(write_whole_file(store.unit_folder(5) + "/restore-offer", c.marker),
                  FileResult::Ok);
        EXPECT_EQ(store.take_restore_offer(5), std::nullopt) << c.marker;
        EXPECT_FALSE(store.has_restore_offer(5)) << c.marker;
    }
}

TEST(UnitStore, PendingSaveLastsUntilEnded)
{
    test::TempDir dir;
    VirtualClock clock;
    UnitStore store(dir.file("units"), clock);
    EXPECT_EQ(store.pending_save(9), std::nullopt);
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
    b.result = "Write\terror!\n";  // tabs and line breaks cannot split a line
    ASSERT_TRUE(store.append_history(a));
    ASSERT_TRUE(store.append_history(b));

    EXPECT_EQ(
        read_all(store.unit_folder(1234) + "/history.tsv"),
        "2026-01-01 01:02:03\t1234\t612\t4.30\t5.00\tflash\tfw 5.00.bin\t0BADF00D\tProgrammed "
        "OK\tA\tB\n"
        "2026-01-01 01:02:03\t1234\t612\t4.30\t\tsave\t\t0BADF00D\tWrite error! \t\t\n");
    const std::vector<HistoryLine> lines = store.read_history(1234);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].time, a.time);
    EXPECT_EQ(lines[0].firmware_before, 0x41Eu);
    EXPECT_EQ(lines[0].firmware_after, 0x500u);
    EXPECT_EQ(lines[0].file_name, "fw 5.00.bin");
    EXPECT_EQ(lines[0].file_crc32, 0x0BADF00Du);
    EXPECT_EQ(lines[0].variant_before, 'A');
    EXPECT_EQ(lines[0].variant_after, 'B');
    EXPECT_EQ(lines[1].variant_before, 0);
    EXPECT_EQ(lines[1].firmware_after, 0u);
    EXPECT_EQ(lines[1].result, "Write error! ");
    EXPECT_EQ(store.serials(), std::vector<uint32_t>{1234});
}

TEST(UnitStore, MalformedHistoryLinesAreSkipped)
{
    const std::string good = history_tsv_line(sample_line());
    ASSERT_TRUE(parse_history_line(good));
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
    const auto line =
        parse_history_line("2026-01-01 00:00:00\t7\t612\t4.30\t\tsave\t\t00000000\tok");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->firmware_before, 0x41Eu);
    EXPECT_EQ(line->variant_before, 0);
    EXPECT_EQ(line->result, "ok");
}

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

TEST(UnitStore, AReadOnlyFolderRefusesEveryWriteAndCrashesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    VirtualClock clock;
    const std::string root = dir.file("units");
    ASSERT_EQ(mkdir(root.c_str(), 0500), 0);
    UnitStore store(root, clock);
    EXPECT_FALSE(store.write_backup(1, "x"));
    EXPECT_FALSE(store.set_restore_offer(1, "backup.cfg"));
    EXPECT_FALSE(store.begin_save(1, "x"));
    HistoryLine line = sample_line();
    line.serial = 1;
    EXPECT_FALSE(store.append_history(line));
    EXPECT_TRUE(store.read_history(1).empty());
    EXPECT_EQ(store.pending_save(1), std::nullopt);
    chmod(root.c_str(), 0700);
}

TEST(UnitStore, AFileWhereTheFolderShouldBeRefusesEveryWrite)
{
    // Works for root too: no permission is involved.
    test::TempDir dir;
    VirtualClock clock;
    const std::string root = dir.file("units");
    ASSERT_EQ(write_whole_file(root, "not a folder"), FileResult::Ok);
    UnitStore store(root, clock);
    EXPECT_FALSE(store.make_unit_folder(1));
    EXPECT_FALSE(store.write_backup(1, "x"));
    EXPECT_FALSE(store.begin_save(1, "x"));
    HistoryLine line = sample_line();
    line.serial = 1;
    EXPECT_FALSE(store.append_history(line));
}

}  // namespace
}  // namespace qv
