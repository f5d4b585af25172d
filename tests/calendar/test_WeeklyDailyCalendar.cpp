// The week strip and the day page: layout, drawing, mouse and keys.
#include <QFontMetrics>
#include <QRegularExpression>
#include <string>

#include "platform/base/DayNumber.h"
#include "platform/widgets/SjisQt.h"
#include "tests/TestUtil.h"
#include "tests/calendar/CalExFixture.h"

namespace {

struct StripCase {
    const char* name;
    int y, m, d;
    TDayOfWeek firstDay;
    int fy, fm, fd;
    friend void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }
};

class WeekStrip : public ::testing::TestWithParam<StripCase> {
protected:
    FixedToday today{2001, 4, 11};
};

TEST_P(WeekStrip, FirstDay) {
    const auto& c = GetParam();
    TWeeklyCalendar cal;
    cal.SetDate(c.y, c.m, c.d);
    cal.SetFirstDayOfWeek(c.firstDay);
    EXPECT_EQ(cal.FirstStripDay(), J(c.fy, c.fm, c.fd));
}

INSTANTIATE_TEST_SUITE_P(Weekly, WeekStrip, ::testing::Values(
    StripCase{"WednesdayFromSunday", 2001, 4, 11, dowSun, 2001, 4, 8},
    StripCase{"WednesdayFromMonday", 2001, 4, 11, dowMon, 2001, 4, 9},
    StripCase{"SaturdayIsLastFromSunday", 2001, 4, 14, dowSun, 2001, 4, 8},
    StripCase{"SaturdayIsFirstFromSaturday", 2001, 4, 14, dowSat, 2001, 4, 14},
    StripCase{"SundayFromMonday", 2001, 4, 15, dowMon, 2001, 4, 9}),
    CaseName);

TEST(WeeklyGeometry, RowsOf73Pixels) {
    const int tops[] = {0, 10, 20, 31, 41, 52, 62};
    for (int a = 0; a < 7; ++a)
        EXPECT_EQ(TWeeklyCalendar::RowRectFor(150, 73, a).top(), tops[a]) << a;
    const QRect last = TWeeklyCalendar::RowRectFor(150, 73, 6);
    EXPECT_EQ(last.top() + last.height(), 73);
    EXPECT_EQ(last.width(), 150);

    EXPECT_EQ(TWeeklyCalendar::RowAtFor(73, 0), 0);
    EXPECT_EQ(TWeeklyCalendar::RowAtFor(73, 72), 6);
    EXPECT_EQ(TWeeklyCalendar::RowAtFor(73, 31), 2) << "31 x 7 / 73 = 2.97";
    EXPECT_EQ(TWeeklyCalendar::RowAtFor(0, 5), 0);
}

class Weekly : public ::testing::Test {
protected:
    FixedToday today{2001, 4, 11};
    std::unique_ptr<TWeeklyCalendar> cal = MakeCalendar<TWeeklyCalendar>(200, 73);
};

TEST_F(Weekly, DefaultsAreTooltipColours) {
    EXPECT_EQ(cal->Color(), clInfoBk);
    EXPECT_EQ(cal->BorderColor(), clInfoText);
    EXPECT_EQ(cal->FirstDayOfWeek(), dowSun);
}

TEST_F(Weekly, TodaysRowKeepsItsFrameWhereverTheSelectionIs) {
    const QRgb orange = qRgb(0xFF, 0x8C, 0x00);
    cal->SetDate(2001, 4, 13);
    cal->SetMarkToday(true);
    for (int row = 0; row < 7; ++row)  // 8 to 14 April; today, the 11th, is row 3
        EXPECT_EQ(CountColour(cal->Buffer(), cal->RowRect(row), orange) > 0, row == 3) << row;
    cal->SetDate(2001, 4, 20);  // another week: no frame at all
    EXPECT_EQ(CountColour(cal->Buffer(), cal->Buffer().rect(), orange), 0);
}

TEST_F(Weekly, SelectedRowInvertedAndSeparatorsBetweenRows) {
    cal->SetColor(clWhite);
    cal->SetBorderColor(clRed);
    // The right edge holds no text: only fills and separators.
    for (int y = 0; y < 73; ++y) {
        QRgb expected = Rgb(clWhite);
        if (y == 10 || y == 20 || y == 41 || y == 52 || y == 62)
            expected = Rgb(clRed);          // on the first pixel row of the next row
        else if (y >= 31 && y <= 40)
            expected = Rgb(clBlack);        // 11 April, a Wednesday, in the weekday font's colour
        EXPECT_EQ(cal->Buffer().pixel(199, y), expected) << "y=" << y;
    }
}

