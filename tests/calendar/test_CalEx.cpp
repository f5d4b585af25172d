// The common calendar base: date and navigation, setters and their redraws,
// the day-change event, rule lists, fonts, keys and tiny sizes.
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/base/DayNumber.h"
#include "platform/base/Exception.h"
#include "tests/TestUtil.h"
#include "tests/calendar/CalExFixture.h"

namespace {

// Records redraws and day changes in the order they happen.
class ProbeCalendar : public TCustomCalendarEx {
public:
    // Logs each dayChanged as "change y-m-d". m and d are uint8_t, which std::to_string promotes
    // to an integer, so April prints as "4", unpadded, and not as a character. The sender check
    // confirms that the calendar itself emitted the signal.
    ProbeCalendar() {
        connect(this, &TCustomCalendarEx::dayChanged, this, [this](int32_t y, uint8_t m, uint8_t d) {
            EXPECT_EQ(sender(), this);
            log.push_back("change " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
        });
    }
    // Calls the base first, so "draw" is logged only after the buffer is repainted. A log with
    // "draw" before "change" therefore shows the repaint happens before dayChanged is emitted.
    void UpdateBuffer() override {
        TCustomCalendarEx::UpdateBuffer();
        log.push_back("draw");
    }
    // One list for both kinds of event, in the order they occur. Tests compare it whole against a
    // Log, so any extra redraw or signal fails them.
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Members are initialised in declaration order, so today is pinned to 2001-04-11 before the
// calendar is built and shown. They are destroyed in reverse, so the calendar goes before
// FixedToday clears the clock.
class CalendarBase : public ::testing::Test {
protected:
    FixedToday today{2001, 4, 11};
    std::unique_ptr<ProbeCalendar> cal = MakeCalendar<ProbeCalendar>(140, 100);
    // Drops whatever construction, resize and show logged, so each test sees only its own events.
    void SetUp() override { cal->log.clear(); }
};

TEST_F(CalendarBase, StartsOnTodayWithDefaults) {
    // 2452011 is the day number of 2001-04-11, as the next line checks. The holiday calendar is
    // compared by address, so the default is the one shared Empty instance.
    EXPECT_EQ(cal->DayNumber(), 2452011);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 11));
    EXPECT_EQ(cal->Color(), clWindow);
    EXPECT_TRUE(cal->AutoEquinox());
    EXPECT_TRUE(cal->AutoFurikae());
    EXPECT_EQ(&cal->Holidays(), &THolidayCalendar::Empty());
    EXPECT_TRUE(cal->Holidays().Lines().empty());
    EXPECT_EQ(cal->SpecialDayList().Count(), 0);
    EXPECT_EQ(cal->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(cal->testAttribute(Qt::WA_OpaquePaintEvent));

    auto& f = cal->Fonts();
    EXPECT_EQ(f.Weekday().Color(), clBlack);
    EXPECT_EQ(f.Saturday().Color(), clBlue);
    EXPECT_EQ(f.Sunday().Color(), clRed);
    EXPECT_EQ(f.DayOfWeek().Color(), clWhite);
    EXPECT_EQ(f.Holiday().Color(), clRed);
    EXPECT_EQ(f.SpecialDay().Color(), clGreen);
    EXPECT_EQ(f.Rokuyo().Color(), clBlack);
    EXPECT_EQ(f.Rokuyo().Height(), -13);  // 10 points
    EXPECT_FALSE(f.Synchronize());
}

TEST_F(CalendarBase, BufferIsTheClientAreaFilledWithColor) {
    // The buffer covers the client area only. Without the edge that is the whole 140x100 widget.
    // The edge takes two pixels on each side, giving 136x96 at (2,2), and after a resize to 60x30
    // the buffer follows at 56x26.
    EXPECT_EQ(cal->Buffer().size(), QSize(140, 100));
    EXPECT_EQ(cal->Buffer().pixel(70, 50), Rgb(clWindow));

    cal->SetClientEdge(true);
    EXPECT_EQ(cal->ClientRect(), QRect(2, 2, 136, 96));
    EXPECT_EQ(cal->Buffer().size(), QSize(136, 96));

    cal->resize(60, 30);
    QApplication::processEvents();
    EXPECT_EQ(cal->Buffer().size(), QSize(56, 26));
}

// Setting the current date again, whether by day number, by parts or through Today, neither
// redraws nor emits, so the log stays empty.
TEST_F(CalendarBase, EqualDateDoesNothing) {
    cal->SetDayNumber(2452011);
    cal->SetDate(2001, 4, 11);
    cal->Today();
    EXPECT_EQ(cal->log, Log{});
}

TEST_F(CalendarBase, NewDateRedrawsThenFiresOnce) {
    // A move of one day gives exactly one repaint, then one dayChanged, in that order.
    cal->SetDayNumber(2452012);
    EXPECT_EQ(cal->log, (Log{"draw", "change 2001-4-12"}));
}

// Part setters leave an impossible result alone without logging. April 31 is refused, but February
// 11 exists, so SetMonth(2) moves. From 2000-02-29, year 2001 would make 2001-02-29 and is
// refused; month 13 and day 0 are refused too, while SetDate rolls them over.
TEST_F(CalendarBase, PartSettersRefuseImpossibleDatesSilently) {
    cal->SetDay(31);      // 2001-04-31
    cal->SetMonth(2);     // 2001-02-11 exists, so this one moves
    cal->SetMonth(4);
    EXPECT_EQ(cal->log, (Log{"draw", "change 2001-2-11", "draw", "change 2001-4-11"}));
    cal->log.clear();

    cal->SetDay(30);
    EXPECT_EQ(cal->log, (Log{"draw", "change 2001-4-30"}));

    cal->SetDate(2000, 2, 29);
    cal->log.clear();
    cal->SetYear(2001);   // 2001-02-29
    cal->SetMonth(13);
    cal->SetDay(0);
    EXPECT_EQ(cal->log, Log{});
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2000, 2, 29));
}

