// Date navigation: the six buttons, the views kept in step, the jump dialog
// and the day calendar toggle.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTextCharFormat>

#include "app/Form3.h"
#include "platform/base/DayNumber.h"
#include "schedule/EntryLine.h"
#include "schedule/Form2.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RgnBtn.h"
#include "tests/app/MainWindowFixture.h"

namespace {

struct MainNavCase {
    const char* Name;
    int Y, M, D;
    int Button;  // 1 "<<", 2 "<", 3 "○", 4 ">", 5 ">>"
    const char* Expected;
};

const MainNavCase kMainNavCases[] = {
    // A month step keeps the day, clamped to the target month's length.
    {"PrevMonthFrom31MarchClampsTo28February", 2001, 3, 31, 1, "2001-2-28"},
    {"PrevMonthFrom31MarchInLeapYear", 2000, 3, 31, 1, "2000-2-29"},
    {"PrevMonthFrom31May", 2001, 5, 31, 1, "2001-4-30"},
    {"PrevMonthFrom31December", 2001, 12, 31, 1, "2001-11-30"},
    {"PrevMonthFromJanuaryIsDecember", 2001, 1, 15, 1, "2000-12-15"},
    {"PrevMonthFrom31JanuaryIs31December", 2001, 1, 31, 1, "2000-12-31"},
    {"NextMonthFrom31JanuaryClampsTo28February", 2001, 1, 31, 5, "2001-2-28"},
    {"NextMonthFrom31October", 2001, 10, 31, 5, "2001-11-30"},
    {"NextMonthFrom29FebruaryInLeapYear", 2000, 2, 29, 5, "2000-3-29"},
    {"NextMonthFromDecemberIsJanuary", 2001, 12, 15, 5, "2002-1-15"},
    {"PrevDayFrom1March", 2001, 3, 1, 2, "2001-2-28"},
    {"NextDayFrom28February", 2001, 2, 28, 4, "2001-3-1"},
    {"TodayFromAnywhere", 1999, 7, 7, 3, "2001-4-11"},
    {"PrevDayStopsAt1January1900", 1900, 1, 1, 2, "1900-1-1"},
    {"PrevMonthStopsInJanuary1900", 1900, 1, 20, 1, "1900-1-20"},
    {"PrevMonthWorksBefore1900", 1899, 12, 15, 1, "1899-11-15"},
    {"NextDayStopsAt31December9999", 9999, 12, 31, 4, "9999-12-31"},
    {"NextMonthStopsInDecember9999", 9999, 12, 5, 5, "9999-12-5"},
};

struct MainNavigation : MainWindowFixture, ::testing::WithParamInterface<MainNavCase> {};

}  // namespace

