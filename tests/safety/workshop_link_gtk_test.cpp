// The running program on a bench with a workshop server (a real PostgreSQL
// server of the test's own): a save's record goes out as the main loop
// turns, the Unit history window shows another bench's lines with their
// bench, a server that stops answering puts "The records server cannot be
// reached." on the notice line while the bench goes on saving, and the
// records go when it answers again. Without a server nothing of this runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "records/server_target.h"
#include "safety/history_window_gtk.h"
#include "safety/restore_window_gtk.h"
#include "safety/workshop_link_gtk.h"
#include "support/gtk_helpers.h"
#include "support/postgres_server.h"
#include "support/workshop_records.h"
#include "tests/safety/safety_rig_gtk.h"

namespace qv {
namespace {

using test::PostgresServer;

constexpr int SEND_TURNS = 5;

std::string notice(Application& app)
{
    GtkWidget* line = app.window.notice_label;
    if (!line || !gtk_widget_get_visible(line))
        return "";
    return gtk_label_get_text(GTK_LABEL(line));
}

struct ShownLine {
    std::string action, bench;
    bool italic = false;
};

// The history window's rows, top (newest) first.
std::vector<ShownLine> shown_lines(const HistoryWindow& history)
{
    std::vector<ShownLine> out;
    GtkTreeModel* model = GTK_TREE_MODEL(history.rows);
    GtkTreeIter it;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
        gchar* action = nullptr;
        gchar* bench = nullptr;
        PangoStyle style = PANGO_STYLE_NORMAL;
        gtk_tree_model_get(model, &it, HistoryWindow::ColAction, &action, HistoryWindow::ColBench,
                           &bench, HistoryWindow::ColStyle, &style, -1);
        out.push_back({action ? action : "", bench ? bench : "", style == PANGO_STYLE_ITALIC});
        g_free(action);
        g_free(bench);
    }
    return out;
}

class WorkshopWindowTest : public test::SafetyWindowTest {
protected:
    void before_start() override
    {
        ASSERT_TRUE(server.running()) << server.failure();
        setenv(RECORDS_SERVER_VARIABLE, server.connection().c_str(), 1);
    }
    void TearDown() override
    {
        SafetyWindowTest::TearDown();
        unsetenv(RECORDS_SERVER_VARIABLE);
    }
    void turns(int n = SEND_TURNS)
    {
        for (int i = 0; i < n; ++i)
            app->turn();
    }
    // A flash line of this unit that bench "bench-b" sent to the server.
    void line_from_bench_b()
    {
        HistoryLine line;
        line.time = clock.wall_time() - 3600;
        line.serial = serial();
        line.action = "flash";
        line.result = "done";
        UnitRecord r = test::numbered_record(2, 1, serial(), line.time);
        r.bench = "bench-b";
        r.body = history_tsv_line(line);
        ASSERT_EQ(test::send_as_another_bench(server, {r}), "");
    }

    PostgresServer server;
};

TEST_F(WorkshopWindowTest, SavesGoOutAndTheHistoryShowsEveryBench)
{
    const std::vector<std::string> polls = app->loop.poll_names();
    EXPECT_NE(std::find(polls.begin(), polls.end(), "records_sender"), polls.end());
    save(600);
    turns();
    EXPECT_EQ(test::unit_record_rows(server), 1);
    EXPECT_TRUE(safety->store.records().unsent(10).empty());
    EXPECT_EQ(notice(*app), "");

    line_from_bench_b();
    HistoryWindow* history = app->features.find<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_UNIT_HISTORY));
    test::pump_events();
    const std::vector<ShownLine> lines = shown_lines(*history);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].action, ui_text(TXT_HISTORY_ACTION_SAVE));
    EXPECT_EQ(lines[0].bench, safety->store.records().bench());
    EXPECT_EQ(lines[1].action, ui_text(TXT_HISTORY_ACTION_FLASH));
    EXPECT_EQ(lines[1].bench, "bench-b");
    EXPECT_FALSE(lines[0].italic || lines[1].italic);
    EXPECT_FALSE(gtk_widget_get_visible(history->unsent_legend));
    history->close();

    // A backup bench B made is offered by "Restore a backup..." here.
    UnitRecord backup = test::numbered_record(2, 2, serial(), clock.wall_time() - 60,
                                              RecordKind::Backup);
    backup.bench = "bench-b";
    backup.body = "siren=1\r\n";
    ASSERT_EQ(test::send_as_another_bench(server, {backup}), "");
    RestoreWindow* restore = app->features.find<RestoreWindow>();
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_RESTORE_BACKUP));
    test::pump_events();
    ASSERT_EQ(restore->backups.size(), 1u);
    EXPECT_EQ(restore->backups[0].id, backup.id);
    EXPECT_EQ(restore->backups[0].bench, "bench-b");
    restore->close();
}

TEST_F(WorkshopWindowTest, AServerThatStopsAnsweringIsANoticeAndTheRecordsGoLater)
{
    server.stop();
    save(600);
    turns();
    // The save went through; its record waits; the notice says why.
    EXPECT_EQ(safety->store.read_history(serial()).size(), 1u);
    EXPECT_EQ(safety->store.records().unsent(10).size(), 1u);
    EXPECT_EQ(notice(*app), ui_text(TXT_RECORDS_SERVER_UNREACHABLE));
    EXPECT_NE(app->console_log.text().find("records server"), std::string::npos)
        << app->console_log.text();

    // The history shows this bench's line, marked as not sent.
    HistoryWindow* history = app->features.find<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app->features.run_menu_action(TXT_MENU_UNIT_HISTORY));
    test::pump_events();
    const std::vector<ShownLine> lines = shown_lines(*history);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].italic);
    EXPECT_TRUE(gtk_widget_get_visible(history->unsent_legend));
    history->close();

    // A second save while the server is away: the bench does not wait again.
    save(304);
    turns();
    EXPECT_EQ(safety->store.records().unsent(10).size(), 2u);

    ASSERT_TRUE(server.start()) << server.failure();
    clock.advance(RETRY_LONGEST_MS);
    turns();
    EXPECT_EQ(test::unit_record_rows(server), 2);
    EXPECT_TRUE(safety->store.records().unsent(10).empty());
    EXPECT_EQ(notice(*app), "");
}

}  // namespace
}  // namespace qv
