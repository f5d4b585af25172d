// The month grid: geometry, the rows of a month, drawing colours, rokuyo
// strips, clicks and keys.
#include <string>
#include <vector>

#include "platform/base/DayNumber.h"
#include "tests/TestUtil.h"
#include "tests/calendar/CalExFixture.h"

namespace {

// The cell that shows day j in the current grid.
TGridCell CellOf(const TMonthlyCalendar& cal, int32_t j) {
    // Row 0 is the weekday header, so the first row of days is row 1. With index = 9 the day sits
    // at column 2, row 2.
    const int index = j - cal.FirstCellDay();
    return {index % 7, index / 7 + 1};
}

QRect RectOf(const TMonthlyCalendar& cal, int32_t j) {
    const TGridCell c = CellOf(cal, j);
    return cal.CellRect(c.Col, c.Row);
}

// Copies the drawn pixels of one cell so that two cells can be compared as images.
QImage Crop(const TMonthlyCalendar& cal, int col, int row) { return cal.Buffer().copy(cal.CellRect(col, row)); }

// Counts UpdateBuffer calls, so a test can tell whether a setter redrew.
class CountingGrid : public TMonthlyCalendar {
public:
    void UpdateBuffer() override {
        TMonthlyCalendar::UpdateBuffer();
        ++draws;
    }
    int draws = 0;
};

TEST(MonthlyGeometry, CellsTileTheClientArea) {
    // Each tuple is width, height and row count; sizes with cells of one pixel or less and uneven
    // divisions are included.
    for (auto [w, h, rows] : {std::tuple{213, 180, 7}, {100, 70, 6}, {7, 5, 5}, {300, 301, 7}, {50, 13, 6}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < 7; ++col) {
                const QRect r = TMonthlyCalendar::CellRectFor(w, h, rows, col, row);
                const QRect left = col ? TMonthlyCalendar::CellRectFor(w, h, rows, col - 1, row) : QRect(0, 0, 0, 0);
                const QRect above = row ? TMonthlyCalendar::CellRectFor(w, h, rows, col, row - 1) : QRect(0, 0, 0, 0);
                // Each cell starts where the one on its left and the one above end; the first
                // column and row compare against an empty rect, so they start at 0.
                EXPECT_EQ(r.left(), left.left() + left.width());
                EXPECT_EQ(r.top(), above.top() + above.height());
            }
        }
        // The last cell ends exactly at the client width and height, so the rounding remainder
        // stays inside the grid.
        const QRect last = TMonthlyCalendar::CellRectFor(w, h, rows, 6, rows - 1);
        EXPECT_EQ(last.left() + last.width(), w);
        EXPECT_EQ(last.top() + last.height(), h);
    }
    // 213 wide, 180 high, seven rows: columns at 0 30 60 91 121 152 182, rows at 0 25 51 77 102 128 154.
    EXPECT_EQ(TMonthlyCalendar::CellRectFor(213, 180, 7, 3, 3), QRect(91, 77, 30, 25));
    // The last cell takes what is left: 213 - 182 = 31 and 180 - 154 = 26. The listed starts equal
    // col*213/7 and row*180/7 rounded down, e.g. 3*213/7 = 91.3 gives 91.
    EXPECT_EQ(TMonthlyCalendar::CellRectFor(213, 180, 7, 6, 6), QRect(182, 154, 31, 26));
}

TEST(MonthlyGeometry, PointsMapToCells) {
    using G = TGridCell;
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(213, 180, 7, 0, 0), (G{0, 0}));
    // x 29 is still in column 0 (columns are 30 wide), and y 25 is the first pixel of row 1.
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(213, 180, 7, 29, 25), (G{0, 1}));
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(213, 180, 7, 30, 24), (G{1, 0}));
    // Beyond seven column widths (7 x 30) and seven row heights (7 x 25).
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(213, 180, 7, 212, 179), (G{6, 6}));
    // Cells of zero size still give a cell inside the grid.
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(5, 3, 7, 4, 2), (G{4, 2}));
    // With no client area at all the point still maps to cell 0, 0.
    EXPECT_EQ(TMonthlyCalendar::CellAtFor(0, 0, 6, 0, 0), (G{0, 0}));
}