TEST_P(MainNavigation, MovesAllThreeViewsAndTheCaption) {
    const MainNavCase& c = GetParam();
    form->MonthlyCalendar1->SetDate(c.Y, c.M, c.D);
    form->Panel5->SetCaption("stale");  // the caption is set again even when the date stops
    TButton* buttons[] = {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5};
    QTest::mouseClick(buttons[c.Button - 1], Qt::LeftButton);
    EXPECT_EQ(Views(), Same(c.Expected));
    EXPECT_EQ(Caption(), QStringLiteral("%1年%2月").arg(form->MonthlyCalendar1->Year()).arg(form->MonthlyCalendar1->Month()));
    EXPECT_TRUE(script.Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainNavigation, ::testing::ValuesIn(kMainNavCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using MainNavigationErrors = MainWindowFixture;

TEST_F(MainNavigationErrors, TheMissingDaysOf1582ShowTheErrorAndChangeNothing) {
    const struct {
        int Y, M, D;
        TButton* Button;
    } cases[] = {{1582, 10, 15, form->Button2}, {1582, 11, 10, form->Button1}, {1582, 9, 10, form->Button5},
                 {1582, 10, 4, form->Button4}};
    for (const auto& c : cases) {
        form->MonthlyCalendar1->SetDate(c.Y, c.M, c.D);
        const std::string before = Views();
        form->Panel5->SetCaption("unchanged");
        script.Press();
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(Views(), before);
        EXPECT_EQ(Caption(), "unchanged");
        ASSERT_FALSE(script.Log().empty());
        EXPECT_EQ(script.Log().back().Text, "1582/10/5-10/14は存在しません。");
        EXPECT_EQ(script.Log().back().Type, TMsgDlgType::mtError);
    }
    EXPECT_EQ(script.Log().size(), 4u);
}

using MainSynchronisation = MainWindowFixture;

TEST_F(MainSynchronisation, AClickInTheWeekStripMovesTheMonthViewAndCaption) {
    form->resize(640, 423);
    form->MonthlyCalendar1->SetDate(2001, 4, 30);  // week of Sunday 29 April
    TWeeklyCalendar* week = form->WeeklyCalendar1;
    const QPoint row3 = week->ClientRect().topLeft() + week->RowRect(3).center();  // Wednesday 2 May
    QTest::mouseClick(week, Qt::LeftButton, {}, row3);
    EXPECT_EQ(Views(), Same("2001-5-2"));
    EXPECT_EQ(Caption(), "2001年5月");
    EXPECT_EQ(form->focusWidget(), week);
}

TEST_F(MainSynchronisation, KeysInTheDayViewMoveOnlyTheDayView) {
    form->ToolbarButton971->click();
    EXPECT_FALSE(form->DailyCalendar1->isHidden());
    EXPECT_TRUE(form->ListBox1->isHidden());
    EXPECT_EQ(form->Panel4->Caption(), "日めくりカレンダ");
    EXPECT_EQ(form->DailyCalendar1->geometry(), form->Panel3->rect().adjusted(0, 17, 0, 0));

    QTest::keyClick(form->DailyCalendar1, Qt::Key_Down);
    QTest::keyClick(form->DailyCalendar1, Qt::Key_Down);
    QTest::keyClick(form->DailyCalendar1, Qt::Key_Up);
    EXPECT_EQ(Views(), "2001-4-11 2001-4-11 2001-4-12");
    EXPECT_EQ(Caption(), "2001年4月");

    // The next change of the month view brings the day view back in step.
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_EQ(Views(), Same("2001-4-12"));

    form->ToolbarButton971->click();
    EXPECT_TRUE(form->DailyCalendar1->isHidden());
    EXPECT_FALSE(form->ListBox1->isHidden());
    EXPECT_EQ(form->Panel4->Caption(), "予定一覧");
}

using JumpDialog = MainWindowFixture;

TEST_F(JumpDialog, EnterJumpsToThePickedDate) {
    TForm3& jump = program->Form3();
    QDate shown;
    script.Act([&](QDialog&) {
        shown = jump.DateTimePicker1->date();
        jump.DateTimePicker1->setDate(QDate(2003, 2, 14));
        QTest::keyClick(jump.DateTimePicker1, Qt::Key_Return);
    });
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(shown, QDate(2001, 4, 11));
    EXPECT_EQ(Views(), Same("2003-2-14"));
    EXPECT_EQ(Caption(), "2003年2月");
    EXPECT_FALSE(jump.isVisible());
    EXPECT_EQ(script.Texts(), QStringList({"ジャンプ"}));
}

// The picker writes dates as the views do, in the Julian years too: the jump
// opens on the shown date as written and goes to the date picked.
TEST_F(JumpDialog, DatesBefore1582KeepHowTheyAreWritten) {
    TForm3& jump = program->Form3();
    form->MonthlyCalendar1->SetDate(1500, 3, 10);
    QDate shown;
    script.Act([&](QDialog&) {
        shown = jump.DateTimePicker1->date();
        jump.DateTimePicker1->setDate(QDate(1200, 5, 6));
        QTest::keyClick(jump.DateTimePicker1, Qt::Key_Return);
    });
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(shown, QDate(1500, 3, 10));
    EXPECT_EQ(Views(), Same("1200-5-6"));
    EXPECT_EQ(Caption(), "1200年5月");
}

TEST_F(JumpDialog, EscapeAndCancelLeaveEverythingAsItWas) {
    TForm3& jump = program->Form3();
    script.Act([&](QDialog&) {
        jump.DateTimePicker1->setDate(QDate(2003, 2, 14));
        QTest::keyClick(jump.DateTimePicker1, Qt::Key_Escape);
    });
    script.Act([&](QDialog&) {
        jump.DateTimePicker1->setDate(QDate(2003, 2, 14));
        QTest::mouseClick(jump.Label2, Qt::LeftButton);  // the caption ｷｬﾝｾﾙ over Button2
    });
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(form->Button6, Qt::LeftButton);
        EXPECT_EQ(Views(), Same("2001-4-11"));
        EXPECT_EQ(Caption(), "2001年4月");
        EXPECT_FALSE(jump.isVisible());
    }
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(JumpDialog, TheJumpButtonAndItsCaptionBothJump) {
    TForm3& jump = program->Form3();
    EXPECT_EQ(jump.Label3->text(), "ｼﾞｬﾝﾌﾟ");
    EXPECT_EQ(jump.Button1->geometry(), QRect(216, 8, 61, 20));
    EXPECT_EQ(jump.DateTimePicker1->geometry(), QRect(8, 32, 186, 20));
    script.Act([&](QDialog&) {
        jump.DateTimePicker1->setDate(QDate(1995, 1, 17));
        QTest::mouseClick(jump.Label3, Qt::LeftButton);
    });
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(Views(), Same("1995-1-17"));
}

TEST_F(JumpDialog, BothPickersMarkTheHolidaysOfTheMonthView) {
    for (QDateEdit* picker : {program->Form3().DateTimePicker1, program->Form2().DateTimePicker1}) {
        QCalendarWidget* calendar = picker->calendarWidget();
        calendar->setCurrentPage(2027, 2);
        // 建国記念の日 and 天皇誕生日; the day after is an ordinary Wednesday.
        for (int day : {11, 23})
            EXPECT_EQ(calendar->dateTextFormat(QDate(2027, 2, day)).foreground().color(), QColor(Qt::red)) << day;
        EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2027, 2, 24)));
        calendar->setCurrentPage(2026, 12);
        EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2026, 12, 23)));
    }
}

