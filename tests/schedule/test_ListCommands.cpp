// The list commands of the main window: new entry from the calendars, modify,
// delete, jump, the list-only view; locally and against the real server.
#include <QAbstractItemView>
#include <algorithm>
#include <functional>

#include "net/Messages.h"
#include "schedule/EntryLine.h"
#include "schedule/Export.h"
#include "tests/server/FileSizeLimit.h"
#include "tests/server/ServerProcess.h"
#include "tests/schedule/ScheduleFixture.h"

namespace {

using ListCommands = ScheduleFixture;

// Five entries (in store order) and a hand-written line; sorted, the list
// reads 04/05 山田, 04/10 鈴木, 04/12 佐藤, 04/20 田中, 05/01 山田, 年5月1日メーデー.
const char8_t* const kYotei =
    u8"2001,2001,04,10,,,[鈴木出張]\r\n"
    u8"2001,2001,04,05,,,[山田年休]\r\n"
    u8"2001,2001,05,01,,,[山田出張]\r\n"
    u8"2001,2001,04,20,,,[田中午前半休]\r\n"
    u8"2001,2001,04,12,,,[佐藤年休]\r\n"
    u8",,5,1,,,メーデー\r\n";

std::string Without(const std::string& text, const std::string& line) {
    const std::size_t at = text.find(line);
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + line.size());
}

// Where all three views are, as y-m-d.
std::string Views(TMainWindow& f) {
    auto ymd = [](TCustomCalendarEx* c) {
        return std::to_string(c->Year()) + "-" + std::to_string(c->Month()) + "-" + std::to_string(c->Day());
    };
    return ymd(MonthView(f)) + " " + ymd(WeekView(f)) + " " + ymd(DayView(f));
}

// A double click as the mouse makes it: a click, then the second press (a
// double-click event) and its release.
void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The middle of a list line, on the shown window.
QPoint LinePoint(TProListBox* list, int row) {
    QWidget* window = list->window();
    if (!window->isVisible()) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    return list->LineRect(row).center();
}

TEST_F(ListCommands, DeleteLocallyRewritesTheFile) {
    // LF line ends: any save shows as CR LF.
    std::string yotei = S(kYotei);
    for (std::size_t at; (at = yotei.find("\r\n")) != std::string::npos;) yotei.erase(at, 1);
    Start(yotei, "");
    const std::string crlf = S(kYotei);

    // Nothing selected: nothing happens, not even a save.
    DeleteEntryAction(*form)->trigger();
    EXPECT_EQ(File("yotei.dat"), yotei);

    ScheduleList(*form)->SetItemIndex(0);
    QTest::mouseClick(DeleteEntryButton(*form), Qt::LeftButton);
    const std::string afterFirst = Without(crlf, S(u8"2001,2001,04,05,,,[山田年休]\r\n"));
    EXPECT_EQ(File("yotei.dat"), afterFirst);
    EXPECT_EQ(List().size(), 5u);
    EXPECT_EQ(List().front(), S(u8"2001年04月10日[鈴木出張]"));
    EXPECT_FALSE(MonthView(*form)->GetDayKinds(2001, 4, 5) & dkSpecialDay);
    ExpectViewsEqual();
    // No neighbour takes the selection: a second press deletes nothing more.
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), -1);
    QTest::mouseClick(DeleteEntryButton(*form), Qt::LeftButton);
    EXPECT_EQ(List().size(), 5u);

    // The hand-written line maps back to nothing: only the save happens.
    WriteFileAtomic(tmp.File("yotei.dat"), "stale");
    ScheduleList(*form)->SetItemIndex(4);
    DeleteEntryAction(*form)->trigger();
    EXPECT_EQ(File("yotei.dat"), afterFirst);
    EXPECT_EQ(List().size(), 5u);
}