TEST_F(Weekly, RowsReadLeftAlignedWithTheDaysNames) {
    auto big = MakeCalendar<TWeeklyCalendar>(600, 350);  // rows of 50
    UseLargeFonts(*big, 30);
    big->SetColor(clWhite);
    big->SpecialDayList().Add(S(u8"2001,2001,04,12,,,[山田年休]"));
    const QRgb white = Rgb(clWhite);
    // Below each row's first pixel row, which carries the separator.
    const QRect withName = InkBounds(big->Buffer(), big->RowRect(4).adjusted(0, 1, 0, 0), white);  // 4/12(木) [山田年休]
    const QRect without = InkBounds(big->Buffer(), big->RowRect(5).adjusted(0, 1, 0, 0), white);   // 4/13(金)
    EXPECT_LE(without.left(), 3);
    EXPECT_GT(withName.right(), without.right() + 100);
    EXPECT_GT(CountColour(big->Buffer(), big->RowRect(4), Rgb(clGreen)), 0) << "special-day font";
    // The selected row's text is in the background colour on its own fill.
    const QRect selected = big->RowRect(3);
    EXPECT_GT(CountColour(big->Buffer(), selected, white), 0);
    EXPECT_EQ(big->Buffer().pixel(599, selected.top() + 1), Rgb(clBlack));
}

// A day of more entries than the row holds: the names that fit, then how
// many are left out; a wider strip shows them all.
TEST_F(Weekly, ABusyDaySaysHowManyMoreItHas) {
    TStringList lines;
    for (int i = 1; i <= 6; ++i) lines.Add("2001,2001,04,12,,," + S(u8"[山田年休") + std::to_string(i) + "]");
    lines.Add("2001,2001,04,13,,," + S(u8"[鈴木出張]"));
    cal->SetSpecialDayList(lines);
    const QString busy = cal->RowText(4);
    EXPECT_TRUE(busy.startsWith(QStringLiteral("4/12(木) [山田年休1]"))) << busy.toStdString();
    const QRegularExpressionMatch more = QRegularExpression(QStringLiteral(" 他 (\\d+) 件$")).match(busy);
    ASSERT_TRUE(more.hasMatch()) << busy.toStdString();
    EXPECT_EQ(busy.count(QStringLiteral("[山田年休")) + more.captured(1).toInt(), 6) << busy.toStdString();
    const QFont font = cal->Fonts().SpecialDay().ToQFont();
    EXPECT_LE(QFontMetrics(font, &cal->Buffer()).horizontalAdvance(busy), 200);
    EXPECT_EQ(cal->RowText(5), QStringLiteral("4/13(金) [鈴木出張]")) << "a day that fits is as it was";

    cal->resize(2000, 73);
    QApplication::processEvents();
    EXPECT_EQ(cal->RowText(4), QStringLiteral("4/12(木) [山田年休1],[山田年休2],[山田年休3],[山田年休4],[山田年休5],"
                                              "[山田年休6]"));
}

// The strip keeps each row's fitted text between redraws; a change of the
// day's names, the width, the font or the week draws what a fresh strip of
// the same state draws.
TEST_F(Weekly, ARedrawAfterAChangeDrawsWhatAFreshStripDraws) {
    auto busyDay = [](int names) {
        TStringList lines;
        for (int i = 1; i <= names; ++i) lines.Add("2001,2001,04,12,,," + S(u8"[山田年休") + std::to_string(i) + "]");
        return lines;
    };
    auto fresh = [&](int names, int w, int pixels, int day) {
        auto other = MakeCalendar<TWeeklyCalendar>(w, 73);
        other->SetDate(2001, 4, static_cast<uint8_t>(day));
        if (pixels) other->Fonts().SpecialDay().SetHeight(-pixels);
        other->SetSpecialDayList(busyDay(names));
        return other->Buffer().copy();
    };
    cal->SetSpecialDayList(busyDay(6));
    const QImage six = cal->Buffer().copy();
    EXPECT_EQ(six, fresh(6, 200, 0, 11));

    cal->SpecialDayList().Add("2001,2001,04,12,,," + S(u8"[山田年休7]"));
    EXPECT_NE(cal->Buffer(), six) << "one more name is counted";
    EXPECT_EQ(cal->Buffer(), fresh(7, 200, 0, 11));
    cal->resize(400, 73);
    QApplication::processEvents();
    EXPECT_EQ(cal->Buffer(), fresh(7, 400, 0, 11));
    cal->Fonts().SpecialDay().SetHeight(-16);
    EXPECT_EQ(cal->Buffer(), fresh(7, 400, 16, 11));
    // The next week: the same rows, other days.
    cal->SetDate(2001, 4, 18);
    EXPECT_EQ(cal->Buffer(), fresh(7, 400, 16, 18));
}