namespace {

// A schedule of two entries a day from January to August 2001, none on 11 to
// 13 April (today is the 11th); the list shows a dozen of its lines.
struct ListScroll : ProgramHarness {
    ListScroll() {
        std::string text;
        for (int32_t jd = DayNumberFromDate(2001, 1, 1); jd <= DayNumberFromDate(2001, 8, 31); ++jd) {
            int32_t y;
            uint8_t m, d;
            DateFromDayNumber(jd, y, m, d);
            if (m == 4 && d >= 11 && d <= 13) continue;
            text += MakeEntryLine(y, m, d, "B") + "\r\n" + MakeEntryLine(y, m, d, "A") + "\r\n";
        }
        WriteFile("yotei.dat", text);
        WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n");
        Create();
        form->FormActivate();
    }
    // The top line of the list and the one above it.
    std::string Top() const { return Line(form->ListBox1->TopIndex()); }
    std::string AboveTop() const { return Line(form->ListBox1->TopIndex() - 1); }
    std::string Line(int i) const {
        return i >= 0 && i < form->ListBox1->Count() ? form->ListBox1->Strings(i) : "none";
    }
};

}  // namespace

TEST_F(ListScroll, TheListOpensAndFollowsAtTheShownDaysFirstLine) {
    ASSERT_GT(form->ListBox1->Count(), 400);
    // Nothing on the 11th: the next day's first line.
    EXPECT_EQ(Top(), S(u8"2001年04月14日[A]"));
    EXPECT_EQ(AboveTop(), S(u8"2001年04月10日[B]"));

    QTest::mouseClick(form->Button5, Qt::LeftButton);  // >> : 11 May
    EXPECT_EQ(Top(), S(u8"2001年05月11日[A]"));
    EXPECT_EQ(AboveTop(), S(u8"2001年05月10日[B]"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);  // <
    EXPECT_EQ(Top(), S(u8"2001年05月10日[A]"));

    // A click in the week strip or the month view moves the month view.
    form->WeeklyCalendar1->SetDayNumber(DayNumberFromDate(2001, 2, 3));
    EXPECT_EQ(Top(), S(u8"2001年02月03日[A]"));
    form->MonthlyCalendar1->SetDate(2001, 1, 1);
    EXPECT_EQ(Top(), S(u8"2001年01月01日[A]"));
    EXPECT_EQ(form->ListBox1->TopIndex(), 0);

    // The jump dialog.
    TForm3& jump = program->Form3();
    script.Act([&](QDialog&) {
        jump.DateTimePicker1->setDate(QDate(2001, 7, 20));
        QTest::keyClick(jump.DateTimePicker1, Qt::Key_Return);
    });
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_EQ(Top(), S(u8"2001年07月20日[A]"));

    // After the last line: the end of the list is shown.
    form->MonthlyCalendar1->SetDate(2001, 12, 24);
    const int last = form->ListBox1->Count() - 1;
    EXPECT_TRUE(form->ListBox1->viewport()->rect().contains(form->ListBox1->LineRect(last)));
    EXPECT_GT(form->ListBox1->TopIndex(), 0);
}

TEST_F(ListScroll, AJumpFromAListLineLeavesTheListWhereItIs) {
    form->MonthlyCalendar1->SetDate(2001, 3, 1);
    const int top = form->ListBox1->TopIndex();
    form->ListBox1->SetItemIndex(top + 5);  // 3 March
    form->N1Click();
    EXPECT_EQ(form->MonthlyCalendar1->Day(), 3);
    EXPECT_EQ(form->ListBox1->TopIndex(), top);
}
