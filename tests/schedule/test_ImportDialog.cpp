// インポート (iCalendar) in the list's menu: the file chooser, the preview,
// and the entries added locally in one write or sent to the real server.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "schedule/ImportDialog.h"
#include "tests/server/ServerProcess.h"
#include "tests/schedule/ScheduleFixture.h"

namespace {

// Three schedule lines, with the dates out of order and a last line that has no year fields. The
// dialog tests start from these.
const char8_t* const kYotei =
    u8"2001,2001,04,10,,,[鈴木出張]\r\n"
    u8"2001,2001,04,05,,,[山田年休]\r\n"
    u8",,5,1,,,メーデー\r\n";

std::string Calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The date is formatted as %04d%02d%02d, so day 6 of April 2001 gives 20010406. The UID joins the
// date and the summary, so an equal date and summary give an equal UID. No DTEND is written, so
// each event is one day.
std::string AllDay(int day, const std::string& summary, int month = 4, int year = 2001) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
    return "BEGIN:VEVENT\r\nUID:d" + std::string(date) + summary + "\r\nDTSTAMP:20010101T000000Z\r\n" +
           "DTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// What the preview showed, and the press of one of its buttons.
struct Preview {
    QString Summary;
    QStringList Added, Skipped;
    bool OkEnabled = false;
};

// The callback reads the summary, both lists and the OK state, then presses OK or キャンセル. It holds
// seen by reference, so seen must outlive the dialog run. The dynamic_cast on a reference throws
// if the dialog shown is no TImportDialog.
std::function<void(QDialog&)> Look(Preview& seen, bool ok) {
    return [&seen, ok](QDialog& d) {
        auto& preview = dynamic_cast<TImportDialog&>(d);
        seen.Summary = preview.SummaryLabel->text();
        seen.Added = Items(preview.AddedList);
        seen.Skipped = Items(preview.SkippedList);
        seen.OkEnabled = preview.OkButton->isEnabled();
        (ok ? preview.OkButton : preview.CancelButton)->click();
    };
}

using ImportMenu = ScheduleFixture;

TEST_F(ImportMenu, PreviewThenOkAddsInOneWriteCancelAddsNothing) {
    Start(S(kYotei), "");
    const std::string ics = tmp.File("in.ics");
    // The file holds day 6 (new), day 5 (already in kYotei), day 7 with a blank, and a timed event
    // on day 8. That gives two to add and two to skip.
    WriteFileAtomic(ics, Calendar(AllDay(6, "山田年休") + AllDay(5, "山田年休") + AllDay(7, "佐藤 出張") +
                                  "BEGIN:VEVENT\r\nUID:t\r\nDTSTART:20010408T090000\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"));
    Preview seen;
    script.PickOpenFile(QString::fromStdString(ics)).Act(Look(seen, false));
    ImportAction(*form)->trigger();
    EXPECT_EQ(seen.Summary.toStdString(),
              "2 件の予定を追加します。\n取り込まない予定が 2 件あります（終日の予定ではない 1 件、同じ予定が既にある 1 件）。");
    // The preview shows the blank in 佐藤 出張 already turned into the full-width form that the line
    // will carry.
    EXPECT_EQ(seen.Added, (QStringList{"2001/04/06 山田年休", "2001/04/07 佐藤　出張"}));
    EXPECT_EQ(seen.Skipped,
              (QStringList{"2001/04/05 山田年休（同じ予定が既にある）", "2001/04/08 会議（終日の予定ではない）"}));
    EXPECT_TRUE(seen.OkEnabled);
    // After キャンセル, neither the file nor the store has changed.
    EXPECT_EQ(File("yotei.dat"), S(kYotei));
    EXPECT_EQ(Store(), S(kYotei));

    script.PickOpenFile(QString::fromStdString(ics)).Act(Look(seen, true));
    ImportAction(*form)->trigger();
    // OK appends both lines in one write, after the existing lines and in file order.
    const std::string after = S(kYotei) + S(u8"2001,2001,04,06,,,[山田年休]\r\n2001,2001,04,07,,,[佐藤　出張]\r\n");
    EXPECT_EQ(File("yotei.dat"), after);
    EXPECT_EQ(Store(), after);
    ExpectViewsEqual();
    // The new 04/06 entry is the list's second row.
    EXPECT_EQ(List()[1], S(u8"2001年04月06日[山田年休]"));

    // The same file again: nothing left to add, only キャンセル.
    script.PickOpenFile(QString::fromStdString(ics)).Act(Look(seen, true));
    ImportAction(*form)->trigger();
    // With everything held, the summary opens with the message that there is nothing to add, and
    // OK is disabled. That is why the OK press the script asks for cannot add anything.
    EXPECT_TRUE(seen.Summary.startsWith("追加する予定はありません。")) << seen.Summary.toStdString();
    EXPECT_FALSE(seen.OkEnabled);
    EXPECT_EQ(File("yotei.dat"), after);
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(ImportMenu, ChooserCancelledOrFileUnreadableAddsNothing) {
    Start(S(kYotei), "");
    script.CancelOpenFile();
    ImportAction(*form)->trigger();
    // When the chooser is cancelled, the last dialog logged is still the open-file chooser, so no
    // preview or message followed.
    EXPECT_EQ(script.Log().back().Kind, TDialogKind::OpenFile);

    WriteFileAtomic(tmp.File("notes.ics"), "just some notes\r\n");
    // Pressing OK closes the error message. The message names the file and says VCALENDAR, which
    // the plain notes lack.
    script.PickOpenFile(QString::fromStdString(tmp.File("notes.ics"))).Press(mrOk);
    ImportAction(*form)->trigger();
    EXPECT_TRUE(script.Texts().last().contains("notes.ics")) << script.Texts().last().toStdString();
    EXPECT_TRUE(script.Texts().last().contains("VCALENDAR")) << script.Texts().last().toStdString();
    script.PickOpenFile(QString::fromStdString(tmp.File("missing.ics"))).Press(mrOk);
    ImportAction(*form)->trigger();
    EXPECT_TRUE(script.Texts().last().contains("missing.ics")) << script.Texts().last().toStdString();
    EXPECT_EQ(File("yotei.dat"), S(kYotei));
    EXPECT_EQ(script.Pending(), 0);
}

// Against the real server, with its default limits for one sender: what the
// import sends all comes back, and what it could not send whole is refused.
struct NetworkImport : ScheduleFixture {
    void SetUp() override {
        // The server starts with kYotei as its schedule and with the limits for one sender given
        // in these arguments.
        ASSERT_TRUE(server.StartWith(S(kYotei), {"--gap-ms", "20", "--sender-burst", "10", "--address-burst", "20"}));
        Start(S(kYotei), "", "[NetWork]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server.Port) + "\r\nLocal=0\r\n");
        // Waits until the link can change and the local store matches the server's schedule, so
        // each test starts in sync.
        ASSERT_TRUE(WaitUntil([&] { return program->Session().Sync().Link().CanChange(); }));
        ASSERT_TRUE(WaitUntil([&] { return program->Session().Store().Text() == S(kYotei); }));
    }
    // program belongs to the base fixture, and server is destroyed before the base. Resetting
    // program here makes it go first, while the server still runs.
    ~NetworkImport() override { program.reset(); }
    ServerProcess server;
};

TEST_F(NetworkImport, EntriesGoToTheServerAndComeBackThroughItsEcho) {
    std::string events;
    for (int day = 12; day < 22; ++day) events += AllDay(day, "x");
    WriteFileAtomic(tmp.File("ten.ics"), Calendar(events));
    Preview seen;
    script.PickOpenFile(QString::fromStdString(tmp.File("ten.ics"))).Act(Look(seen, true));
    ImportAction(*form)->trigger();
    // Ten events, days 12 to 21, all new. The summary says they will be sent to the server.
    EXPECT_EQ(seen.Summary.toStdString(), "10 件の予定をサーバーに送って追加します。");
    // The store stays as it was until the server echoes the entries, so it matches kYotei right
    // after OK.
    EXPECT_EQ(Store(), S(kYotei));  // nothing until the server says so
    // 13 is the 3 lines of kYotei plus the 10 sent.
    ASSERT_TRUE(WaitUntil([&] { return program->Session().Store().Count() == 13; }));
    std::string after = S(kYotei);
    for (int day = 12; day < 22; ++day) after += "2001,2001,04," + std::to_string(day) + ",,,[x]\r\n";
    EXPECT_EQ(Store(), after);
    EXPECT_EQ(File("yotei.dat"), after);
    // The server's log must not contain "faster". Ten entries is within its limits.
    EXPECT_FALSE(server.Log.contains("faster")) << server.Log.toStdString();

    // Ten of them are in the schedule now: two to add.
    WriteFileAtomic(tmp.File("twelve.ics"), Calendar(events + AllDay(22, "x") + AllDay(23, "x")));
    script.PickOpenFile(QString::fromStdString(tmp.File("twelve.ics"))).Act(Look(seen, false));
    ImportAction(*form)->trigger();
    // Ten of the twelve are already held, so the summary opens with two. キャンセル sends nothing.
    EXPECT_TRUE(seen.Summary.startsWith("2 件の予定をサーバーに送って追加します。")) << seen.Summary.toStdString();

    // More than the sender's burst goes as one batch, within the server's limits.
    std::string many;
    // 12 months × 28 days is 336 entries, well over the burst of 10 for one sender, yet they go as
    // one batch.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day) many += AllDay(day, "y", month);
    WriteFileAtomic(tmp.File("many.ics"), Calendar(many));
    script.PickOpenFile(QString::fromStdString(tmp.File("many.ics"))).Act(Look(seen, true));
    ImportAction(*form)->trigger();
    EXPECT_EQ(seen.Summary.toStdString(), "336 件の予定をサーバーに送って追加します。");
    // 13 + 336 = 349 lines once every entry has come back.
    ASSERT_TRUE(WaitUntil([&] { return program->Session().Store().Count() == 13 + 12 * 28; }));
    EXPECT_EQ(File("yotei.dat"), Store());
    EXPECT_FALSE(server.Log.contains("faster")) << server.Log.toStdString();

    // Over a batch's size: refused before anything is sent.
    std::string tooMany;
    // 12 × 28 × 2 names is 672 entries in 2002. That is over a batch's size, so a message refuses
    // the whole import, and OK closes it.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day)
            for (const char* who : {"a", "b"}) tooMany += AllDay(day, who, month, 2002);
    WriteFileAtomic(tmp.File("more.ics"), Calendar(tooMany));
    script.PickOpenFile(QString::fromStdString(tmp.File("more.ics"))).Press(mrOk);
    ImportAction(*form)->trigger();
    EXPECT_TRUE(script.Texts().last().startsWith("672 件の予定があります。")) << script.Texts().last().toStdString();
    // What the program sends next is the next thing it hears back.
    const std::string marker = MakeEntryLine(2003, 1, 1, "m");
    ASSERT_EQ(program->Session().Submit(TScheduleEdit::Add(marker)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(WaitUntil([&] { return program->Session().Store().IndexOf(marker) >= 0; }));
    EXPECT_EQ(program->Session().Store().Count(), 13 + 12 * 28 + 1);
}

}  // namespace