// The flags and first day of the week go in; the first cell, the row count including the header,
// and the last cell are expected.
struct GridCase {
    const char* name;
    int y, m;
    bool autoResize, firstRowFirstDay, lastRowLastDay;
    TDayOfWeek firstDay;
    int fy, fm, fd;  // first cell
    int rows;
    int ly, lm, ld;  // last cell
    friend void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }
};

class MonthGrid : public ::testing::TestWithParam<GridCase> {
protected:
    FixedToday today{2001, 4, 11};
};

TEST_P(MonthGrid, RowsAndDays) {
    const auto& c = GetParam();
    auto cal = MakeCalendar<TMonthlyCalendar>(210, 210);
    // Day 10 only selects the month; the grid depends on year and month and the flags set after
    // it.
    cal->SetDate(c.y, c.m, 10);
    cal->SetAutoResize(c.autoResize);
    cal->SetFirstRowFirstDay(c.firstRowFirstDay);
    cal->SetLastRowLastDay(c.lastRowLastDay);
    cal->SetFirstDayOfWeek(c.firstDay);

    EXPECT_EQ(cal->RowCount(), c.rows);
    EXPECT_EQ(cal->FirstCellDay(), J(c.fy, c.fm, c.fd));
    // Column 6 of the last row is the last cell drawn.
    EXPECT_EQ(cal->CellDay(6, c.rows - 1), J(c.ly, c.lm, c.ld));

    // The drawing uses the same rows: the navy header is one row high.
    const int headerHeight = 210 / c.rows;
    // The header is client height / rows: 7 rows give 30 pixels, so pixel row 29 is still navy and
    // row 30 belongs to the first week.
    EXPECT_EQ(cal->Buffer().pixel(0, headerHeight - 1), Rgb(clNavy));
    EXPECT_NE(cal->Buffer().pixel(0, headerHeight), Rgb(clNavy));
}

// February 2015 starts on a Sunday and has exactly four weeks. Without FirstRowFirstDay a whole
// week of January precedes it, and without LastRowLastDay a whole week of March follows, giving 4
// + 2 + 1 = 7 rows. March 2025 needs six week rows either way, so the flags change nothing. With
// Monday first, February 2015 spans five weeks from 01-26.
INSTANTIATE_TEST_SUITE_P(Monthly, MonthGrid, ::testing::Values(
    GridCase{"Feb2015", 2015, 2, true, false, false, dowSun, 2015, 1, 25, 7, 2015, 3, 7},
    GridCase{"Feb2015BothFlags", 2015, 2, true, true, true, dowSun, 2015, 2, 1, 5, 2015, 2, 28},
    GridCase{"Feb2015FirstRowFirstDay", 2015, 2, true, true, false, dowSun, 2015, 2, 1, 6, 2015, 3, 7},
    GridCase{"Feb2015LastRowLastDay", 2015, 2, true, false, true, dowSun, 2015, 1, 25, 6, 2015, 2, 28},
    GridCase{"Mar2025", 2025, 3, true, false, false, dowSun, 2025, 2, 23, 7, 2025, 4, 5},
    GridCase{"Mar2025BothFlags", 2025, 3, true, true, true, dowSun, 2025, 2, 23, 7, 2025, 4, 5},
    GridCase{"Mar2025FirstRowFirstDay", 2025, 3, true, true, false, dowSun, 2025, 2, 23, 7, 2025, 4, 5},
    GridCase{"Mar2025LastRowLastDay", 2025, 3, true, false, true, dowSun, 2025, 2, 23, 7, 2025, 4, 5},
    GridCase{"Feb2015FixedRows", 2015, 2, false, false, true, dowSun, 2015, 1, 25, 7, 2015, 3, 7},
    GridCase{"Feb2015FixedRowsFirstDay", 2015, 2, false, true, true, dowSun, 2015, 2, 1, 7, 2015, 3, 14},
    GridCase{"Feb2015Monday", 2015, 2, true, false, false, dowMon, 2015, 1, 26, 6, 2015, 3, 1}),
    CaseName);