// The days 1582-10-05 to 1582-10-14 do not exist. Landing on one throws EDateError instead of
// being refused silently, and the date stays 1582-10-04.
TEST_F(CalendarBase, MissingOctober1582RaisesAndKeepsTheDate) {
    cal->SetDate(1582, 10, 4);
    EXPECT_THROW(cal->SetDay(10), EDateError);
    EXPECT_THROW(cal->SetDate(1582, 10, 5), EDateError);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(1582, 10, 4));
}

// Holds a starting date, a navigation step as a pointer to a member taking no arguments, and the
// date the step must reach. PrintTo lets gtest print each case by its name.
struct NavCase {
    const char* name;
    int y, m, d;
    void (TCustomCalendarEx::*step)();
    int ey, em, ed;
    friend void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }
};

class Navigation : public ::testing::TestWithParam<NavCase> {
protected:
    FixedToday today{2001, 4, 11};
};

TEST_P(Navigation, Lands) {
    const auto& c = GetParam();
    // A calendar that is never shown is enough here; the step is called through the member
    // pointer.
    TCustomCalendarEx cal;
    cal.SetDate(c.y, c.m, c.d);
    (cal.*c.step)();
    EXPECT_EQ(Ymd(cal), std::make_tuple(c.ey, c.em, c.ed));
}

// Month steps keep the day and clamp it to the month's end. 2001-01-31 gives 2001-02-28, but 2000
// is a leap year, so 2000-01-31 gives 2000-02-29. Day and week steps cross months and years:
// 2001-04-28 plus seven days is 2001-05-05.
INSTANTIATE_TEST_SUITE_P(Base, Navigation, ::testing::Values(
    NavCase{"NextMonthClampsTo28", 2001, 1, 31, &TCustomCalendarEx::NextMonth, 2001, 2, 28},
    NavCase{"NextMonthLeapFebruary", 2000, 1, 31, &TCustomCalendarEx::NextMonth, 2000, 2, 29},
    NavCase{"NextMonthIntoNewYear", 2001, 12, 15, &TCustomCalendarEx::NextMonth, 2002, 1, 15},
    NavCase{"PrevMonthClamps", 2001, 3, 31, &TCustomCalendarEx::PrevMonth, 2001, 2, 28},
    NavCase{"PrevMonthIntoOldYear", 2001, 1, 10, &TCustomCalendarEx::PrevMonth, 2000, 12, 10},
    NavCase{"NextDayCrossesMonth", 2001, 4, 30, &TCustomCalendarEx::NextDay, 2001, 5, 1},
    NavCase{"PrevDayCrossesYear", 2001, 1, 1, &TCustomCalendarEx::PrevDay, 2000, 12, 31},
    NavCase{"NextWeek", 2001, 4, 28, &TCustomCalendarEx::NextWeek, 2001, 5, 5},
    NavCase{"PrevWeek", 2001, 4, 3, &TCustomCalendarEx::PrevWeek, 2001, 3, 27}),
    CaseName);

