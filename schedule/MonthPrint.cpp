/*
 * Paints one month as a wall calendar and sends it to a printer. PaintMonthPage splits the page
 * into a title band (8% of the height), a weekday header (4.5%) and a grid of week rows. It then
 * groups the month's entries by day and, for each day, writes the number, the holiday names and
 * the entry lines through WriteLines. Each cell is clipped, and the rectangles are returned in
 * TMonthPageLayout. PrintMonth sets up an A4 landscape page, asks for a printer and paints into
 * the printable area.
 */
#include "schedule/MonthPrint.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <algorithm>

#include "calendar/HolidayCalendar.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/SjisQt.h"

namespace {

const QColor kSundayColor(0xD0, 0x10, 0x10);
const QColor kSaturdayColor(0x10, 0x30, 0xC0);
const QColor kGridColor(0x80, 0x80, 0x80);

// "[山田年休]" reads better on paper as 山田年休.
QString EntryText(const std::string& content) {
    QString text = QString::fromStdString(content);
    // The size check keeps a lone "[" or "]" as it is; "[]" becomes empty.
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']')) text = text.mid(1, text.size() - 2);
    return text;
}

QColor DayColor(TDayKinds kinds) {
    // Holidays are tested before Saturday, so a Saturday holiday prints red.
    if (kinds & (dkSunday | dkHoliday | dkFurikae)) return kSundayColor;
    if (kinds & dkSaturday) return kSaturdayColor;
    return Qt::black;
}

QFont PixelFont(const QFont& base, qreal pixels, bool bold = false) {
    QFont font(base);
    // Pixel sizes must be positive: a request of 0.4 rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setBold(bold);
    return font;
}

// Writes the lines into `area` top-down, each cut with "…" to its width. When
// they do not all fit at `pixels`, the type shrinks to half; past that the
// last line that fits says how many are left out.
void WriteLines(QPainter& painter, const QRectF& area, const QFont& base, qreal pixels,
                const std::vector<std::pair<QString, QColor>>& lines) {
    if (lines.empty() || area.height() <= 0 || area.width() <= 0) return;
    const qreal smallest = std::max<qreal>(1, pixels / 2);
    qreal size = pixels;
    auto lineHeight = [&](qreal px) { return QFontMetricsF(PixelFont(base, px)).lineSpacing(); };
    // Each step shrinks by a tenth, but at least half a pixel, and never below half the starting
    // size: 20 goes to 18, then 16.2, and so on, stopping at 10.
    while (size > smallest && lineHeight(size) * lines.size() > area.height())
        size = std::max(smallest, size - std::max<qreal>(0.5, size / 10));
    const QFont font = PixelFont(base, size);
    const QFontMetricsF metrics(font);
    const qreal step = metrics.lineSpacing();
    // Only whole lines count; a partial line at the bottom is not drawn.
    int room = static_cast<int>(area.height() / step);
    if (room <= 0) return;
    const int count = static_cast<int>(lines.size());
    const bool cut = count > room;
    // The last line is kept for the count of hidden lines: 7 lines with room for 5 show 4, then
    // "…他3件".
    const int shown = cut ? room - 1 : count;
    painter.setFont(font);
    qreal y = area.top();
    for (int i = 0; i < shown; ++i) {
        painter.setPen(lines[i].second);
        const QRectF line(area.left(), y, area.width(), step);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(lines[i].first, Qt::ElideRight, area.width()));
        y += step;
    }
    if (cut) {
        painter.setPen(Qt::black);
        const QString more = QStringLiteral("…他%1件").arg(count - shown);
        painter.drawText(QRectF(area.left(), y, area.width(), step), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(more, Qt::ElideRight, area.width()));
    }
}

}  // namespace