class Monthly : public ::testing::Test {
protected:
    FixedToday today{2001, 4, 11};
    // 60 pixels per column; seven rows of 60 pixels.
    std::unique_ptr<TMonthlyCalendar> cal = [] {
        // 420 / 7 gives 60-pixel cells.
        auto c = MakeCalendar<TMonthlyCalendar>(420, 420);
        UseLargeFonts(*c);
        return c;
    }();
};

TEST_F(Monthly, HeaderNamesFollowFirstDayOfWeek) {
    auto mon = MakeCalendar<TMonthlyCalendar>(420, 420);
    UseLargeFonts(*mon);
    mon->SetFirstDayOfWeek(dowMon);
    // With Monday first, cell 0 of the header shows what the Sunday-first header shows in cell 1,
    // and Sunday moves to the end.
    EXPECT_EQ(Crop(*mon, 0, 0), Crop(*cal, 1, 0)) << "Monday first";
    EXPECT_EQ(Crop(*mon, 6, 0), Crop(*cal, 0, 0)) << "Sunday last";
    // The two header cells differ, so the equalities above compare real content.
    EXPECT_NE(Crop(*cal, 0, 0), Crop(*cal, 1, 0));
    EXPECT_GT(CountColour(cal->Buffer(), cal->CellRect(0, 0), Rgb(clNavy)), 0);
    EXPECT_GT(CountColour(cal->Buffer(), cal->CellRect(0, 0), Rgb(clWhite)), 0) << "white names";

    cal->SetDayOfWeekBkColor(clMaroon);
    // The header is redrawn in the new colour at once.
    EXPECT_EQ(cal->Buffer().pixel(0, 0), Rgb(clMaroon));
}

TEST_F(Monthly, SelectedCellIsInvertedInItsFontColour) {
    cal->SetColor(clYellow);
    cal->SetHolidays(LawHolidays());
    cal->SpecialDayList().Add(S(u8"2001,2001,04,12,,,[会議]"));

    // The selected cell is filled in the colour its number would otherwise be drawn in: black on
    // weekdays, red on Sundays and holidays, blue on Saturdays, green for a schedule entry.
    struct Case { int day; TColor fill; } cases[] = {
        {11, clBlack},   // Wednesday
        {8, clRed},      // Sunday
        {14, clBlue},    // Saturday
        {30, clRed},     // substitute for みどりの日
        {12, clGreen},   // schedule entry
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.day);
        cal->SetDate(2001, 4, c.day);
        // The cell of the selected day; all four corners must carry the fill.
        const QRect r = RectOf(*cal, cal->DayNumber());
        for (QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_EQ(cal->Buffer().pixel(p), Rgb(c.fill));
        EXPECT_GT(CountColour(cal->Buffer(), r, Rgb(clYellow)), 0) << "the number in the background colour";
        // Other cells keep the background.
        const QRect next = RectOf(*cal, cal->DayNumber() + (c.day > 20 ? -7 : 7));
        EXPECT_EQ(cal->Buffer().pixel(next.topLeft()), Rgb(clYellow));
    }
}

