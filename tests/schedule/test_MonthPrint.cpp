// The printed month: every entry lands in its own day's cell, the days are
// coloured as the calendars colour them, and 印刷 goes through the print
// dialog into a file.
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "schedule/Export.h"
#include "schedule/MonthPrint.h"
#include "tests/schedule/ScheduleFixture.h"

namespace {

TDatedEntry Entry(int year, int month, int day, const std::string& content) {
    TDatedEntry e;
    e.Year = year;
    e.Month = month;
    e.Day = day;
    e.Content = content;
    return e;
}

// A landscape page about the shape of A4 on a small image.
const QSize kPage(1190, 842);

QImage Render(const std::vector<TDatedEntry>& entries, const THolidayCalendar& holidays,
              TMonthPageLayout* layout = nullptr) {
    QImage image(kPage, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const TMonthPageLayout l = PaintMonthPage(painter, QRectF(QPointF(0, 0), kPage), 2026, 5, holidays, entries);
    if (layout) *layout = l;
    return image;
}

QImage Render(const std::vector<TDatedEntry>& entries, TMonthPageLayout* layout = nullptr) {
    return Render(entries, THolidayCalendar(DefaultHolidayLines()), layout);
}

// The built-in holidays and more rules (UTF-8 lines, made code page 932).
THolidayCalendar HolidaysWith(const std::vector<std::string>& lines) {
    std::vector<std::string> all = DefaultHolidayLines();
    for (const std::string& line : lines) all.push_back(S(reinterpret_cast<const char8_t*>(line.c_str())));
    return THolidayCalendar(all);
}

// The pixels where two renderings differ.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
    return out;
}

enum class Ink { None, Red, Blue };
// The coloured ink inside a rectangle (black and grey text count as none).
Ink InkIn(const QImage& image, const QRectF& area) {
    int red = 0, blue = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c.red() > c.blue() + 80 && c.red() > c.green() + 80) ++red;
            if (c.blue() > c.red() + 80 && c.blue() > c.green() + 80) ++blue;
        }
    return red > blue ? Ink::Red : blue > red ? Ink::Blue : Ink::None;
}

}  // namespace

TEST(MonthPrint, EachEntryIsDrawnInsideItsDaysCell) {
    std::vector<TDatedEntry> entries = {
        Entry(2026, 5, 1, "[山田年休]"),
        Entry(2026, 5, 3, "[鈴木出張]"),
        Entry(2026, 5, 15, "[とても長い予定の説明がここに続いてセルの幅を大きく超えてしまう打ち合わせ]"),
        Entry(2026, 5, 31, "[月末締め]"),
        Entry(2026, 4, 30, "[前の月]"),
        Entry(2025, 5, 1, "[前の年]"),
    };
    // A crowded day: more entries than its cell holds at any size.
    for (int i = 0; i < 14; ++i) entries.push_back(Entry(2026, 5, 20, "[会議" + std::to_string(i) + "]"));

    TMonthPageLayout layout;
    const QImage all = Render(entries, &layout);
    ASSERT_EQ(layout.DayCells.size(), 31u);
    EXPECT_EQ(layout.Weeks, 6);  // 2026-05-01 is a Friday: 5 blank days, 31 days
    const QRectF page(QPointF(0, 0), kPage);
    for (std::size_t i = 0; i < layout.DayCells.size(); ++i) {
        EXPECT_TRUE(page.contains(layout.DayCells[i])) << "day " << i + 1;
        EXPECT_FALSE(layout.Title.intersects(layout.DayCells[i]));
    }
    // Friday the 1st, Sunday the 3rd starts the next row.
    const double w = kPage.width() / 7.0;
    EXPECT_DOUBLE_EQ(layout.DayCells[0].left(), 5 * w);
    EXPECT_DOUBLE_EQ(layout.DayCells[1].left(), 6 * w);
    EXPECT_DOUBLE_EQ(layout.DayCells[2].left(), 0);
    EXPECT_DOUBLE_EQ(layout.DayCells[2].top(), layout.DayCells[1].bottom());
    EXPECT_DOUBLE_EQ(layout.DayCells[30].left(), 0);  // Sunday the 31st, alone in the sixth row
    EXPECT_DOUBLE_EQ(layout.DayCells[30].top(), layout.DayCells[23].bottom());

    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto without = entries;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        const auto diff = Differences(all, Render(without));
        const TDatedEntry& e = entries[i];
        if (e.Month != 5 || e.Year != 2026) {
            EXPECT_TRUE(diff.empty()) << e.Content << " is not of this month";
            continue;
        }
        EXPECT_FALSE(diff.empty()) << e.Content << " left no trace";
        const QRectF cell = layout.DayCells[e.Day - 1];
        const auto outside = std::count_if(diff.begin(), diff.end(), [&](QPoint p) { return !cell.contains(p); });
        EXPECT_EQ(outside, 0) << e.Content << " drew outside day " << e.Day;
    }
}

TEST(MonthPrint, DayNumbersAreColouredLikeTheCalendar) {
    TMonthPageLayout layout;
    const QImage page = Render({}, &layout);
    // The number sits in the upper part of the cell.
    auto top = [&](int day) {
        const QRectF c = layout.DayCells[day - 1];
        return QRectF(c.left(), c.top(), c.width(), c.height() * 0.3);
    };
    const struct {
        int Day;
        Ink Expected;
    } cases[] = {
        {2, Ink::Blue},  // Saturday
        {3, Ink::Red},   // Sunday and Constitution Day
        {4, Ink::Red},   // a Monday holiday
        {6, Ink::Red},   // the substitute holiday
        {7, Ink::None},  // an ordinary Thursday
        {9, Ink::Blue},
        {10, Ink::Red},
    };
    for (const auto& c : cases) EXPECT_EQ(InkIn(page, top(c.Day)), c.Expected) << "day " << c.Day;
    // Title and weekday headers are drawn above the grid.
    EXPECT_NE(InkIn(page, QRectF(0, layout.Title.bottom(), kPage.width() / 7.0, layout.DayCells[2].top() - layout.Title.bottom())),
              Ink::None);
}