TEST_F(CalendarBase, SetDateRollsOverAndTodayReturns) {
    // SetDate normalises what the part setters refuse. Month 13 of 2001 becomes 2002-01-01, and
    // day 0 of March is the last day of February, 2001-02-28.
    cal->SetDate(2001, 13, 1);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2002, 1, 1));
    cal->SetDate(2001, 3, 0);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 2, 28));
    cal->Today();
    EXPECT_EQ(cal->DayNumber(), 2452011);
}

// Passing the values the calendar already has logs nothing, and each real change logs one draw.
// clYellow appears in the buffer's corner as pure yellow, 255,255,0.
TEST_F(CalendarBase, DisplaySettersRedrawOnlyOnChange) {
    cal->SetColor(clWindow);
    cal->SetAutoEquinox(true);
    cal->SetAutoFurikae(true);
    cal->Fonts().Weekday().SetColor(clBlack);
    EXPECT_EQ(cal->log, Log{});

    cal->SetColor(clYellow);
    EXPECT_EQ(cal->Buffer().pixel(0, 0), Rgb(255, 255, 0));
    cal->SetAutoEquinox(false);
    cal->SetAutoFurikae(false);
    cal->Fonts().Weekday().SetColor(clGray);
    EXPECT_EQ(cal->log, (Log{"draw", "draw", "draw", "draw"}));
}

// Without Synchronize, SetSunday changes the Sunday font alone. With it on, setting any one font
// copies it into every font index below cfCount, and the whole change costs a single redraw, not
// one per font.
TEST_F(CalendarBase, SynchronizedFontsCopyIntoAllSevenWithOneRedraw) {
    TFont big;
    big.SetHeight(-20);
    big.SetColor(clPurple);
    cal->Fonts().SetSunday(big);
    EXPECT_EQ(cal->Fonts().Sunday(), big);
    EXPECT_NE(cal->Fonts().Weekday(), big);
    cal->log.clear();

    cal->Fonts().SetSynchronize(true);
    cal->Fonts().SetHoliday(big);
    for (int i = 0; i < cfCount; ++i)
        EXPECT_EQ(cal->Fonts().Font(i), big) << i;
    EXPECT_EQ(cal->log, Log{"draw"});
}

// The font shows which kind wins. 2001-02-11 is a Sunday, so it gets the Sunday font until the law
// holidays make it a holiday, and a special-day entry on it outranks the holiday. With AutoEquinox
// off, an equinox gets neither the holiday font nor a name.
TEST_F(CalendarBase, DayFontFollowsTheKinds) {
    auto& f = cal->Fonts();
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 11), &f.Sunday()) << "no rules yet";

    cal->SetHolidays(LawHolidays());
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 11), &f.Holiday());   // Sunday and 建国の日
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 12), &f.Holiday());   // its substitute
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 10), &f.Saturday());
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 13), &f.Weekday());
    cal->SpecialDayList().Add(S(u8"2001,2001,02,11,,,[会議]"));
    EXPECT_EQ(&cal->GetDayFont(2001, 2, 11), &f.SpecialDay());

    EXPECT_EQ(&cal->GetDayFont(2001, 3, 20), &f.Holiday());   // vernal equinox
    EXPECT_EQ(&cal->GetDayFont(2001, 9, 24), &f.Holiday());   // after the Sunday equinox
    cal->SetAutoEquinox(false);
    EXPECT_EQ(&cal->GetDayFont(2001, 3, 20), &f.Weekday());
    EXPECT_EQ(&cal->GetDayFont(2001, 9, 24), &f.Weekday());
    EXPECT_EQ(cal->GetDayNames(2001, 3, 20), "");
}