// Today keeps a frame of its own wherever the selection is; a holiday that
// holds an entry keeps a red corner, its figure being in the entry's colour.
TEST_F(Monthly, TodayAndHolidaysWithEntriesKeepTheirMarks) {
    cal->SetColor(clWhite);
    cal->SetHolidays(LawHolidays());
    cal->SpecialDayList().Add(S(u8"2001,2001,04,29,,,[会議]"));  // みどりの日, a Sunday
    cal->SpecialDayList().Add(S(u8"2001,2001,04,12,,,[会議]"));  // an ordinary Thursday
    cal->SetDate(2001, 4, 20);
    const QRgb orange = qRgb(0xFF, 0x8C, 0x00);
    const QRect today = RectOf(*cal, J(2001, 4, 11));
    // No orange appears in today's cell until SetMarkToday is on.
    EXPECT_EQ(CountColour(cal->Buffer(), today, orange), 0) << "off by default";
    const QRect holiday = RectOf(*cal, J(2001, 4, 29)), entry = RectOf(*cal, J(2001, 4, 12));
    // One pixel inside the top-right corner of the holiday's cell.
    const QPoint corner = holiday.topRight() + QPoint(-1, 1);
    const QRgb before = cal->Buffer().pixel(corner);

    cal->SetMarkToday(true);
    cal->SetMarkHolidays(true);
    // More orange pixels than four runs of half a 60-pixel side.
    EXPECT_GT(CountColour(cal->Buffer(), today, orange), 4 * 30) << "a frame all round";
    for (int day : {12, 20, 29}) EXPECT_EQ(CountColour(cal->Buffer(), RectOf(*cal, J(2001, 4, day)), orange), 0) << day;
    EXPECT_EQ(cal->Buffer().pixel(corner), Rgb(clRed));
    EXPECT_NE(before, Rgb(clRed));
    // The top-right quarter of the ordinary day with an entry has no red.
    EXPECT_EQ(CountColour(cal->Buffer(), entry.adjusted(entry.width() / 2, 0, 0, -entry.height() / 2), Rgb(clRed)), 0)
        << "an entry on an ordinary day has no corner";
    // Selected, today keeps its frame over the inverted cell.
    cal->SetDate(2001, 4, 11);
    EXPECT_GT(CountColour(cal->Buffer(), today, orange), 4 * 30);
}

TEST_F(Monthly, NeighbourDaysAreTintedOrBlank) {
    cal->SetShowNeighbor(true);
    // The years are left empty, so January 25 is a holiday; in the February 2015 grid it is a
    // neighbour day.
    const THolidayCalendar holidays(std::vector<std::string>{S(u8",,1,25,,,休")});  // 2015-01-25 is a Sunday
    cal->SetHolidays(holidays);
    cal->SpecialDayList().Add("2015,2015,3,2,,,[x]");
    cal->SetColor(clWhite);
    cal->SetDate(2015, 2, 10);
    const QRect sundayHoliday = RectOf(*cal, J(2015, 1, 25));
    const QRect plainMonday = RectOf(*cal, J(2015, 3, 3));
    const QRect specialMonday = RectOf(*cal, J(2015, 3, 2));
    const QImage& b = cal->Buffer();

    // The neighbour Sunday holiday is drawn in a light red tint, 255, 192, 192.
    EXPECT_GT(CountColour(b, sundayHoliday, Rgb(255, 192, 192)), 0);
    EXPECT_GT(CountColour(b, plainMonday, Rgb(192, 192, 192)), 0) << "black OR silver";
    EXPECT_GT(CountColour(b, specialMonday, Rgb(192, 192, 192)), 0) << "green OR silver";
    // Nothing darker than the tint: the plain colours are not used.
    for (const QRect& r : {sundayHoliday, plainMonday, specialMonday})
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = b.pixel(x, y);
                // Every pixel of these cells has green and blue of at least 192, so no
                // full-strength colour was used.
                EXPECT_TRUE(qGreen(p) >= 192 && qBlue(p) >= 192) << x << "," << y;
            }

    cal->SetShowNeighbor(false);
    // With neighbours hidden, their cells carry no ink, while a day of February still does.
    EXPECT_EQ(InkCount(cal->Buffer(), sundayHoliday, Rgb(clWhite)), 0);
    EXPECT_EQ(InkCount(cal->Buffer(), plainMonday, Rgb(clWhite)), 0);
    EXPECT_GT(InkCount(cal->Buffer(), RectOf(*cal, J(2015, 2, 2)), Rgb(clWhite)), 0);
}

