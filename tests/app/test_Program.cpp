// The program object and the main window's layout.
#include <QApplication>
#include <QDialog>
#include <QTest>

#include "app/JumpDialog.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "skins/SkinDialog.h"
#include "tests/app/MainWindowFixture.h"

using MainProgram = MainWindowFixture;

TEST_F(MainProgram, CreatesTheFiveWindowsWithTheirCaptionsAndSizes) {
    EXPECT_EQ(form->windowTitle(), "くらろん！");
    EXPECT_EQ(form->size(), QSize(640, 423));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form->isVisible());
    const struct {
        QDialog* Dialog;
        const char* Caption;
        QSize Size;
    } dialogs[] = {{&program->EntryDialog(), "予定入力", {340, 130}},
                   {&program->JumpDialog(), "ジャンプ", {285, 67}},
                   {&program->SkinDialog(), "スキン設定", {640, 165}},
                   {&program->SettingsDialog(), "設定", {597, 199}}};  // widened: the server account beside the shortcuts
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.Dialog->windowTitle(), QString::fromUtf8(d.Caption));
        EXPECT_EQ(d.Dialog->size(), d.Size) << d.Caption;
        EXPECT_FALSE(d.Dialog->isVisible());
    }
}

// The main window comes up without waiting for the dialogs: they are made
// right after its first paint (each sooner when asked for), once, over it.
TEST_F(MainProgram, TheDialogsAreMadeRightAfterTheFirstPaint) {
    // (The activation has made the entry dialog: it wrote the person list.)
    EXPECT_EQ(form->findChild<TSkinDialog*>(), nullptr);
    EXPECT_EQ(form->findChild<TSettingsDialog*>(), nullptr);
    TJumpDialog& jump = program->JumpDialog();
    EXPECT_EQ(jump.parentWidget(), form);
    form->show();
    QTRY_VERIFY(form->findChild<TSettingsDialog*>() != nullptr);
    EXPECT_TRUE(form->Activated());
    for (QDialog* dialog : std::initializer_list<QDialog*>{&program->EntryDialog(), &program->JumpDialog(),
                                                           &program->SkinDialog(), &program->SettingsDialog()}) {
        EXPECT_EQ(dialog->parentWidget(), form);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(&program->JumpDialog(), &jump);
    EXPECT_EQ(form->findChildren<TJumpDialog*>().size(), 1);
}

// An entry added or removed redraws the views that show one of its days
// (a neighbour day of the month grid, a yearly or weekday rule as well);
// the others keep their pictures. Either way each view draws what a view
// drawn afresh draws.
TEST_F(MainProgram, AnEntryRedrawsTheViewsThatShowOneOfItsDays) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    TScheduleSession& session = program->Session();
    const auto pictures = [&] {
        return std::vector<QImage>{MonthView(*form)->Buffer().copy(), WeekView(*form)->Buffer().copy()};
    };
    const auto drawnAfresh = [&] {
        for (TCustomCalendarEx* c : std::initializer_list<TCustomCalendarEx*>{MonthView(*form), WeekView(*form)})
            c->UpdateBuffer();
        return pictures();
    };
    const std::vector<QImage> before = pictures();
    struct Case {
        const char* name;
        std::string line;
        bool month, week;  // whether it shows in each
    };
    const Case cases[] = {
        {"another year", MakeEntryLine(1996, 4, 12, S(u8"山田年休")), false, false},
        {"a neighbour day of the grid", MakeEntryLine(2001, 5, 1, S(u8"山田年休")), true, false},
        {"this week", MakeEntryLine(2001, 4, 12, S(u8"山田年休")), true, true},
        {"every year on a day of this week", ",,04,13,,," + S(u8"[記念日]"), true, true},
        {"every Monday", ",,,,2,," + S(u8"[定例会]"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.Store().Add(c.line);
        const std::vector<QImage> added = pictures();
        EXPECT_EQ(added[0] != before[0], c.month);
        EXPECT_EQ(added[1] != before[1], c.week);
        EXPECT_EQ(added, drawnAfresh());
        ASSERT_TRUE(session.Store().RemoveEntryLine(c.line));
        EXPECT_EQ(pictures(), before);
    }
}

TEST_F(MainProgram, TwoProgramsInOneProcessKeepTheirOwnFoldersAndWindows) {
    TempFolder other;
    TProgram second(other.Path());
    EXPECT_EQ(program->ProgramFolder(), tmp.Path());
    EXPECT_EQ(second.FileName("yotei.dat"), other.File("yotei.dat"));
    EXPECT_NE(&second.MainWindow(), form);
    // A date change in one program leaves the other where it was.
    MonthView(second.MainWindow())->SetDate(2002, 1, 1);
    EXPECT_EQ(Views(), Same("2001-4-11"));
    EXPECT_EQ(&second.JumpDialog().Program(), &second);
}

TEST_F(MainProgram, LaysOutThePanelsAtTheirDesignSizes) {
    auto geometryIn = [&](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    EXPECT_EQ(geometryIn(TitleStrip(*form)), QRect(0, 0, 640, 23));
    EXPECT_EQ(MonthPanel(*form)->width(), 213);
    EXPECT_EQ(ClockColumn(*form)->width(), 106);
    EXPECT_EQ(geometryIn(StatusBar(*form)), QRect(0, 404, 640, 19));
    EXPECT_EQ(geometryIn(WeekPanel(*form)).bottom(), 403);
    EXPECT_EQ(geometryIn(ListPanel(*form)).left(), 213);
    EXPECT_EQ(geometryIn(ListPanel(*form)).right(), 640 - 106 - 1);
    EXPECT_EQ(MonthCaption(*form)->geometry(), QRect(0, 0, 213, 17));
    EXPECT_EQ(ListCaption(*form)->geometry(), QRect(0, 0, 640 - 213 - 106, 17));
    EXPECT_EQ(ScheduleList(*form)->geometry(), ListPanel(*form)->rect().adjusted(0, 17, 0, 0));
    EXPECT_EQ(WeekView(*form)->geometry(), WeekPanel(*form)->rect());
    EXPECT_EQ(ClockPanel(*form)->height(), ClockPanel(*form)->width());  // the clock is square
    EXPECT_EQ(ListCaption(*form)->Caption(), "予定一覧");
    EXPECT_TRUE(DayView(*form)->isHidden());
    EXPECT_FALSE(ScheduleList(*form)->isHidden());

    // The navigation row: <<, <, ○ at the left; □, >, >> at the right.
    const int lefts[] = {0, 17, 34, 179, 196, 162};
    TButton* buttons[] = {PrevMonthButton(*form), PrevDayButton(*form), TodayButton(*form), NextDayButton(*form), NextMonthButton(*form), GoToDateButton(*form)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(geometryIn(buttons[i]), QRect(lefts[i], 51, 17, 17)) << i + 1;
    // The title text is centred on the strip.
    const QRect title = TitleLabel(*form)->geometry();
    EXPECT_EQ(title.left(), 320 - title.width() / 2);
    EXPECT_EQ(title.top(), 11 - title.height() / 2);
}

TEST_F(MainProgram, EveryControlHasItsGivenName) {
    for (const char* name :
         {"MonthPanel", "WeekPanel", "ListPanel", "ListCaption", "MonthCaption", "ClockColumn", "ClockPanel",
          "ClockCaption", "FortunePanel", "FortuneCaption", "ClientPanel", "BodyPanel", "TitleStrip", "Rgn1",
          "RgnBtn1", "RgnBtn2", "RgnBtn3", "TitleLabel", "ToolbarDock", "BasicToolbar",
          "SettingsToolbar", "StatusBar", "MonthView", "WeekView", "DayView", "ScheduleList", "Clock",
          "PrevMonthButton", "GoToDateButton", "DayViewButton", "ExitButton", "ListMenu", "TrayMenu"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(DayViewButton(*form)->toolTip(), "日めくりカレンダー表示");
    EXPECT_EQ(HelpButton(*form)->toolTip(), "ヘルプ");
    EXPECT_EQ(SettingsToolbar(*form)->DockPos(), 125);
    EXPECT_FALSE(JumpToEntryAction(*form)->isVisible());
}