struct FitCase {
    const char* name;
    QStringList names;
    QString widthOf;  // the row is as wide as this text (after the head)
    QString reads;    // what the row reads after the head; "…" for a cut name
    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class WeeklyFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WeeklyFit, NamesThatFitAndTheCountOfTheRest) {
    const FitCase& c = GetParam();
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString head = QStringLiteral("4/12(木) ");
    const int width = metrics.horizontalAdvance(head + c.widthOf);
    const QString row = TWeeklyCalendar::FitNames(head, c.names, metrics, width);
    EXPECT_TRUE(row.startsWith(head));
    if (c.reads.contains(u'…')) {
        const QStringList parts = c.reads.split(u'…');
        EXPECT_TRUE(row.mid(head.size()).startsWith(parts[0])) << row.toStdString();
        EXPECT_TRUE(row.endsWith(u'…' + parts[1])) << row.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(row), width);
    } else {
        EXPECT_EQ(row.mid(head.size()), c.reads);
    }
}

INSTANTIATE_TEST_SUITE_P(Weekly, WeeklyFit, ::testing::Values(
    FitCase{"AllFitExactly", {"[山田年休]", "[鈴木出張]"}, "[山田年休],[鈴木出張]", "[山田年休],[鈴木出張]"},
    FitCase{"TwoOfFour", {"[山田]", "[鈴木]", "[佐藤]", "[高橋]"}, "[山田],[鈴木] 他 2 件", "[山田],[鈴木] 他 2 件"},
    FitCase{"TheCountTakesTheLastPlace", {"[山田]", "[鈴木]", "[佐藤]"}, "[山田],[鈴木],[佐", "[山田] 他 2 件"},
    FitCase{"OneLongNameIsCut", {"[高橋出張　大阪支店で打ち合わせ]"}, "[高橋出張　大阪", "[高橋…"},
    FitCase{"ALongFirstNameIsCutBeforeTheCount", {"[高橋出張　大阪支店で打ち合わせ]", "[山田]"},
            "[高橋出張　大阪 他 1 件", "[高橋… 他 1 件"},
    FitCase{"NoRoomButForTheCount", {"[山田年休]", "[鈴木出張]"}, "", "他 2 件"}),
    CaseName);

TEST_F(Weekly, ClicksPickTheRowAndKeepTheWeek) {
    cal->SetClientEdge(true);
    cal->resize(204, 77);  // client 200 x 73
    QApplication::processEvents();
    int downs = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::mousePressed, [&] { ++downs; });

    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, QPoint(50, 2 + 72));
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 14));
    QTest::mouseClick(cal.get(), Qt::RightButton, {}, QPoint(50, 2 + 0));
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 8));
    EXPECT_EQ(cal->FirstStripDay(), J(2001, 4, 8));
    EXPECT_EQ(downs, 2);
}

class WeeklyKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    FixedToday today{2001, 4, 11};
};

TEST_P(WeeklyKeys, EventThenMove) {
    const auto& c = GetParam();
    auto cal = MakeCalendar<TWeeklyCalendar>(200, 73);
    cal->SetDate(c.y, c.m, c.d);
    int events = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::keyDown, [&] {
        ++events;
        EXPECT_EQ(Ymd(*cal), std::make_tuple(c.y, c.m, c.d)) << "the event comes before the move";
    });
    QTest::keyClick(cal.get(), c.key);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(c.ey, c.em, c.ed));
}

