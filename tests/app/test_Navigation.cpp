// Date navigation: the six buttons, the views kept in step, the jump dialog
// and the day calendar toggle.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTextCharFormat>

#include "app/JumpDialog.h"
#include "platform/base/DayNumber.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryDialog.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RgnBtn.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/FindControl.h"

namespace {

// One row of the parameterised button test: a start date, the button to click, and the date every
// view is expected to show afterwards, in the form passed to Same.
struct MainNavCase {
    const char* Name;
    int Y, M, D;
    int Button;  // 1 "<<", 2 "<", 3 "○", 4 ">", 5 ">>"
    const char* Expected;
};

// Today in this fixture is 2001-4-11, which the TodayFromAnywhere row relies on. A month step
// clamps the day to the target month's length, so 2001-3-31 minus a month lands in a 28-day
// February and gives 28. Day steps refuse to pass 1900-1-1 and 9999-12-31, and month steps refuse
// to leave January 1900 or December 9999. The 1899 row shows that a month step before 1900 still
// works.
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

// Combines the main-window fixture with a MainNavCase parameter, so each row of kMainNavCases runs
// as its own test.
struct MainNavigation : MainWindowFixture, ::testing::WithParamInterface<MainNavCase> {};

}  // namespace

TEST_P(MainNavigation, MovesAllThreeViewsAndTheCaption) {
    const MainNavCase& c = GetParam();
    MonthView(*form)->SetDate(c.Y, c.M, c.D);
    MonthCaption(*form)->SetCaption("stale");  // the caption is set again even when the date stops
    // The array order matches the Button numbering 1 to 5, which is why the click uses index
    // c.Button - 1.
    TButton* buttons[] = {PrevMonthButton(*form), PrevDayButton(*form), TodayButton(*form), NextDayButton(*form), NextMonthButton(*form)};
    QTest::mouseClick(buttons[c.Button - 1], Qt::LeftButton);
    EXPECT_EQ(Views(), Same(c.Expected));
    // The expected caption is rebuilt from the month view's year and month after the click. For
    // example, the first row expects "2001年2月".
    EXPECT_EQ(Caption(), QStringLiteral("%1年%2月").arg(MonthView(*form)->Year()).arg(MonthView(*form)->Month()));
    // No message may be logged for any row, including the rows where the date stops at a bound.
    EXPECT_TRUE(script.Log().empty());
}

// Each instantiated test is named after the row's Name field, so names must stay unique and be
// valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Buttons, MainNavigation, ::testing::ValuesIn(kMainNavCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using MainNavigationErrors = MainWindowFixture;

// Each case would land inside 5 to 14 October 1582. For example, the day before 10-15 is 10-14,
// and a month after 9-10 is 10-10.
TEST_F(MainNavigationErrors, TheMissingDaysOf1582ShowTheErrorAndChangeNothing) {
    const struct {
        int Y, M, D;
        TButton* Button;
    } cases[] = {{1582, 10, 15, PrevDayButton(*form)}, {1582, 11, 10, PrevMonthButton(*form)}, {1582, 9, 10, NextMonthButton(*form)},
                 {1582, 10, 4, NextDayButton(*form)}};
    for (const auto& c : cases) {
        MonthView(*form)->SetDate(c.Y, c.M, c.D);
        const std::string before = Views();
        MonthCaption(*form)->SetCaption("unchanged");
        // This is armed before every click, because each click is expected to raise the error
        // message checked below.
        script.Press();
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(Views(), before);
        // The caption keeps the value set just before the click, so a refused step does not redraw
        // it.
        EXPECT_EQ(Caption(), "unchanged");
        ASSERT_FALSE(script.Log().empty());
        EXPECT_EQ(script.Log().back().Text, "1582/10/5-10/14は存在しません。");
        EXPECT_EQ(script.Log().back().Type, TMsgDlgType::mtError);
    }
    // Four cases each log exactly one message, giving four in all.
    EXPECT_EQ(script.Log().size(), 4u);
}