TEST_F(Monthly, RokuyoStripUnderTheDay) {
    // 280 / 7 gives 40 by 40 cells.
    auto tall = MakeCalendar<TMonthlyCalendar>(280, 280);  // cells 40 x 40
    tall->SetColor(clWhite);
    const QRgb white = Rgb(clWhite);
    const auto strip = [&](int32_t day) {
        const QRect r = RectOf(*tall, day);
        // The bottom 13 pixel rows of the day's cell.
        return QRect(r.left(), r.bottom() - 12, r.width(), 13);  // the Rokuyo font is 13 high
    };
    const auto upper = [&](int32_t day) {
        const QRect r = RectOf(*tall, day);
        // The rest of the cell above the strip, where the number stays.
        return QRect(r.left(), r.top(), r.width(), r.height() - 13);
    };
    const int32_t day = J(2001, 4, 18);

    EXPECT_EQ(InkCount(tall->Buffer(), strip(day), white), 0) << "off by default";
    // How far the ink's middle lies below the cell's middle.
    const auto drop = [&](int32_t d) {
        return InkBounds(tall->Buffer(), RectOf(*tall, d), white).center().y() - RectOf(*tall, d).center().y();
    };
    // Measured before rokuyo is switched on; the number starts centred within two pixels.
    const int centredDrop = drop(day);
    EXPECT_LE(std::abs(centredDrop), 2);

    tall->SetShowRokuyo(true);
    EXPECT_GT(InkCount(tall->Buffer(), strip(day), white), 0);
    const QRect raised = InkBounds(tall->Buffer(), upper(day), white);
    // The number's ink is now more than four pixels above the cell's middle.
    EXPECT_LT(raised.center().y(), RectOf(*tall, day).center().y() - 4) << "the number moves up";

    // A neighbour's rokuyo is tinted like its number.
    tall->SetShowNeighbor(true);
    const int32_t neighbour = J(2001, 3, 25);
    EXPECT_GT(InkCount(tall->Buffer(), strip(neighbour), white), 0);
    // The neighbour's strip has no black, so it is tinted.
    EXPECT_EQ(CountColour(tall->Buffer(), strip(neighbour), Rgb(clBlack)), 0);

    // Before the carried lunisolar table and after it the rokuyo is computed
    // and printed all the same.
    struct Shown { int y, m, d, otherDay; };
    for (const Shown& s : {Shown{1989, 11, 15, 22}, Shown{2026, 12, 12, 23}}) {
        tall->SetDate(s.y, s.m, s.d);
        // Another day of the month shown, checked for the strip and the raised number.
        const int32_t other = J(s.y, s.m, s.otherDay);
        EXPECT_GT(InkCount(tall->Buffer(), strip(other), white), 0) << s.y;
        EXPECT_LT(InkBounds(tall->Buffer(), upper(other), white).center().y(), RectOf(*tall, other).center().y() - 4)
            << s.y;
    }
}

TEST_F(Monthly, SettersRedrawOnlyOnChange) {
    auto grid = MakeCalendar<CountingGrid>(210, 210);
    // Creating the grid already drew it, so the count restarts from zero.
    grid->draws = 0;
    // These four calls set values already in effect, so none draws.
    grid->SetShowRokuyo(false);
    grid->SetFirstDayOfWeek(dowSun);
    grid->SetNeighborColor(clSilver);
    // Neighbour jump only affects clicks, so turning it on and off draws nothing.
    grid->SetNeighborJump(true);
    grid->SetNeighborJump(false);
    EXPECT_EQ(grid->draws, 0);
    grid->SetShowRokuyo(true);
    grid->SetShowNeighbor(true);
    grid->SetAutoResize(false);
    grid->SetLastRowLastDay(true);
    grid->SetFirstRowFirstDay(true);
    grid->SetFirstDayOfWeek(dowSat);
    grid->SetDayOfWeekBkColor(clBlack);
    grid->SetNeighborColor(clGray);
    // Each of the eight calls after the check changed a value and drew once.
    EXPECT_EQ(grid->draws, 8);
}

