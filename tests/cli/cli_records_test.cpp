// quorvelix-cli reads the units' records without a unit (`history`, the
// list of `restore`) and writes a chosen backup through the save path of
// write-config, into the unit of that serial number only.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "safety/unit_store.h"
#include "tests/cli/cli_fixture.h"

namespace qv::test {
namespace {

class CliRecordsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        write_bytes(dir.file("siren.cfg"), "siren=1\r\n");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    UnitStore store() { return UnitStore(dir.file("data") + "/quorvelix/units", clock); }
    std::string serial() { return std::to_string(bus.unit().serial); }
    // The unit's configuration now, as read-config writes it.
    std::string unit_config()
    {
        EXPECT_EQ(run({"read-config", dir.file("now.cfg")}).code, 0);
        return read_bytes(dir.file("now.cfg"));
    }
};

TEST_F(CliRecordsTest, HistoryShowsEveryRecordOldestFirstAndMarksTheUnsent)
{
    ASSERT_EQ(run({"write-config", dir.file("siren.cfg")}).code, 0);
    clock.advance(5000);
    std::string backup_id;
    {
        UnitStore s = store();
        backup_id = s.write_backup(bus.unit().serial, "siren=0\r\n", 0x41E).value_or("");
        // The first line has gone to the workshop server.
        s.records().mark_sent({s.records().unit_records(bus.unit().serial)[0].id});
    }
    clock.advance(5000);
    ASSERT_EQ(run({"defaults"}).code, 0);
    ASSERT_FALSE(backup_id.empty());

    // No programmer is asked for: the records are on this bench.
    bus.unplug();
    const CliRun j = run({"--json", "history", serial()});
    ASSERT_TRUE(j.json_ok) << j.out;
    EXPECT_EQ(j.code, 0) << j.out;
    const std::string records = j.member("records");
    const size_t first = records.find("\"action\":\"save\",\"file\":\"siren.cfg\"");
    const size_t backup = records.find("\"id\":\"" + backup_id + "\",\"kind\":\"backup\"");
    const size_t last = records.find("\"action\":\"save\",\"file\":\"\"");
    ASSERT_NE(first, std::string::npos) << records;
    ASSERT_NE(backup, std::string::npos) << records;
    ASSERT_NE(last, std::string::npos) << records;
    EXPECT_LT(first, backup);
    EXPECT_LT(backup, last);
    size_t sent = 0;
    for (size_t at = records.find("\"sent\":true"); at != std::string::npos;
         at = records.find("\"sent\":true", at + 1))
        ++sent;
    EXPECT_EQ(sent, 1u) << records;
    EXPECT_NE(records.find("\"firmware\":\"4.30\""), std::string::npos) << records;

    // For a person: a line per record, '*' on the unsent ones.
    const CliRun h = run({"history", serial()});
    EXPECT_EQ(h.code, 0) << h.err;
    std::vector<std::string> lines;
    for (size_t at = 0; at < h.out.size();) {
        const size_t end = h.out.find('\n', at);
        lines.push_back(h.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << h.out;  // the serial, then three records
    EXPECT_NE(lines[1].find("save siren.cfg"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].back(), '*') << lines[1];
    EXPECT_NE(lines[2].find("backup " + backup_id), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].back(), '*') << lines[2];
    EXPECT_EQ(lines[3].back(), '*') << lines[3];

    // restore without --backup lists the backups alone.
    const CliRun list = run({"--json", "restore", serial()});
    EXPECT_EQ(list.code, 0) << list.out;
    EXPECT_NE(list.member("backups").find(backup_id), std::string::npos) << list.out;
    EXPECT_EQ(list.member("backups").find("\"history\""), std::string::npos) << list.out;
}

TEST_F(CliRecordsTest, AUnitWithoutRecordsHasAnEmptyHistory)
{
    const CliRun j = run({"--json", "history", "77"});
    EXPECT_EQ(j.code, 0) << j.out;
    EXPECT_EQ(j.member("records"), "[]");
    const CliRun list = run({"--json", "restore", "77"});
    EXPECT_EQ(list.member("backups"), "[]");
    EXPECT_EQ(list.text("message"), ui_text(TXT_NO_BACKUPS));
}

TEST_F(CliRecordsTest, RestoreWritesTheBackupThroughTheSavePath)
{
    // The unit as a save leaves it (the seeded memory holds bytes no save
    // writes).
    const std::string before = unit_config();
    ASSERT_EQ(run({"write-config", dir.file("now.cfg")}).code, 0);
    const auto memory_before = bus.unit().memory;
    const std::string id = store().write_backup(bus.unit().serial, before).value_or("");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(run({"write-config", dir.file("siren.cfg")}).code, 0);
    ASSERT_FALSE(bus.unit().memory == memory_before);

    const CliRun r = run({"--json", "restore", serial(), "--backup", id});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.text("backup"), id);
    EXPECT_TRUE(bus.unit().memory == memory_before);
    EXPECT_EQ(unit_config(), before);
    // Recorded as a restore naming the backup; the journal is gone.
    const std::vector<HistoryLine> lines = store().read_history(bus.unit().serial);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().action, "restore");
    EXPECT_EQ(lines.back().file_name, id);
    EXPECT_EQ(store().pending_save(bus.unit().serial), std::nullopt);
}

TEST_F(CliRecordsTest, RestoreRefusesAnotherUnitAndAnUnknownBackup)
{
    const uint32_t other = bus.unit().serial + 1;
    const std::string other_id = store().write_backup(other, "siren=1\r\n").value_or("");
    const std::string own_id = store().write_backup(bus.unit().serial, "siren=1\r\n").value_or("");
    const auto memory_before = bus.unit().memory;
    const size_t lines_before = store().read_history(bus.unit().serial).size();
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int code;
    };
    const Case cases[] = {
        // The identified unit is not the one the backup is of.
        {"another unit", {"restore", std::to_string(other), "--backup", other_id}, 4},
        // The backup is of another unit than the one named.
        {"another unit's backup", {"restore", serial(), "--backup", other_id}, 5},
        {"no such backup",
         {"restore", serial(), "--backup", "0123456789abcdef0123456789abcdef"},
         5},
        // The unit's own backup named under the other serial.
        {"own backup, other serial", {"restore", std::to_string(other), "--backup", own_id}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.words);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(bus.unit().memory == memory_before);
    }
    EXPECT_EQ(store().read_history(bus.unit().serial).size(), lines_before);
}

TEST_F(CliRecordsTest, TheWordsOfTheRecordCommands)
{
    struct Case {
        std::vector<std::string> words;
        int code;
    };
    const Case cases[] = {
        {{"history"}, 2},
        {{"history", "12a"}, 2},
        {{"history", "4294967296"}, 2},
        {{"history", "1", "2"}, 2},
        {{"history", "1", "--backup", "x"}, 2},
        {{"identify", "--backup", "x"}, 2},
        {{"restore"}, 2},
        {{"restore", "1", "--backup"}, 2},
        {{"history", "4294967295"}, 0},
        // The serial as the window shows it: "22" and ten digits.
        {{"history", "224294967295"}, 0},
        {{"history", "224294967296"}, 2},
        {{"history", "230000001234"}, 2},
        {{"history", "22000000123"}, 2},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.words);
        EXPECT_EQ(r.code, c.code) << c.words[0] << " " << (c.words.size() > 1 ? c.words[1] : "")
                                  << r.err;
    }
}

}  // namespace
}  // namespace qv::test