TEST_F(ListCommands, ModifyKeepsTheEntryUntilApplyPutsTheNewVersionLast) {
    Start(S(kYotei), S(u8"山田\r\n"));
    const std::string old = S(u8"2001,2001,04,05,,,[山田年休]\r\n");
    const auto listBefore = List();
    script.Act([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("予定修正"));
        Activate();
        // Split as it was entered: the name User.dat knows goes into 人.
        EXPECT_EQ(PersonBox()->currentText(), QStringLiteral("山田"));
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("年休"));
        EXPECT_EQ(Picked(), "2001-04-05");
        // The entry stays in the schedule, the list and the file while the dialog is open.
        EXPECT_EQ(List(), listBefore);
        EXPECT_EQ(Store(), S(kYotei));
        Apply();
        EXPECT_FALSE(entry->isVisible());
    });
    // A double click on the line: its first click jumps, then modify opens.
    DoubleClick(ScheduleList(*form)->viewport(), LinePoint(ScheduleList(*form), 0));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(Views(*form), "2001-4-5 2001-4-5 2001-4-5");
    EXPECT_EQ(List(), listBefore);
    EXPECT_EQ(File("yotei.dat"), Without(S(kYotei), old) + old);
    ExpectViewsEqual();

    // With a changed text and date, through the menu.
    ScheduleList(*form)->SetItemIndex(0);
    script.Act([&](QDialog&) {
        ContentEdit()->setText(QStringLiteral("午後半休"));
        DatePicker()->setDate(QDate(2001, 4, 6));
        Apply();
    });
    ModifyEntryAction(*form)->trigger();
    EXPECT_EQ(File("yotei.dat"), Without(S(kYotei), old) + S(u8"2001,2001,04,06,,,[山田午後半休]\r\n"));
    EXPECT_EQ(List().front(), S(u8"2001年04月06日[山田午後半休]"));
}

// Every way out of a modify leaves the schedule as it was, whatever was typed.
TEST_F(ListCommands, AModifyCanBeLeftWithoutAChange) {
    Start(S(kYotei), S(u8"山田\r\n"));
    const struct {
        const char* Name;
        std::function<void()> Leave;
    } ways[] = {
        {"終了", [&] { QTest::mouseClick(CloseButton(), Qt::LeftButton, {}, QPoint(30, 10)); }},
        {"Escape in the person box", [&] { QTest::keyClick(PersonBox(), Qt::Key_Escape); }},
        {"Escape in the content box", [&] { QTest::keyClick(ContentEdit(), Qt::Key_Escape); }},
        {"Escape in the date picker", [&] { QTest::keyClick(DatePicker(), Qt::Key_Escape); }},
        {"the close box", [&] { entry->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        ScheduleList(*form)->SetItemIndex(2);
        script.Act([&](QDialog&) {
            Activate();
            EXPECT_TRUE(entry->windowFlags() & Qt::WindowCloseButtonHint);
            ContentEdit()->setText(QStringLiteral("別の内容"));
            way.Leave();
            EXPECT_FALSE(entry->isVisible());
        });
        ModifyEntryAction(*form)->trigger();
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(Store(), S(kYotei));
        EXPECT_EQ(File("yotei.dat"), S(kYotei));
    }
}

TEST_F(ListCommands, DeleteAndModifyActOnlyOnASelectedLineAndNameIt) {
    Start(S(kYotei), S(u8"山田\r\n"));
    // Today (11 April) has no entries: nothing is selected, nothing can be deleted.
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), -1);
    for (QWidget* w : {static_cast<QWidget*>(DeleteEntryButton(*form)), static_cast<QWidget*>(ModifyEntryButton(*form))})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(DeleteEntryAction(*form)->isEnabled());
    EXPECT_FALSE(ModifyEntryAction(*form)->isEnabled());
    QTest::mouseClick(ModifyEntryButton(*form), Qt::LeftButton);
    ModifyEntryAction(*form)->trigger();
    DeleteEntryAction(*form)->trigger();
    EXPECT_TRUE(script.Log().empty());
    EXPECT_EQ(File("yotei.dat"), S(kYotei));

    ScheduleList(*form)->SetItemIndex(1);
    EXPECT_TRUE(DeleteEntryButton(*form)->isEnabled());
    EXPECT_TRUE(ModifyEntryAction(*form)->isEnabled());
    EXPECT_EQ(DeleteEntryAction(*form)->text(), QStringLiteral("削除(&D): 2001年04月10日[鈴木出張]"));
    EXPECT_EQ(ModifyEntryAction(*form)->text(), QStringLiteral("修正(&U): 2001年04月10日[鈴木出張]"));
    EXPECT_EQ(DeleteEntryButton(*form)->toolTip(), QStringLiteral("削除: 2001年04月10日[鈴木出張]"));
    // The next new entry opens for a new entry all the same.
    script.Act([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("予定入力"));
        EXPECT_TRUE(CloseButton()->isEnabled());
        QTest::mouseClick(CloseButton(), Qt::LeftButton, {}, QPoint(30, 10));
    });
    form->AddEntry();
    EXPECT_EQ(script.Pending(), 0);
}