TEST_F(CalendarBase, ListEditsReparseAndRedrawAtOnce) {
    cal->SpecialDayList().Add(S(u8"2001,2001,04,12,,,[山田年休]"));
    EXPECT_EQ(cal->log, Log{"draw"});
    EXPECT_EQ(cal->GetDayNames(2001, 4, 12), S(u8"[山田年休]"));
    EXPECT_TRUE(cal->GetDayKinds(2001, 4, 12) & dkSpecialDay);

    cal->log.clear();
    cal->SpecialDayList().BeginUpdate();
    cal->SpecialDayList().Add(S(u8"2001,2001,04,13,,,[a]"));
    cal->SpecialDayList().Delete(0);
    cal->SpecialDayList().EndUpdate();
    EXPECT_EQ(cal->log, Log{"draw"});
    EXPECT_EQ(cal->GetDayNames(2001, 4, 12), "");
    EXPECT_EQ(cal->GetDayNames(2001, 4, 13), "[a]");
}

// Every view shows the one calendar it is given, by reference; another one
// redraws at once, the same one again does nothing.
TEST_F(CalendarBase, HolidaysAreSharedAndAnotherCalendarRedraws) {
    // The rule ",,4,14,,,休" names April 14 in every year. Both views keep a reference to office,
    // as the address checks show. cal is switched back to Empty before office goes out of scope.
    const THolidayCalendar office(std::vector<std::string>{S(u8",,4,14,,,休")});
    TMonthlyCalendar other;
    cal->SetHolidays(office);
    other.SetHolidays(office);
    EXPECT_EQ(cal->log, Log{"draw"});
    EXPECT_EQ(&cal->Holidays(), &office);
    EXPECT_EQ(&other.Holidays(), &office);
    EXPECT_EQ(cal->GetDayNames(2001, 4, 14), S(u8"休"));
    EXPECT_EQ(other.GetDayNames(2001, 4, 14), S(u8"休"));
    EXPECT_TRUE(cal->GetDayKinds(2001, 4, 14) & dkHoliday);

    cal->log.clear();
    // Giving the same calendar again is recognised by address and costs no redraw.
    cal->SetHolidays(office);
    EXPECT_EQ(cal->log, Log{});
    cal->SetHolidays(THolidayCalendar::Empty());
    EXPECT_EQ(cal->log, Log{"draw"});
    EXPECT_EQ(cal->GetDayNames(2001, 4, 14), "");
    EXPECT_EQ(other.GetDayNames(2001, 4, 14), S(u8"休")) << "the other view keeps its calendar";
}

TEST_F(CalendarBase, ListAssignmentCopiesTheLines) {
    // SetSpecialDayList copies the lines. A line added to source later reaches neither the
    // calendar's list, which keeps one line, nor its day names.
    TStringList source;
    source.Add("2001,2001,04,12,,,[x]");
    cal->SetSpecialDayList(source);
    EXPECT_EQ(cal->GetDayNames(2001, 4, 12), "[x]");

    source.Add("2001,2001,04,13,,,[y]");
    EXPECT_EQ(cal->SpecialDayList().Count(), 1);
    EXPECT_EQ(cal->GetDayNames(2001, 4, 13), "");

    // Copying one calendar's list into another, as the views are fed.
    TCustomCalendarEx other;
    other.SetSpecialDayList(cal->SpecialDayList());
    EXPECT_EQ(other.GetDayNames(2001, 4, 12), "[x]");
}

// Parsing stops at the bad second line and throws EConvertError. The list still holds all three
// lines, while the items built up to the failure are drawn once.
TEST_F(CalendarBase, BadRuleLineRaisesAfterShowingWhatParsed) {
    cal->SetColor(clWhite);
    cal->log.clear();
    TStringList lines;
    lines.Add(",,4,12,,,ok");
    lines.Add("x,4,1,bad");
    lines.Add(",,4,13,,,later");
    EXPECT_THROW(cal->SetSpecialDayList(lines), EConvertError);
    EXPECT_EQ(cal->log, Log{"draw"});
    EXPECT_EQ(cal->SpecialDayList().Count(), 3);
    ASSERT_EQ(cal->SpecialDayItems().size(), 2u) << "the good line and the bad one, not the one after";
    EXPECT_EQ(cal->SpecialDayItems()[0].Name, "ok");
}