using MainSynchronisation = MainWindowFixture;

TEST_F(MainSynchronisation, AClickInTheWeekStripMovesTheMonthViewAndCaption) {
    // This is the window's fixed 640×423 size, so the week strip's rows sit where RowRect expects
    // them.
    form->resize(640, 423);
    MonthView(*form)->SetDate(2001, 4, 30);  // week of Sunday 29 April
    TWeeklyCalendar* week = WeekView(*form);
    // RowRect is relative to the client rectangle, so its top-left is added to get widget
    // coordinates. Counting from row 0 on Sunday 29 April, row 3 is Wednesday 2 May.
    const QPoint row3 = week->ClientRect().topLeft() + week->RowRect(3).center();  // Wednesday 2 May
    QTest::mouseClick(week, Qt::LeftButton, {}, row3);
    EXPECT_EQ(Views(), Same("2001-5-2"));
    EXPECT_EQ(Caption(), "2001年5月");
    EXPECT_EQ(form->focusWidget(), week);
}

TEST_F(MainSynchronisation, KeysInTheDayViewMoveOnlyTheDayView) {
    DayViewButton(*form)->click();
    EXPECT_FALSE(DayView(*form)->isHidden());
    EXPECT_TRUE(ScheduleList(*form)->isHidden());
    EXPECT_EQ(ListCaption(*form)->Caption(), "日めくりカレンダ");
    // The day view fills the list panel below the 17-pixel caption strip.
    EXPECT_EQ(DayView(*form)->geometry(), ListPanel(*form)->rect().adjusted(0, 17, 0, 0));

    QTest::keyClick(DayView(*form), Qt::Key_Down);
    QTest::keyClick(DayView(*form), Qt::Key_Down);
    QTest::keyClick(DayView(*form), Qt::Key_Up);
    // Only the last date moves: 11 → 12 → 13 → 12 by down, down, up, while the month and week
    // views stay on the 11th.
    EXPECT_EQ(Views(), "2001-4-11 2001-4-11 2001-4-12");
    EXPECT_EQ(Caption(), "2001年4月");

    // The next change of the month view brings the day view back in step.
    QTest::mouseClick(NextDayButton(*form), Qt::LeftButton);
    // Next day moves the month view from 4-11 to 4-12, and the day view is set to that date too.
    EXPECT_EQ(Views(), Same("2001-4-12"));

    // A second click toggles back to the schedule list and its caption.
    DayViewButton(*form)->click();
    EXPECT_TRUE(DayView(*form)->isHidden());
    EXPECT_FALSE(ScheduleList(*form)->isHidden());
    EXPECT_EQ(ListCaption(*form)->Caption(), "予定一覧");
}

using JumpDialog = MainWindowFixture;

TEST_F(JumpDialog, EnterJumpsToThePickedDate) {
    TJumpDialog& jump = program->JumpDialog();
    QDate shown;
    script.Act([&](QDialog&) {
        shown = DatePicker(jump)->date();
        DatePicker(jump)->setDate(QDate(2003, 2, 14));
        QTest::keyClick(DatePicker(jump), Qt::Key_Return);
    });
    QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
    // The picker opens on the date the views showed, not on one of its own.
    EXPECT_EQ(shown, QDate(2001, 4, 11));
    EXPECT_EQ(Views(), Same("2003-2-14"));
    EXPECT_EQ(Caption(), "2003年2月");
    EXPECT_FALSE(jump.isVisible());
    // Only one text is recorded for the whole jump.
    EXPECT_EQ(script.Texts(), QStringList({"ジャンプ"}));
}