// The list commands act on the day shown: a day without entries leaves no
// line of another day selected for 削除.
TEST_F(ListCommands, TheListFollowsTheShownDay) {
    Start(S(kYotei) + S(u8"2001,2001,04,10,,,[山田午後出張]\r\n"), "");
    QTest::mouseClick(ScheduleList(*form)->viewport(), Qt::LeftButton, {}, LinePoint(ScheduleList(*form), 0));
    EXPECT_EQ(Views(*form), "2001-4-5 2001-4-5 2001-4-5");
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), 0);
    QTest::mouseClick(NextDayButton(*form), Qt::LeftButton);  // 6 April: nothing
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), -1);
    EXPECT_FALSE(DeleteEntryButton(*form)->isEnabled());
    DeleteEntryAction(*form)->trigger();
    EXPECT_NE(File("yotei.dat").find(S(u8"[山田年休]")), std::string::npos);
    // 10 April: its first line.
    MonthView(*form)->SetDate(2001, 4, 10);
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), 1);
    EXPECT_EQ(DeleteEntryAction(*form)->text(), QStringLiteral("削除(&D): 2001年04月10日[山田午後出張]"));
    // With a search, the first of the day's lines it shows, or none.
    form->OpenSearch();
    SearchEdit(*form)->setText(QStringLiteral("鈴木"));
    MonthView(*form)->SetDate(2001, 4, 5);
    MonthView(*form)->SetDate(2001, 4, 10);
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), 2);
    MonthView(*form)->SetDate(2001, 4, 5);
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), -1);
}

