// The program object and the main window's layout.
#include <QApplication>
#include <QDialog>
#include <QTest>

#include "app/Form3.h"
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
                   {&program->Form3(), "ジャンプ", {285, 67}},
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
    TForm3& jump = program->Form3();
    EXPECT_EQ(jump.parentWidget(), form);
    form->show();
    QTRY_VERIFY(form->findChild<TSettingsDialog*>() != nullptr);
    EXPECT_TRUE(form->Activated());
    for (QDialog* dialog : std::initializer_list<QDialog*>{&program->EntryDialog(), &program->Form3(),
                                                           &program->SkinDialog(), &program->SettingsDialog()}) {
        EXPECT_EQ(dialog->parentWidget(), form);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(&program->Form3(), &jump);
    EXPECT_EQ(form->findChildren<TForm3*>().size(), 1);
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
        return std::vector<QImage>{form->MonthlyCalendar1->Buffer().copy(), form->WeeklyCalendar1->Buffer().copy()};
    };
    const auto drawnAfresh = [&] {
        for (TCustomCalendarEx* c : std::initializer_list<TCustomCalendarEx*>{form->MonthlyCalendar1, form->WeeklyCalendar1})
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
    EXPECT_NE(&second.Form1(), form);
    // A date change in one program leaves the other where it was.
    second.Form1().MonthlyCalendar1->SetDate(2002, 1, 1);
    EXPECT_EQ(Views(), Same("2001-4-11"));
    EXPECT_EQ(&second.Form3().Program(), &second);
}

TEST_F(MainProgram, LaysOutThePanelsAtTheirDesignSizes) {
    auto geometryIn = [&](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    EXPECT_EQ(geometryIn(form->Panel13), QRect(0, 0, 640, 23));
    EXPECT_EQ(form->Panel1->width(), 213);
    EXPECT_EQ(form->Panel6->width(), 106);
    EXPECT_EQ(geometryIn(form->StatusBar1), QRect(0, 404, 640, 19));
    EXPECT_EQ(geometryIn(form->Panel2).bottom(), 403);
    EXPECT_EQ(geometryIn(form->Panel3).left(), 213);
    EXPECT_EQ(geometryIn(form->Panel3).right(), 640 - 106 - 1);
    EXPECT_EQ(form->Panel5->geometry(), QRect(0, 0, 213, 17));
    EXPECT_EQ(form->Panel4->geometry(), QRect(0, 0, 640 - 213 - 106, 17));
    EXPECT_EQ(form->ListBox1->geometry(), form->Panel3->rect().adjusted(0, 17, 0, 0));
    EXPECT_EQ(form->WeeklyCalendar1->geometry(), form->Panel2->rect());
    EXPECT_EQ(form->Panel7->height(), form->Panel7->width());  // the clock is square
    EXPECT_EQ(form->Panel4->Caption(), "予定一覧");
    EXPECT_TRUE(form->DailyCalendar1->isHidden());
    EXPECT_FALSE(form->ListBox1->isHidden());

    // The navigation row: <<, <, ○ at the left; □, >, >> at the right.
    const int lefts[] = {0, 17, 34, 179, 196, 162};
    TButton* buttons[] = {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5, form->Button6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(geometryIn(buttons[i]), QRect(lefts[i], 51, 17, 17)) << i + 1;
    // The title text is centred on the strip.
    const QRect title = form->Label1->geometry();
    EXPECT_EQ(title.left(), 320 - title.width() / 2);
    EXPECT_EQ(title.top(), 11 - title.height() / 2);
}

TEST_F(MainProgram, EveryControlHasItsGivenName) {
    for (const char* name :
         {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6", "Panel7", "Panel8", "Panel9", "Panel10",
          "Panel11", "Panel12", "Panel13", "Rgn1", "RgnBtn1", "RgnBtn2", "RgnBtn3", "Label1", "Dock971",
          "Toolbar971", "Toolbar972", "StatusBar1", "MonthlyCalendar1", "WeeklyCalendar1", "DailyCalendar1",
          "ListBox1", "Clock1", "Button1", "Button6", "ToolbarButton971", "ToolbarButton979", "PopupMenu1",
          "PopupMenu2"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(form->ToolbarButton971->toolTip(), "日めくりカレンダー表示");
    EXPECT_EQ(form->ToolbarButton978->toolTip(), "ヘルプ");
    EXPECT_EQ(form->Toolbar972->DockPos(), 125);
    EXPECT_FALSE(form->N1->isVisible());
}