TMonthPageLayout PaintMonthPage(QPainter& painter, const QRectF& page, int32_t year, int month,
                                const THolidayCalendar& holidays, const std::vector<TDatedEntry>& entries) {
    TMonthPageLayout layout;
    const QDate first(year, month, 1);
    // An invalid month such as 13, or an empty page, returns a layout with Weeks 0 and no cells,
    // and nothing is drawn.
    if (!first.isValid() || page.isEmpty()) return layout;
    const int dayCount = first.daysInMonth();
    // Qt numbers Monday 1 through Sunday 7, so %7 puts Sunday at 0. The result is the count of
    // blank cells before day 1: a month starting on Wednesday has lead 3.
    const int lead = first.dayOfWeek() % 7;  // Sunday first
    // This rounds up to whole weeks: lead 6 plus 31 days gives 43 / 7 = 6 rows, and a 28-day
    // February starting on Sunday gives 4.
    layout.Weeks = (lead + dayCount + 6) / 7;

    // Saved here and restored at the end, so the caller's font, pen and brush come back unchanged.
    painter.save();
    const QFont base = painter.font();
    const qreal titleHeight = page.height() * 0.08;
    const qreal headerHeight = page.height() * 0.045;
    layout.Title = QRectF(page.left(), page.top(), page.width(), titleHeight);
    painter.setPen(Qt::black);
    painter.setFont(PixelFont(base, titleHeight * 0.6, true));
    painter.drawText(layout.Title, Qt::AlignCenter, QStringLiteral("%1年%2月").arg(year).arg(month));

    const qreal cellWidth = page.width() / 7;
    const QRectF header(page.left(), layout.Title.bottom(), page.width(), headerHeight);
    const QRectF grid(page.left(), header.bottom(), page.width(), page.bottom() - header.bottom());
    const qreal cellHeight = grid.height() / layout.Weeks;

    static const char16_t* const kWeekdays[7] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    painter.setFont(PixelFont(base, headerHeight * 0.55, true));
    for (int column = 0; column < 7; ++column) {
        const QRectF cell(page.left() + column * cellWidth, header.top(), cellWidth, headerHeight);
        painter.setPen(column == 0 ? kSundayColor : column == 6 ? kSaturdayColor : QColor(Qt::black));
        painter.drawText(cell, Qt::AlignCenter, QString::fromUtf16(kWeekdays[column]));
    }

    // Every cell of the grid, the days outside the month left blank.
    painter.setPen(QPen(kGridColor, 0));
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < layout.Weeks; ++row)
        for (int column = 0; column < 7; ++column)
            painter.drawRect(QRectF(grid.left() + column * cellWidth, grid.top() + row * cellHeight, cellWidth,
                                    cellHeight));

    // The entries of the month by day, in the order given, as they are
    // written and as they read on paper.
    std::vector<std::vector<std::pair<QString, QString>>> byDay(dayCount);
    // Entries of other months, or with days outside 1..dayCount, are dropped. Each kept entry
    // holds its raw text for matching against holiday names, and its display text.
    for (const TDatedEntry& e : entries)
        if (e.Year == year && e.Month == month && e.Day >= 1 && e.Day <= dayCount)
            byDay[e.Day - 1].emplace_back(QString::fromStdString(e.Content), EntryText(e.Content));

    // The margin is 3% of the cell's shorter side, at least 1 pixel.
    const qreal margin = std::max<qreal>(1, std::min(cellWidth, cellHeight) * 0.03);
    const qreal numberPixels = cellHeight * 0.16;
    const qreal linePixels = std::min(cellHeight * 0.11, cellWidth * 0.09);
    for (int day = 1; day <= dayCount; ++day) {
        // The cell index counts from the grid's top-left, so its row is at / 7 and its column is
        // at % 7.
        const int at = lead + day - 1;
        const QRectF cell(grid.left() + (at % 7) * cellWidth, grid.top() + (at / 7) * cellHeight, cellWidth,
                          cellHeight);
        // DayCells and Headings get one push per day, in day order, so index day - 1 finds a day.
        layout.DayCells.push_back(cell);
        const QRectF inside = cell.adjusted(margin, margin, -margin, -margin);
        // A nested save per day keeps this cell's clip, font and pen from reaching the next day.
        painter.save();
        painter.setClipRect(inside);  // a long text never runs into the next day
        const TDayKinds kinds = holidays.GetDayKinds(year, static_cast<uint8_t>(month), static_cast<uint8_t>(day));
        const QColor dayColor = DayColor(kinds);
        const QFont numberFont = PixelFont(base, numberPixels, true);
        const qreal numberHeight = QFontMetricsF(numberFont).height();
        painter.setFont(numberFont);
        painter.setPen(dayColor);
        const QRectF numberRect(inside.left(), inside.top(), inside.width(), numberHeight);
        layout.Headings.push_back(numberRect);
        painter.drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(day));

        // The holidays' names beside the number. A calendar that also holds
        // the schedule's rules names the day's entries too: those are
        // written once, below, as entries.
        const auto& dayEntries = byDay[day - 1];
        QStringList names;
        for (const std::string& name :
             CommaTextSplit(holidays.GetDayNames(year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)))) {
            const QString text = SjisToQString(name);
            const bool isEntry = std::any_of(dayEntries.begin(), dayEntries.end(),
                                             [&](const auto& entry) { return entry.first == text; });
            // Empty pieces from the split are dropped, as are names equal to one of the day's raw
            // entry texts.
            if (!text.isEmpty() && !isEntry) names.push_back(text);
        }
        QRectF entryArea = inside.adjusted(0, numberHeight, 0, 0);
        if (!names.empty()) {
            const QString heading = names.join(u'・');
            // The name starts after the number plus one space, measured in the number's bold font.
            const qreal numberWidth = QFontMetricsF(numberFont).horizontalAdvance(QString::number(day) + u' ');
            const QRectF nameRect = numberRect.adjusted(numberWidth, 0, 0, 0);
            const auto width = [&](qreal px) { return QFontMetricsF(PixelFont(base, px)).horizontalAdvance(heading); };
            const qreal smallest = std::max<qreal>(1, linePixels / 2);
            qreal size = linePixels;
            while (size > smallest && width(size) > nameRect.width())
                size = std::max(smallest, size - std::max<qreal>(0.5, size / 10));
            // If the names fit beside the number after shrinking, they go there. Otherwise they
            // are rewritten at full size under the number.
            if (width(size) <= nameRect.width()) {
                painter.setFont(PixelFont(base, size));
                painter.setPen(dayColor);
                painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, heading);
            } else {
                // Too long even small: under the number, wrapped to the
                // cell's width, and the entries below them.
                const QFont font = PixelFont(base, linePixels);
                // TextWrapAnywhere allows breaks inside words, since the names may contain no
                // spaces.
                constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
                const qreal height =
                    std::min(entryArea.height(), QFontMetricsF(font).boundingRect(entryArea, flags, heading).height());
                painter.setFont(font);
                painter.setPen(dayColor);
                painter.drawText(QRectF(entryArea.topLeft(), QSizeF(entryArea.width(), height)), flags, heading);
                entryArea.setTop(entryArea.top() + height);
            }
        }
        std::vector<std::pair<QString, QColor>> lines;
        // Entries are always black, whatever colour the day has.
        for (const auto& entry : dayEntries) lines.emplace_back(entry.second, QColor(Qt::black));
        WriteLines(painter, entryArea, base, linePixels, lines);
        painter.restore();
    }
    painter.restore();
    return layout;
}

bool PrintMonth(int32_t year, int month, const THolidayCalendar& holidays, const std::vector<TDatedEntry>& entries,
                QWidget* owner) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("%1年%2月").arg(year).arg(month));
    // Returns false when the dialog is cancelled; nothing is painted.
    if (!ChoosePrinter(printer, QStringLiteral("印刷"), owner)) return false;
    QPainter painter;
    if (!painter.begin(&printer)) {
        // When printing to a file, the message names the file; otherwise it names the printer.
        const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        MessageDlg(QStringLiteral("印刷を開始できません: %1").arg(where), TMsgDlgType::mtError, mbOK);
        return false;
    }
    // The painter's origin is the printable area's corner.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    PaintMonthPage(painter, page, year, month, holidays, entries);
    // The result of ending the painter becomes the result of the whole print.
    return painter.end();
}