// Off the screen (a window still being made) the setters only note that a
// redraw is due: the picture is drawn once, when asked for or when shown,
// and is what a calendar on the screen draws.
TEST_F(Monthly, OffTheScreenItDrawsOnceWhenAskedOrShown) {
    // The same setup is applied to both calendars, so their pictures can be compared.
    auto set = [](TMonthlyCalendar& c, uint8_t day) {
        c.SetClientEdge(false);
        c.resize(213, 200);
        c.SetHolidays(LawHolidays());
        c.SetShowRokuyo(true);
        c.SetMarkToday(true);
        c.SetDate(2001, 4, day);
    };
    // Made directly and never shown, unlike MakeCalendar's calendar.
    CountingGrid hidden;
    set(hidden, 20);
    EXPECT_EQ(hidden.draws, 0);
    auto shown = MakeCalendar<TMonthlyCalendar>(213, 200);
    set(*shown, 20);
    // Asking for Buffer draws the pending picture, which matches the one drawn on the screen.
    EXPECT_EQ(hidden.Buffer(), shown->Buffer());
    EXPECT_EQ(hidden.draws, 1);
    EXPECT_EQ(hidden.Buffer(), shown->Buffer());
    EXPECT_EQ(hidden.draws, 1) << "drawn already";

    hidden.SetDate(2001, 5, 1);
    hidden.SetNeighborColor(clGray);
    // Further changes while hidden still draw nothing.
    EXPECT_EQ(hidden.draws, 1);
    hidden.show();
    EXPECT_EQ(hidden.draws, 2) << "drawn as it is shown";
    shown->SetDate(2001, 5, 1);
    shown->SetNeighborColor(clGray);
    EXPECT_EQ(hidden.Buffer(), shown->Buffer());
    // On the screen, a change draws at once.
    hidden.SetShowRokuyo(false);
    // Now shown, a single change draws at once.
    EXPECT_EQ(hidden.draws, 3);
}

TEST_F(Monthly, DayChangeFiresAfterTheNewDayIsDrawn) {
    int fired = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::dayChanged, [&](int32_t y, uint8_t m, uint8_t d) {
        ++fired;
        EXPECT_EQ(std::make_tuple(y, int(m), int(d)), std::make_tuple(2001, 5, 2));
        const QRect r = RectOf(*cal, J(2001, 5, 2));
        // The new day's cell is already filled black when the signal arrives.
        EXPECT_EQ(cal->Buffer().pixel(r.topLeft()), Rgb(clBlack)) << "already inverted";
    });
    cal->SetDate(2001, 5, 2);
    // Setting the same date again fires nothing.
    cal->SetDate(2001, 5, 2);
    EXPECT_EQ(fired, 1);
}

class MonthlyClicks : public ::testing::Test {
protected:
    FixedToday today{2001, 4, 11};
    std::unique_ptr<TMonthlyCalendar> cal = [] {
        // With the sunken edge: a 213 x 180 client area inside 217 x 184.
        auto c = MakeCalendar<TMonthlyCalendar>(217, 184);
        c->SetClientEdge(true);
        c->SetDate(2015, 2, 10);  // grid from 2015-01-25, seven rows of 25 pixels
        return c;
    }();
    void Click(int clientX, int clientY, Qt::MouseButton button = Qt::LeftButton) {
        // The 2-pixel sunken edge is added, so Click takes client coordinates.
        QTest::mouseClick(cal.get(), button, {}, QPoint(clientX + 2, clientY + 2));
    }
};