// The picker writes dates as the views do, in the Julian years too: the jump
// opens on the shown date as written and goes to the date picked.
TEST_F(JumpDialog, DatesBefore1582KeepHowTheyAreWritten) {
    TJumpDialog& jump = program->JumpDialog();
    MonthView(*form)->SetDate(1500, 3, 10);
    QDate shown;
    script.Act([&](QDialog&) {
        shown = DatePicker(jump)->date();
        DatePicker(jump)->setDate(QDate(1200, 5, 6));
        QTest::keyClick(DatePicker(jump), Qt::Key_Return);
    });
    QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
    // QDate counts years as proleptic Gregorian, yet the picker shows the same numbers the views
    // write. The dates are therefore carried over as written, with no calendar conversion.
    EXPECT_EQ(shown, QDate(1500, 3, 10));
    EXPECT_EQ(Views(), Same("1200-5-6"));
    EXPECT_EQ(Caption(), "1200年5月");
}

// The two queued actions are consumed in order by the two clicks in the loop below.
TEST_F(JumpDialog, EscapeAndCancelLeaveEverythingAsItWas) {
    TJumpDialog& jump = program->JumpDialog();
    script.Act([&](QDialog&) {
        DatePicker(jump)->setDate(QDate(2003, 2, 14));
        QTest::keyClick(DatePicker(jump), Qt::Key_Escape);
    });
    script.Act([&](QDialog&) {
        DatePicker(jump)->setDate(QDate(2003, 2, 14));
        QTest::mouseClick(CancelCaption(jump), Qt::LeftButton);  // the caption ｷｬﾝｾﾙ over Button2
    });
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
        EXPECT_EQ(Views(), Same("2001-4-11"));
        EXPECT_EQ(Caption(), "2001年4月");
        EXPECT_FALSE(jump.isVisible());
    }
    // Zero pending actions confirms that both queued actions ran.
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(JumpDialog, TheJumpButtonAndItsCaptionBothJump) {
    TJumpDialog& jump = program->JumpDialog();
    EXPECT_EQ(JumpCaption(jump)->text(), "ｼﾞｬﾝﾌﾟ");
    // The caption label is checked as a separate control over the button, and clicking it below
    // must jump just as the button would.
    EXPECT_EQ(JumpButton(jump)->geometry(), QRect(216, 8, 61, 20));
    EXPECT_EQ(DatePicker(jump)->geometry(), QRect(8, 32, 186, 20));
    script.Act([&](QDialog&) {
        DatePicker(jump)->setDate(QDate(1995, 1, 17));
        QTest::mouseClick(JumpCaption(jump), Qt::LeftButton);
    });
    QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
    EXPECT_EQ(Views(), Same("1995-1-17"));
}

TEST_F(JumpDialog, BothPickersMarkTheHolidaysOfTheMonthView) {
    for (QDateEdit* picker :
         {DatePicker(program->JumpDialog()), Control<QDateEdit>(program->EntryDialog(), "DatePicker")}) {
        QCalendarWidget* calendar = picker->calendarWidget();
        // Pages are months, so this shows February 2027.
        calendar->setCurrentPage(2027, 2);
        // 建国記念の日 and 天皇誕生日; the day after is an ordinary Wednesday.
        for (int day : {11, 23})
            EXPECT_EQ(calendar->dateTextFormat(QDate(2027, 2, day)).foreground().color(), QColor(Qt::red)) << day;
        // An ordinary day has no text format entry at all, not merely a black one.
        EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2027, 2, 24)));
        calendar->setCurrentPage(2026, 12);
        // In December 2026, the 23rd is not marked as a holiday.
        EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2026, 12, 23)));
    }
}