INSTANTIATE_TEST_SUITE_P(Weekly, WeeklyKeys, ::testing::Values(
    KeyCase{"Down", 2001, 4, 11, Qt::Key_Down, 2001, 4, 12},
    KeyCase{"UpFromTopRowToPreviousWeek", 2001, 4, 8, Qt::Key_Up, 2001, 4, 7},
    KeyCase{"PageDownKeepsTheRow", 2001, 4, 11, Qt::Key_PageDown, 2001, 4, 18},
    KeyCase{"PageUp", 2001, 4, 11, Qt::Key_PageUp, 2001, 4, 4},
    KeyCase{"LeftDoesNothing", 2001, 4, 11, Qt::Key_Left, 2001, 4, 11},
    KeyCase{"RightDoesNothing", 2001, 4, 11, Qt::Key_Right, 2001, 4, 11}),
    CaseName);

TEST_F(Weekly, KeyDownHandlerCanCancelTheMove) {
    const QMetaObject::Connection cancel =
        QObject::connect(cal.get(), &TCustomCalendarEx::keyDown, [](int& key) { key = 0; });
    QTest::keyClick(cal.get(), Qt::Key_Down);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 11));

    // Up on the top row moves into the previous week's last row.
    QObject::disconnect(cancel);
    cal->SetDate(2001, 4, 8);
    QTest::keyClick(cal.get(), Qt::Key_Up);
    EXPECT_EQ(cal->FirstStripDay(), J(2001, 4, 1));
    EXPECT_EQ(cal->DayNumber() - cal->FirstStripDay(), 6);
}

TEST(DailyGeometry, PageOf100Pixels) {
    const TDailyLayout l = TDailyCalendar::LayoutFor(160, 100);
    EXPECT_EQ(l.TopLine, QRect(0, 2, 160, 13));      // y 2 to 15
    EXPECT_EQ(l.Figure, QRect(0, 10, 160, 80));      // y 10 to 90
    EXPECT_EQ(l.BottomLine, QRect(0, 85, 160, 13));  // y 85 to 98
    EXPECT_EQ(l.LineHeight, 13);
    EXPECT_EQ(l.FigureHeight, 70);
}

class Daily : public ::testing::Test {
protected:
    FixedToday today{2001, 4, 8};  // a Sunday: the figure is red, the lines black
    std::unique_ptr<TDailyCalendar> cal = [] {
        auto c = MakeCalendar<TDailyCalendar>(300, 100);
        c->SetColor(clWhite);
        return c;
    }();

    // Rows holding grey (line text) and red (figure) ink.
    void Ink(QRect& grey, QRect& red) const {
        grey = red = QRect();
        const QImage& b = cal->Buffer();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const QRgb p = b.pixel(x, y);
                if (p == Rgb(clWhite)) continue;
                (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) ? grey : red) |= QRect(x, y, 1, 1);
            }
    }
};

TEST_F(Daily, TextsStayInTheirRectangles) {
    QRect grey, red;
    Ink(grey, red);
    EXPECT_GT(CountColour(cal->Buffer(), cal->Buffer().rect(), Rgb(clRed)), 0) << "the figure in the Sunday font";
    EXPECT_GE(red.top(), 10);
    EXPECT_LT(red.bottom(), 90);
    EXPECT_GT(red.height(), 40) << "a 70-pixel font";
    // Top line only: the day has no names.
    EXPECT_GE(grey.top(), 2);
    EXPECT_LE(grey.bottom(), 15) << "at most antialiasing touches the row under it";
    EXPECT_EQ(cal->Fonts().Weekday().Height(), -12) << "stored fonts keep their heights";
    EXPECT_EQ(cal->Fonts().Sunday().Height(), -12);
}

TEST_F(Daily, BottomLineShowsTheNames) {
    cal->SetHolidays(LawHolidays());
    cal->SetDate(2001, 4, 29);  // みどりの日, a Sunday
    QRect grey, red;
    Ink(grey, red);
    EXPECT_GE(grey.bottom(), 85);
    EXPECT_LT(grey.bottom(), 98);
}