// A calendar that also holds the schedule's rules names each entry as its
// day's name: the page still writes every entry once, below the number.
TEST(MonthPrint, EachEntryIsWrittenOnceBelowTheHeading) {
    // On holidays, whose colour the entries' rules cannot change.
    const std::vector<TDatedEntry> entries = {Entry(2026, 5, 3, "[鈴木年休]"), Entry(2026, 5, 3, "[山田出張]"),
                                              Entry(2026, 5, 3, "[佐藤午前半休]"), Entry(2026, 5, 4, "[高橋出張]")};
    std::vector<std::string> rules;
    for (const TDatedEntry& e : entries)
        rules.push_back(std::to_string(e.Year) + "," + std::to_string(e.Year) + ",0" + std::to_string(e.Month) + "," +
                        std::to_string(e.Day) + ",,," + e.Content);
    const THolidayCalendar law(DefaultHolidayLines());
    const THolidayCalendar withEntries = HolidaysWith(rules);
    TMonthPageLayout layout;
    const QImage page = Render(entries, withEntries, &layout);
    ASSERT_EQ(layout.Headings.size(), 31u);
    EXPECT_TRUE(page == Render(entries, law)) << "the entries' own names changed the page";

    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].Content);
        auto without = entries;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        auto fewerRules = rules;
        fewerRules.erase(fewerRules.begin() + static_cast<std::ptrdiff_t>(i));
        const auto diff = Differences(page, Render(without, HolidaysWith(fewerRules)));
        EXPECT_FALSE(diff.empty());
        const QRectF cell = layout.DayCells[entries[i].Day - 1], heading = layout.Headings[entries[i].Day - 1];
        EXPECT_TRUE(cell.contains(heading));
        for (QPoint p : diff) {
            ASSERT_TRUE(cell.contains(p)) << p.x() << "," << p.y();
            ASSERT_GE(p.y(), std::floor(heading.bottom())) << "in the heading at " << p.x() << "," << p.y();
        }
    }
}

// A heading wider than its place is written whole: in a smaller type, or
// wrapped under the number, never cut with "…" (its last character shows).
TEST(MonthPrint, AWideHeadingIsWrittenWhole) {
    const struct {
        const char* name;
        int day;
        std::string rule;  // without its last character
    } cases[] = {
        {"TwoNamesBesideTheNumber", 3, "2026,2026,05,03,,,創立記念"},
        {"ALongNameOnItsOwnLines", 7, "2026,2026,05,07,,,会社の創立を祝う記念日で全社一斉休業の予定の一日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMonthPageLayout layout;
        const QImage one = Render({Entry(2026, 5, c.day, "[鈴木年休]")}, HolidaysWith({c.rule + "日"}), &layout);
        const QImage other = Render({Entry(2026, 5, c.day, "[鈴木年休]")}, HolidaysWith({c.rule + "甲"}));
        const auto diff = Differences(one, other);
        EXPECT_FALSE(diff.empty()) << "the last character is not written";
        const QRectF cell = layout.DayCells[c.day - 1];
        for (QPoint p : diff) ASSERT_TRUE(cell.contains(p)) << p.x() << "," << p.y();
    }
}

using PrintCommand = ScheduleFixture;

TEST_F(PrintCommand, PrintsTheMonthViewsMonthThroughTheDialog) {
    Start(S(u8"2001,2001,04,10,,,[鈴木出張]\r\n2001,2001,04,05,,,[山田年休]\r\n"), "");
    const std::string pdf = tmp.File("month.pdf");
    bool landscapeA4 = false;
    script.Then(TDialogKind::Print, [&](TDialogRequest& r) {
        landscapeA4 = r.Printer->pageLayout().orientation() == QPageLayout::Landscape &&
                      r.Printer->pageLayout().pageSize().id() == QPageSize::A4;
        r.Printer->setOutputFormat(QPrinter::PdfFormat);
        r.Printer->setOutputFileName(QString::fromStdString(pdf));
        return int(mrOk);
    });
    PrintAction(*form)->trigger();
    EXPECT_TRUE(landscapeA4);
    EXPECT_EQ(script.Log().back().Kind, TDialogKind::Print);
    EXPECT_TRUE(File("month.pdf").starts_with("%PDF")) << "no PDF written";

    // Cancelled: nothing printed. A file that cannot be written: the reason.
    script.Then(TDialogKind::Print, [&](TDialogRequest& r) {
        r.Printer->setOutputFormat(QPrinter::PdfFormat);
        r.Printer->setOutputFileName(QString::fromStdString(tmp.File("cancelled.pdf")));
        return int(mrCancel);
    });
    PrintAction(*form)->trigger();
    EXPECT_FALSE(FileExists(tmp.File("cancelled.pdf")));
    script.PrintToPdf(QString::fromStdString(tmp.File("no/such/month.pdf"))).Press(mrOk);
    PrintAction(*form)->trigger();
    EXPECT_TRUE(script.Texts().last().contains("印刷を開始できません")) << script.Texts().last().toStdString();
    EXPECT_EQ(script.Pending(), 0);
}