namespace {

// A schedule of two entries a day from January to August 2001, none on 11 to
// 13 April (today is the 11th); the list shows a dozen of its lines.
struct ListScroll : ProgramHarness {
    // The files are written before Create, so the program reads them when it starts.
    ListScroll() {
        std::string text;
        // Day numbers step one day at a time from 1 January to 31 August, so month ends and
        // February need no special handling.
        for (int32_t jd = DayNumberFromDate(2001, 1, 1); jd <= DayNumberFromDate(2001, 8, 31); ++jd) {
            int32_t y;
            uint8_t m, d;
            DateFromDayNumber(jd, y, m, d);
            if (m == 4 && d >= 11 && d <= 13) continue;
            // Each day is written B before A, but the list shows A first. This shows the list
            // orders a day's entries itself rather than keeping file order.
            text += MakeEntryLine(y, m, d, "B") + "\r\n" + MakeEntryLine(y, m, d, "A") + "\r\n";
        }
        WriteFile("yotei.dat", text);
        WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n");
        Create();
        form->Activate();
    }
    // The top line of the list and the one above it.
    std::string Top() const { return Line(ScheduleList(*form)->TopIndex()); }
    // Line returns "none" for an index outside the list, so AboveTop at index 0 reads "none"
    // instead of failing.
    std::string AboveTop() const { return Line(ScheduleList(*form)->TopIndex() - 1); }
    std::string Line(int i) const {
        return i >= 0 && i < ScheduleList(*form)->Count() ? ScheduleList(*form)->Strings(i) : "none";
    }
};

}  // namespace

TEST_F(ListScroll, TheListOpensAndFollowsAtTheShownDaysFirstLine) {
    // 243 days minus the three skipped April days, at two lines each, gives 480 lines. That is
    // well beyond the dozen visible, so scrolling is real.
    ASSERT_GT(ScheduleList(*form)->Count(), 400);
    // Nothing on the 11th: the next day's first line.
    EXPECT_EQ(Top(), S(u8"2001年04月14日[A]"));
    EXPECT_EQ(AboveTop(), S(u8"2001年04月10日[B]"));

    // A month step from 4-11 gives 5-11, whose A line must now be at the top.
    QTest::mouseClick(NextMonthButton(*form), Qt::LeftButton);  // >> : 11 May
    EXPECT_EQ(Top(), S(u8"2001年05月11日[A]"));
    EXPECT_EQ(AboveTop(), S(u8"2001年05月10日[B]"));
    QTest::mouseClick(PrevDayButton(*form), Qt::LeftButton);  // <
    EXPECT_EQ(Top(), S(u8"2001年05月10日[A]"));

    // A click in the week strip or the month view moves the month view.
    WeekView(*form)->SetDayNumber(DayNumberFromDate(2001, 2, 3));
    EXPECT_EQ(Top(), S(u8"2001年02月03日[A]"));
    MonthView(*form)->SetDate(2001, 1, 1);
    EXPECT_EQ(Top(), S(u8"2001年01月01日[A]"));
    // 1 January's A line is the first line of the list, so the top index is 0.
    EXPECT_EQ(ScheduleList(*form)->TopIndex(), 0);

    // The jump dialog.
    TJumpDialog& jump = program->JumpDialog();
    script.Act([&](QDialog&) {
        DatePicker(jump)->setDate(QDate(2001, 7, 20));
        QTest::keyClick(DatePicker(jump), Qt::Key_Return);
    });
    QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
    EXPECT_EQ(Top(), S(u8"2001年07月20日[A]"));

    // After the last line: the end of the list is shown.
    MonthView(*form)->SetDate(2001, 12, 24);
    const int last = ScheduleList(*form)->Count() - 1;
    EXPECT_TRUE(ScheduleList(*form)->viewport()->rect().contains(ScheduleList(*form)->LineRect(last)));
    EXPECT_GT(ScheduleList(*form)->TopIndex(), 0);
}

TEST_F(ListScroll, AJumpFromAListLineLeavesTheListWhereItIs) {
    MonthView(*form)->SetDate(2001, 3, 1);
    const int top = ScheduleList(*form)->TopIndex();
    // From 3-1's A line at top, the offsets 0 to 5 run 1A, 1B, 2A, 2B, 3A, 3B, so top + 5 is a 3
    // March entry.
    ScheduleList(*form)->SetItemIndex(top + 5);  // 3 March
    // The month view goes to the selected entry's date, but the list's top line must stay put.
    form->JumpToEntryDate();
    EXPECT_EQ(MonthView(*form)->Day(), 3);
    EXPECT_EQ(ScheduleList(*form)->TopIndex(), top);
}