// Ctrl+Z brings a deleted entry back, Ctrl+Y deletes it again; the status
// line says each time what happened.
TEST_F(ListCommands, UndoBringsADeletedEntryBackAndRedoTakesItAgain) {
    Start(S(kYotei), "");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_FALSE(UndoAction(*form)->isEnabled());
    ScheduleList(*form)->setFocus();
    ScheduleList(*form)->SetItemIndex(2);
    DeleteEntryAction(*form)->trigger();
    const std::string gone = S(u8"2001,2001,04,12,,,[佐藤年休]\r\n");
    EXPECT_EQ(File("yotei.dat"), Without(S(kYotei), gone));
    EXPECT_EQ(StatusBar(*form)->PanelText(0),
              QStringLiteral("2001年04月12日[佐藤年休] を削除しました。Ctrl+Z で元に戻せます。"));
    EXPECT_TRUE(UndoAction(*form)->isEnabled());
    EXPECT_EQ(UndoAction(*form)->text(), QStringLiteral("元に戻す(&Z): 2001年04月12日[佐藤年休] の削除"));

    QTest::keyClick(ScheduleList(*form), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(List().size(), 6u);
    EXPECT_EQ(File("yotei.dat"), Without(S(kYotei), gone) + gone);
    EXPECT_EQ(StatusBar(*form)->PanelText(0),
              QStringLiteral("元に戻しました（2001年04月12日[佐藤年休] の削除）。Ctrl+Y でやり直せます。"));
    EXPECT_FALSE(UndoAction(*form)->isEnabled());
    EXPECT_EQ(RedoAction(*form)->text(), QStringLiteral("やり直し(&Y): 2001年04月12日[佐藤年休] の削除"));
    ExpectViewsEqual();

    // The keys work wherever the focus is in the window.
    QTest::keyClick(MonthView(*form), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(File("yotei.dat"), Without(S(kYotei), gone));
    EXPECT_FALSE(RedoAction(*form)->isEnabled());
    EXPECT_EQ(RedoAction(*form)->text(), QStringLiteral("やり直し(&Y)"));
    form->hide();
}

// Local work on a full disk: a new entry or an undo that cannot be saved is
// not kept. The error box names the file and the reason, the list, the
// status line and the undo menu stay as they were, and a restart shows the
// same list.
TEST_F(ListCommands, OnAFullDiskWhatCannotBeSavedIsNotKeptAndTheBoxSaysWhy) {
    Start(S(kYotei), S(u8"佐藤\r\n"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ScheduleList(*form)->setFocus();
    ScheduleList(*form)->SetItemIndex(2);
    DeleteEntryAction(*form)->trigger();
    const std::string gone = S(u8"2001,2001,04,12,,,[佐藤年休]\r\n");
    const std::string saved = Without(S(kYotei), gone);
    ASSERT_EQ(File("yotei.dat"), saved);
    const QString said = StatusBar(*form)->PanelText(0);
    const QString undo = UndoAction(*form)->text();
    const auto list = List();
    auto expectAsSaved = [&] {
        EXPECT_EQ(File("yotei.dat"), saved);
        EXPECT_EQ(Store(), saved);
        EXPECT_EQ(List(), list);
        ExpectViewsEqual();
        EXPECT_EQ(StatusBar(*form)->PanelText(0), said);
        EXPECT_EQ(UndoAction(*form)->text(), undo);
        EXPECT_FALSE(RedoAction(*form)->isEnabled());
    };
    const QString why = QStringLiteral("ファイル %1 を作成できません（ファイルが大きすぎます）")
                            .arg(QString::fromStdString(tmp.File("yotei.dat")));
    {
        FileSizeLimit full(1);
        script.Act([&](QDialog&) {
            Fill(QStringLiteral("佐藤"), QStringLiteral("出張"), QDate(2001, 4, 6));
            Apply();
        });
        script.Press();
        QTest::mouseClick(AddEntryButton(*form), Qt::LeftButton);
        ASSERT_EQ(script.Pending(), 0);
        EXPECT_EQ(script.Texts().last(),
                  QStringLiteral("予定を保存できなかったため、2001年04月06日[佐藤出張] の追加を取り消しました。\n\n") + why);
        expectAsSaved();

        script.Press();
        QTest::keyClick(ScheduleList(*form), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(script.Pending(), 0);
        EXPECT_EQ(script.Texts().last(),
                  QStringLiteral("予定を保存できなかったため、2001年04月12日[佐藤年休] の追加を取り消しました。\n\n") + why);
        expectAsSaved();
    }
    form->hide();

    program.reset();
    Create();
    form->Activate();
    EXPECT_EQ(List(), list);
    EXPECT_EQ(Store(), saved);
}

TEST_F(ListCommands, ClickOrKeyOnALineJumpsToItsDate) {
    Start(S(kYotei), "");
    QTest::mouseClick(ScheduleList(*form)->viewport(), Qt::LeftButton, {}, LinePoint(ScheduleList(*form), 2));
    EXPECT_EQ(Views(*form), "2001-4-12 2001-4-12 2001-4-12");
    ScheduleList(*form)->setFocus();
    QTest::keyClick(ScheduleList(*form), Qt::Key_Down);
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), 3);
    EXPECT_EQ(Views(*form), "2001-4-20 2001-4-20 2001-4-20");
    QTest::keyClick(ScheduleList(*form), Qt::Key_Down);
    EXPECT_EQ(Views(*form), "2001-5-1 2001-5-1 2001-5-1");
    EXPECT_EQ(MonthCaption(*form)->Caption(), QStringLiteral("2001年5月"));
}

// A hand-written line's date positions are no numbers: jump and modify report
// the conversion error and change nothing.
TEST_F(ListCommands, HandWrittenLineReportsTheConversionError) {
    Start(S(kYotei), "");
    const QString error = QStringLiteral("'年5\uFFFD' は整数ではありません");
    script.Press().Press();
    DoubleClick(ScheduleList(*form)->viewport(), LinePoint(ScheduleList(*form), 5));
    EXPECT_EQ(script.Texts(), QStringList({error, error}));
    EXPECT_EQ(Views(*form), "2001-4-11 2001-4-11 2001-4-11");
    EXPECT_EQ(Store(), S(kYotei));
    EXPECT_EQ(List().size(), 6u);
    EXPECT_FALSE(entry->isVisible());
}

TEST_F(ListCommands, DoubleClickOnACalendarDayOpensANewEntryOnIt) {
    Start("", S(u8"山田\r\n"));
    TWeeklyCalendar* week = WeekView(*form);
    QDate opened;
    script.Act([&](QDialog&) { opened = DatePicker()->date(); });
    // The strip shows 8 to 14 April 2001 from Sunday; row 5 is Friday the 13th.
    DoubleClick(week, week->ClientRect().topLeft() + week->RowRect(5).center());
    EXPECT_EQ(opened, QDate(2001, 4, 13));
    EXPECT_EQ(Views(*form), "2001-4-13 2001-4-13 2001-4-13");

    TMonthlyCalendar* month = MonthView(*form);
    script.Act([&](QDialog&) { opened = DatePicker()->date(); });
    // Row 1 of the grid holds the last week of March; row 5 starts on Sunday
    // the 22nd of April, and its column 3 is the 25th.
    DoubleClick(month, month->ClientRect().topLeft() + month->CellRect(3, 5).center());
    EXPECT_EQ(opened, QDate(2001, 4, 25));
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(ListCommands, ListOnlyViewAndBackWithoutTheClock) {
    Start(S(kYotei), "");
    form->resize(TMainWindow::DesignWidth, TMainWindow::DesignHeight);
    Realign(BodyPanel(*form));
    const QRect middle = ListPanel(*form)->geometry();
    program->Settings().ShowClock = false;
    DoubleClick(ListCaption(*form), QPoint(20, 8));
    EXPECT_TRUE(MonthPanel(*form)->isHidden());
    EXPECT_TRUE(WeekPanel(*form)->isHidden());
    EXPECT_TRUE(ClockColumn(*form)->isHidden());
    Realign(BodyPanel(*form));
    EXPECT_EQ(ListPanel(*form)->geometry().left(), 0);
    EXPECT_EQ(ListPanel(*form)->geometry().width(), BodyPanel(*form)->width());
    EXPECT_EQ(ListPanel(*form)->geometry().bottom() + 1, StatusBar(*form)->geometry().top());
    DoubleClick(ListCaption(*form), QPoint(20, 8));
    EXPECT_FALSE(MonthPanel(*form)->isHidden());
    EXPECT_FALSE(WeekPanel(*form)->isHidden());
    EXPECT_TRUE(ClockColumn(*form)->isHidden());
    Realign(BodyPanel(*form));
    EXPECT_EQ(ListPanel(*form)->geometry().left(), middle.left());
    EXPECT_EQ(ListPanel(*form)->geometry().height(), middle.height());
    EXPECT_GT(ListPanel(*form)->geometry().width(), middle.width());  // the clock column's room too
}

// Network mode against the real server: the commands send, and the store
// changes only through what comes back.
struct NetworkListCommands : ScheduleFixture {
    void StartNetwork(const std::string& yotei) {
        // The server keeps the schedule; the program takes it when it connects.
        ASSERT_TRUE(server.StartWith(yotei, {"--gap-ms", "20"}));
        Start(yotei, S(u8"山田\r\n"), "[NetWork]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server.Port) +
                                          "\r\nLocal=0\r\n");
        ASSERT_TRUE(WaitUntil([&] { return program->Session().Sync().Link().CanChange(); }));
        watcher = std::make_unique<Client>(server.Port);
        ASSERT_TRUE(server.WaitForLog("(2 clients)"));
    }
    ~NetworkListCommands() override { program.reset(); }

    ServerProcess server;
    std::unique_ptr<Client> watcher;
};

TEST_F(NetworkListCommands, DeleteSendsThePositionAndChangesNothingUntilTheEcho) {
    StartNetwork(S(kYotei));
    ScheduleList(*form)->SetItemIndex(3);
    DeleteEntryAction(*form)->trigger();
    EXPECT_EQ(Store(), S(kYotei));
    EXPECT_EQ(List().size(), 6u);
    ASSERT_TRUE(watcher->WaitForReads(1));
    EXPECT_EQ(watcher->Reads, std::vector<std::string>{"1," + S(u8"2,3,2001,2001,04,20,,,[田中午前半休]")});
    // The echo takes the line out here too, and the file follows.
    ASSERT_TRUE(WaitUntil([&] { return List().size() == 5u; }));
    const std::string after = Without(S(kYotei), S(u8"2001,2001,04,20,,,[田中午前半休]\r\n"));
    EXPECT_EQ(Store(), after);
    EXPECT_EQ(File("yotei.dat"), after);
    ExpectViewsEqual();
}

// A modify goes to the server as one replace; the entry stays until the
// server's change comes back, and the dialog may close without a change.
TEST_F(NetworkListCommands, ModifySendsOneReplaceAndTheEntryStaysUntilItComesBack) {
    StartNetwork(S(kYotei));
    const std::string old = S(u8"2001,2001,04,20,,,[田中午前半休]");
    ScheduleList(*form)->SetItemIndex(3);
    script.Act([&](QDialog&) {
        EXPECT_TRUE(CloseButton()->isEnabled());
        ContentEdit()->setText(QStringLiteral("田中午後半休"));
        Apply();
    });
    ModifyEntryAction(*form)->trigger();
    EXPECT_EQ(Store(), S(kYotei));
    ASSERT_TRUE(watcher->WaitForReads(2));
    EXPECT_EQ(watcher->Reads, (std::vector<std::string>{"1,2,3," + old, "1,1,," + S(u8"2001,2001,04,20,,,[田中午後半休]")}));
    ASSERT_TRUE(WaitUntil([&] { return List()[3] == S(u8"2001年04月20日[田中午後半休]"); }));
    const std::string after = Without(S(kYotei), old + "\r\n") + S(u8"2001,2001,04,20,,,[田中午後半休]\r\n");
    EXPECT_EQ(Store(), after);
    EXPECT_EQ(File("yotei.dat"), after);
    ExpectViewsEqual();

    // Closed without applying: nothing is sent, nothing changes. What the
    // program sends next is the next thing the server hears from it.
    ScheduleList(*form)->SetItemIndex(0);
    script.Act([&](QDialog&) { QTest::mouseClick(CloseButton(), Qt::LeftButton, {}, QPoint(30, 10)); });
    ModifyEntryAction(*form)->trigger();
    EXPECT_EQ(Store(), after);
    const std::string marker = MakeEntryLine(2001, 6, 1, "m");
    ASSERT_EQ(program->Session().Submit(TScheduleEdit::Add(marker)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(watcher->WaitForReads(3));
    EXPECT_EQ(watcher->Reads[2], DataMessage(AddMessage(marker)));
    ASSERT_TRUE(WaitUntil([&] { return Store() == after + marker + "\r\n"; }));
}

TEST_F(NetworkListCommands, ApplySendsTheEntryAndClosesTheDialogTheEchoAddsIt) {
    StartNetwork(S(kYotei));
    const auto listBefore = List();
    script.Act([&](QDialog&) {
        Fill(QStringLiteral("山田"), QStringLiteral("年休"), QDate(2001, 4, 6));
        Apply();
        EXPECT_FALSE(entry->isVisible());
    });
    form->AddEntry();
    EXPECT_EQ(List(), listBefore);
    EXPECT_EQ(Store(), S(kYotei));
    ASSERT_TRUE(watcher->WaitForReads(1));
    EXPECT_EQ(watcher->Reads, std::vector<std::string>{"1," + S(u8"1,,2001,2001,04,06,,,[山田年休]")});
    ASSERT_TRUE(WaitUntil([&] { return List().size() == listBefore.size() + 1; }));
    EXPECT_EQ(List()[1], S(u8"2001年04月06日[山田年休]"));
    EXPECT_EQ(File("yotei.dat"), S(kYotei) + S(u8"2001,2001,04,06,,,[山田年休]\r\n"));
    ExpectViewsEqual();
}

}  // namespace

TEST_F(ListCommands, ExportFromTheListMenuWritesThePickedFile) {
    Start(S(kYotei), "");
    // The dated entries in list order; the every-year line stays out.
    script.PickSaveFile(QString::fromStdString(tmp.File("out.csv")));
    ExportCsvAction(*form)->trigger();
    EXPECT_EQ(File("out.csv"), "\xEF\xBB\xBF日付,内容\r\n"
                               "2001/04/05,[山田年休]\r\n2001/04/10,[鈴木出張]\r\n2001/04/12,[佐藤年休]\r\n"
                               "2001/04/20,[田中午前半休]\r\n2001/05/01,[山田出張]\r\n");
    EXPECT_EQ(script.Log().back().Kind, TDialogKind::SaveFile);
    EXPECT_TRUE(script.Log().back().Folder.endsWith("kuralo.csv"));

    script.PickSaveFile(QString::fromStdString(tmp.File("out.ics")));
    ExportICalendarAction(*form)->trigger();
    const std::string ics = File("out.ics");
    EXPECT_TRUE(ics.starts_with("BEGIN:VCALENDAR\r\n"));
    std::size_t events = 0;
    for (std::size_t at = 0; (at = ics.find("BEGIN:VEVENT", at)) != std::string::npos; ++at) ++events;
    EXPECT_EQ(events, 5u);

    // Cancelled: nothing written. Unwritable: the reason, and no change.
    const std::size_t shown = script.Log().size();
    script.CancelSaveFile();
    ExportICalendarAction(*form)->trigger();
    ASSERT_EQ(script.Log().size(), shown + 1);
    EXPECT_FALSE(FileExists(script.Log().back().Folder.toStdString()));
    script.PickSaveFile(QString::fromStdString(tmp.File("no/such/out.csv"))).Press(mrOk);
    ExportCsvAction(*form)->trigger();
    EXPECT_TRUE(script.Texts().last().contains("no/such/out.csv")) << script.Texts().last().toStdString();
    EXPECT_EQ(script.Pending(), 0);
}

// With a search, an export writes the lines the list shows, and says so
// before the file is picked; each event keeps the id the whole export gives it.
TEST_F(ListCommands, ExportWithASearchWritesTheLinesTheListShows) {
    Start(S(kYotei) + S(u8"2001,2001,05,01,,,[山田出張]\r\n"), "");
    script.PickSaveFile(QString::fromStdString(tmp.File("all.ics")));
    ExportICalendarAction(*form)->trigger();
    form->OpenSearch();
    SearchEdit(*form)->setText(QStringLiteral("山田"));
    script.PickSaveFile(QString::fromStdString(tmp.File("found.csv")));
    ExportCsvAction(*form)->trigger();
    EXPECT_EQ(script.Log().back().Text, QStringLiteral("エクスポート (CSV) - 検索「山田」に合う 3 件の予定だけ"));
    EXPECT_EQ(File("found.csv"), "\xEF\xBB\xBF日付,内容\r\n"
                                 "2001/04/05,[山田年休]\r\n2001/05/01,[山田出張]\r\n2001/05/01,[山田出張]\r\n");
    script.PickSaveFile(QString::fromStdString(tmp.File("found.ics")));
    ExportICalendarAction(*form)->trigger();
    auto uids = [](const std::string& ics) {
        std::vector<std::string> ids;
        for (std::size_t at = 0; (at = ics.find("\r\nUID:", at)) != std::string::npos; ++at)
            ids.push_back(ics.substr(at + 6, ics.find("\r\n", at + 6) - at - 6));
        return ids;
    };
    const std::vector<std::string> all = uids(File("all.ics")), found = uids(File("found.ics"));
    ASSERT_EQ(all.size(), 6u);
    ASSERT_EQ(found.size(), 3u);
    for (const std::string& id : found) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
    EXPECT_NE(found[1], found[2]);  // the twin keeps an id of its own
}

namespace {

// An entry a colleague has put back already: the undo is refused, with the
// entry named, and nothing goes to the server.
TEST_F(NetworkListCommands, AnUndoOfAnEntrySomeoneChangedSinceIsRefusedWithTheReason) {
    StartNetwork(S(kYotei));
    const std::string entry = S(u8"2001,2001,04,20,,,[田中午前半休]");
    ScheduleList(*form)->SetItemIndex(3);
    DeleteEntryAction(*form)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return List().size() == 5u; }));
    EXPECT_EQ(StatusBar(*form)->PanelText(0),
              QStringLiteral("2001年04月20日[田中午前半休] を削除しました。Ctrl+Z で元に戻せます。"));
    // A colleague's program (of the older kind) puts it back meanwhile.
    watcher->Send(AddMessage(entry));
    ASSERT_TRUE(WaitUntil([&] { return List().size() == 6u; }));
    ASSERT_TRUE(watcher->WaitForReads(2));
    script.Press();
    UndoAction(*form)->trigger();
    EXPECT_EQ(script.Texts(), QStringList{QStringLiteral(
                                  "「2001年04月20日[田中午前半休]」は、すでに元に戻したときと同じになっています。")});
    const std::string marker = MakeEntryLine(2001, 6, 1, "m");
    ASSERT_EQ(program->Session().Submit(TScheduleEdit::Add(marker)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(watcher->WaitForReads(3));
    EXPECT_EQ(watcher->Reads[2], DataMessage(AddMessage(marker)));
    EXPECT_EQ(List().size(), 7u);
}

}  // namespace