// A busy day: every entry on lines of its own, inside the page, the figure
// above them; the font shrinks until they all fit.
TEST_F(Daily, ABusyDayShowsEveryEntryOnItsOwnLines) {
    const QStringList names = {QStringLiteral("[山田年休]"), QStringLiteral("[佐藤出張　大阪支店で打ち合わせ、翌日帰社]"),
                               QStringLiteral("[鈴木午前半休]")};
    TStringList special;
    for (const QString& n : names) special.Add("2001,2001,04,08,,," + QStringToSjis(n));
    cal->resize(160, 100);  // the page's size on the main window
    cal->SetSpecialDayList(special);
    const QImage& b = cal->Buffer();
    const TDailyNamesLayout layout =
        TDailyCalendar::NamesLayoutFor(b.width(), b.height(), names, cal->Fonts().Weekday().ToQFont(), 13);
    ASSERT_EQ(layout.Names.size(), 3u);
    EXPECT_GE(layout.PixelSize, TDailyCalendar::MinPixels);
    EXPECT_LE(layout.PixelSize, 13);
    EXPECT_TRUE(b.rect().contains(layout.Area));
    for (std::size_t i = 0; i < layout.Names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(layout.Area.contains(layout.Names[i])) << "all of it fits";
        if (i > 0) {
            EXPECT_GE(layout.Names[i].top(), layout.Names[i - 1].bottom() + 1) << "below the one before";
        }
        // Ink of its text, away from the page's edges.
        int ink = 0;
        for (int y = layout.Names[i].top(); y <= layout.Names[i].bottom(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (b.pixel(x, y) != Rgb(clWhite)) {
                    ++ink;
                    EXPECT_TRUE(x > 0 && x < b.width() - 1) << "runs off the page at " << x << "," << y;
                }
        EXPECT_GT(ink, 10) << layout.Names[i].top() << "-" << layout.Names[i].bottom() << " px " << layout.PixelSize;
    }
    // The long one wraps: it takes more than one line.
    EXPECT_GT(layout.Names[1].height(), layout.Names[0].height() * 3 / 2);
    // The figure keeps to the space above them.
    QRect grey, red;
    Ink(grey, red);
    EXPECT_LT(red.bottom(), layout.Area.top());
    EXPECT_GT(red.height(), 20);
}

// More names than the page holds even in the smallest type: those that fit,
// then a line that counts the rest, all inside the page.
TEST_F(Daily, ADayOfMoreNamesThanFitSaysHowManyAreLeftOut) {
    cal->resize(160, 100);
    const auto page = [&](int count) {
        TStringList special;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("[山田年休%1]").arg(i + 1);
            special.Add("2001,2001,04,08,,," + QStringToSjis(names.back()));
        }
        cal->SetSpecialDayList(special);
        return std::pair(cal->Buffer().copy(), TDailyCalendar::NamesLayoutFor(160, 100, names,
                                                                               cal->Fonts().Weekday().ToQFont(), 13));
    };
    const auto [image, layout] = page(30);
    EXPECT_EQ(layout.PixelSize, TDailyCalendar::MinPixels);
    ASSERT_GT(layout.Hidden, 0);
    ASSERT_FALSE(layout.Names.empty());
    EXPECT_EQ(static_cast<int>(layout.Names.size()) + layout.Hidden, 30);
    EXPECT_TRUE(layout.Area.contains(layout.More));
    EXPECT_GT(layout.More.top(), layout.Names.back().bottom());
    for (const QRect& name : layout.Names) EXPECT_TRUE(layout.Area.contains(name));
    EXPECT_GT(InkCount(image, layout.More, Rgb(clWhite)), 10) << "the count is written";
    EXPECT_EQ(TDailyCalendar::MoreText(layout.Hidden), QStringLiteral("他 %1 件").arg(layout.Hidden));
    // One more entry: only the count changes.
    const auto [more, moreLayout] = page(31);
    EXPECT_EQ(moreLayout.Hidden, layout.Hidden + 1);
    EXPECT_EQ(moreLayout.More, layout.More);
    QRect diff;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != more.pixel(x, y)) diff |= QRect(x, y, 1, 1);
    EXPECT_FALSE(diff.isEmpty());
    EXPECT_TRUE(layout.More.contains(diff)) << "changed outside the count";

    // A single name too long for the page keeps the whole lines of it that fit.
    const QString longName = QStringLiteral("[佐藤出張　大阪支店で打ち合わせ、翌日帰社の予定、詳しくは別紙の通り]").repeated(6);
    const TDailyNamesLayout one = TDailyCalendar::NamesLayoutFor(160, 100, {longName}, cal->Fonts().Weekday().ToQFont(), 13);
    ASSERT_EQ(one.Names.size(), 1u);
    EXPECT_EQ(one.Hidden, 0);
    EXPECT_TRUE(one.Area.contains(one.Names[0]));
    EXPECT_GT(one.Names[0].height(), one.Area.height() / 2);
}