// The window must be active before keyboard focus can be checked, hence qWaitForWindowActive.
// Right, Down, Left and Up move by +1, +7, −1 and −7 days, so the date returns to 2001-04-11 with
// focus kept, and Tab still leaves for the line edit.
TEST_F(CalendarBase, ArrowsStayWithTheControlAndTabLeaves) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TMonthlyCalendar;
    auto* edit = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());

    for (auto key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up})
        QTest::keyClick(grid, key);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(Ymd(*grid), std::make_tuple(2001, 4, 11));

    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(Ymd(*grid), std::make_tuple(2001, 4, 12));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(CalendarBase, KeyPressEventsCarryTheCharacter) {
    std::vector<int> chars;
    // keyTyped passes the character by reference. Escape yields 27 and Key_A without Shift yields
    // 'a'; an arrow carries no text and emits nothing.
    QObject::connect(cal.get(), &TCustomCalendarEx::keyTyped, [&](char& key) { chars.push_back(key); });
    QTest::keyClick(cal.get(), Qt::Key_Escape);
    QTest::keyClick(cal.get(), Qt::Key_A);
    QTest::keyClick(cal.get(), Qt::Key_Right);  // no character
    EXPECT_EQ(chars, (std::vector<int>{27, 'a'}));
}

TEST_F(CalendarBase, ClickAndDoubleClickEvents) {
    int clicks = 0, doubles = 0;
    std::vector<QPoint> downs;
    QObject::connect(cal.get(), &TCustomCalendarEx::clicked, [&] { ++clicks; });
    QObject::connect(cal.get(), &TCustomCalendarEx::doubleClicked, [&] { ++doubles; });
    QObject::connect(cal.get(), &TCustomCalendarEx::mousePressed,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { downs.emplace_back(x, y); });
    // With the edge on, mousePressed reports client coordinates: the press at widget point (10,20)
    // arrives as (8,18).
    cal->SetClientEdge(true);
    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseClick(cal.get(), Qt::RightButton, {}, QPoint(10, 20));
    // A double click arrives as press, release, double-click press, release.
    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseDClick(cal.get(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(cal.get(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(clicks, 2);  // the double click's second release is no click
    EXPECT_EQ(doubles, 1);
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0], QPoint(8, 18)) << "client coordinates, inside the edge";
}

TEST(CalendarTiny, DrawsAndTakesClicksAtAnySize) {
    FixedToday today{2001, 4, 11};
    // Each size runs from nothing to a few pixels and is tried on the monthly, weekly and daily
    // views, with every extra option of the monthly grid turned on. The test checks that drawing,
    // corner clicks and a key press cause no failure.
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(3, 2), QSize(6, 5), QSize(7, 3)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        std::vector<std::unique_ptr<TCustomCalendarEx>> cals;
        cals.push_back(MakeCalendar<TMonthlyCalendar>(size.width(), size.height()));
        cals.push_back(MakeCalendar<TWeeklyCalendar>(size.width(), size.height()));
        cals.push_back(MakeCalendar<TDailyCalendar>(size.width(), size.height()));
        for (auto& cal : cals) {
            cal->SetClientEdge(true);  // leaves no client area at all
            cal->SetClientEdge(false);
            if (auto* grid = dynamic_cast<TMonthlyCalendar*>(cal.get())) {
                grid->SetShowRokuyo(true);
                grid->SetShowNeighbor(true);
                grid->SetNeighborJump(true);
            }
            cal->NextMonth();
            // isEmpty holds when a side is zero, so the 0x0 widget must have a 0x0 buffer; every
            // other size here gets a buffer matching the widget.
            EXPECT_EQ(cal->Buffer().size(), cal->size().isEmpty() ? QSize(0, 0) : cal->size());
            QTest::mouseClick(cal.get(), Qt::LeftButton, {}, QPoint(0, 0));
            // std::max keeps the far corner at (0,0) for the 0x0 size instead of (-1,-1).
            QTest::mouseClick(cal.get(), Qt::LeftButton, {},
                              QPoint(std::max(0, size.width() - 1), std::max(0, size.height() - 1)));
            QTest::keyClick(cal.get(), Qt::Key_Down);
        }
    }
}

}  // namespace