TEST_F(MonthlyClicks, LastPixelColumnSelectsColumnSix) {
    ASSERT_EQ(cal->ClientRect().size(), QSize(213, 180));
    // x 212 is column 6 and y 53 is row 2, the week of 2015-02-01, so Saturday 02-07.
    Click(212, 2 * 25 + 3);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2015, 2, 7));
    // y 149 is row 5, the week starting 01-25 + 28 = 02-22, and column 0 is that Sunday.
    Click(0, 5 * 25 + 24, Qt::RightButton);  // any button
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2015, 2, 22));
}

TEST_F(MonthlyClicks, HeaderOnlyFiresMouseDown) {
    int downs = 0, changes = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::mousePressed, [&] { ++downs; });
    QObject::connect(cal.get(), &TCustomCalendarEx::dayChanged, [&] { ++changes; });
    // y 24 is the last pixel row of the 25-pixel header.
    Click(100, 24);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2015, 2, 10));
}

TEST_F(MonthlyClicks, NeighbourDaysNeedNeighborJump) {
    const int x = 4 * 30 + 5, y = 179;  // the last pixel row: Thursday 2015-03-05
    Click(x, y);
    // Without NeighborJump a click on a March day leaves the date unchanged.
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2015, 2, 10));

    cal->SetNeighborJump(true);  // even with the neighbour days blank
    Click(x, y);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2015, 3, 5));
    // The grid is rebuilt for March 2015, which starts on a Sunday, so a full week of February
    // precedes it.
    EXPECT_EQ(cal->FirstCellDay(), J(2015, 2, 22));
}

class MonthlyKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    FixedToday today{2001, 4, 11};
};

TEST_P(MonthlyKeys, MoveThenEvent) {
    const auto& c = GetParam();
    auto cal = MakeCalendar<TMonthlyCalendar>(210, 210);
    cal->SetDate(c.y, c.m, c.d);
    int events = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::keyDown, [&](int& key, Qt::KeyboardModifiers) {
        ++events;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(Ymd(*cal), std::make_tuple(c.ey, c.em, c.ed)) << "moved before the event";
        key = 0;  // too late to cancel
    });
    QTest::keyClick(cal.get(), c.key);
    EXPECT_EQ(events, 1);
    // The final date is the one the event already saw.
    EXPECT_EQ(Ymd(*cal), std::make_tuple(c.ey, c.em, c.ed));
}

// Up moves seven days back across the month end; PageUp from 03-31 lands on 02-28, the last day of
// the shorter month; Home moves nothing but still fires the event.
INSTANTIATE_TEST_SUITE_P(Monthly, MonthlyKeys, ::testing::Values(
    KeyCase{"Right", 2001, 4, 30, Qt::Key_Right, 2001, 5, 1},
    KeyCase{"Left", 2001, 4, 11, Qt::Key_Left, 2001, 4, 10},
    KeyCase{"Down", 2001, 4, 28, Qt::Key_Down, 2001, 5, 5},
    KeyCase{"UpInto28DayMonth", 2001, 3, 3, Qt::Key_Up, 2001, 2, 24},
    KeyCase{"UpInto29DayMonth", 2000, 3, 3, Qt::Key_Up, 2000, 2, 25},
    KeyCase{"UpInto30DayMonth", 2001, 5, 3, Qt::Key_Up, 2001, 4, 26},
    KeyCase{"UpInto31DayMonth", 2001, 4, 3, Qt::Key_Up, 2001, 3, 27},
    KeyCase{"PageUp", 2001, 3, 31, Qt::Key_PageUp, 2001, 2, 28},
    KeyCase{"PageDown", 2001, 12, 15, Qt::Key_PageDown, 2002, 1, 15},
    KeyCase{"OtherKey", 2001, 4, 11, Qt::Key_Home, 2001, 4, 11}),
    CaseName);

}  // namespace