// The busy day's names are laid out once and kept while nothing they show
// changes: after any change, a page that saw the day before draws what a
// new page shows at once.
struct PageState {
    QSize size{160, 200};
    int day = 8;
    TColor colour = clBlack;
    TFontStyles style = 0;
    std::vector<std::string> lines;
};

struct PageChange {
    const char* name;
    PageState before, after;
    friend void PrintTo(const PageChange& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> Entries(int day, int count, const char8_t* text = u8"山田年休") {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("2001,2001,04," + std::to_string(100 + day).substr(1) + ",,," + S(u8"[") +
                        std::to_string(i + 1) + S(text) + "]");
    return lines;
}

template <class... T>
std::vector<std::string> Join(const T&... parts) {
    std::vector<std::string> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

// Size, colour, style and date first, the names last: a new page meets the
// day's names only in its final state. The figure is drawn in the page's
// colour: its large glyphs come out of Qt's glyph cache a shade different
// after other sizes were drawn, and it is no part of the names.
void Show(TDailyCalendar& page, const PageState& state) {
    page.SetColor(clWhite);
    page.Fonts().SpecialDay().SetColor(clWhite);
    page.resize(state.size);
    QApplication::processEvents();
    page.Fonts().Weekday().SetColor(state.colour);
    page.Fonts().Weekday().SetStyle(state.style);
    page.SetDate(2001, 4, state.day);
    TStringList lines;
    lines.Assign(state.lines);
    page.SetSpecialDayList(lines);
}

class DailyNames : public ::testing::TestWithParam<PageChange> {
protected:
    FixedToday today{2001, 4, 8};
};

TEST_P(DailyNames, AChangeDrawsWhatANewPageDraws) {
    const PageChange& c = GetParam();
    auto seen = MakeCalendar<TDailyCalendar>(c.before.size.width(), c.before.size.height());
    Show(*seen, c.before);
    const QImage before = seen->Buffer().copy();
    Show(*seen, c.after);
    auto fresh = MakeCalendar<TDailyCalendar>(c.after.size.width(), c.after.size.height());
    Show(*fresh, c.after);
    ASSERT_EQ(seen->Buffer().size(), fresh->Buffer().size());
    EXPECT_TRUE(seen->Buffer() == fresh->Buffer()) << "a stale page";
    EXPECT_FALSE(seen->Buffer() == before) << "the change shows";
}

const PageState kBusy{.lines = Entries(8, 6)};
INSTANTIATE_TEST_SUITE_P(Daily, DailyNames, ::testing::Values(
    PageChange{"AnotherEntry", kBusy, {.lines = Entries(8, 7)}},
    PageChange{"AnEntryChanged", kBusy, {.lines = Join(Entries(8, 5), Entries(8, 1, u8"鈴木出張"))}},
    PageChange{"DownToOne", kBusy, {.lines = Entries(8, 1)}},
    PageChange{"UpFromOne", {.lines = Entries(8, 1)}, kBusy},
    PageChange{"Resized", kBusy, {.size = {213, 240}, .lines = Entries(8, 6)}},
    PageChange{"NarrowerWrapsMore", {.size = {300, 200}, .lines = Entries(8, 3, u8"佐藤出張　大阪支店で打ち合わせ")},
               {.size = {120, 200}, .lines = Entries(8, 3, u8"佐藤出張　大阪支店で打ち合わせ")}},
    PageChange{"LineColour", kBusy, {.colour = clBlue, .lines = Entries(8, 6)}},
    PageChange{"Bold", kBusy, {.style = fsBold, .lines = Entries(8, 6)}},
    PageChange{"NextDaySameNames", {.lines = Join(Entries(8, 6), Entries(9, 6))},
               {.day = 9, .lines = Join(Entries(8, 6), Entries(9, 6))}}),
    CaseName);

TEST_F(Daily, OnlyUpAndDownMove) {
    int events = 0;
    QObject::connect(cal.get(), &TCustomCalendarEx::keyDown, [&] { ++events; });
    for (auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(cal.get(), key);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 8));
    QTest::keyClick(cal.get(), Qt::Key_Up);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 7));
    QTest::keyClick(cal.get(), Qt::Key_Down);
    QTest::keyClick(cal.get(), Qt::Key_Down);
    EXPECT_EQ(Ymd(*cal), std::make_tuple(2001, 4, 9));
    EXPECT_EQ(events, 7);
}

}  // namespace
