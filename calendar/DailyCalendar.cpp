/*
 * Draws a tear-off day page: a top line with the date and weekday, a large day figure in the
 * date's font, and the date's names. A single name that fits is shown as one bottom line. Several
 * names, or one that is too wide, are laid out in the lower part of the page, shrinking the type
 * as needed, and drawn onto a cached transparent image that is reused while the text, page size,
 * font and colour stay the same. The up and down keys move one day.
 */
#include "calendar/DailyCalendar.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/base/DayNumber.h"
#include "platform/widgets/SjisQt.h"

TDailyCalendar::TDailyCalendar(QWidget* parent) : TCustomCalendarEx(parent) {}

// Every part scales with the page height; with H = 200 this gives line height 26, figure height
// 140, a top line at y 4 of height 26, a figure rect from y 20 of height 160, and a bottom line at
// y 170.
TDailyLayout TDailyCalendar::LayoutFor(int W, int H) {
    // Fractions of the height, truncated as the page was designed.
    const auto part = [H](double tenths) { return static_cast<int>(std::trunc(H * tenths / 10)); };
    TDailyLayout layout;
    layout.LineHeight = part(1.3);
    layout.FigureHeight = H * 7 / 10;
    const int lineTop = part(0.2);
    const int lineBottom = part(1.5);
    layout.TopLine = QRect(0, lineTop, W, lineBottom - lineTop);
    const int figureTop = H / 10;
    layout.Figure = QRect(0, figureTop, W, H * 9 / 10 - figureTop);
    layout.BottomLine = QRect(0, H - lineBottom, W, lineBottom - lineTop);
    return layout;
}

void TDailyCalendar::UpdateBuffer() {
    TCustomCalendarEx::UpdateBuffer();
    if (!HasBuffer())
        return;
    const TDailyLayout layout = LayoutFor(FBuffer.width(), FBuffer.height());
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(DayNumber(), y, m, d);
    constexpr int flags = TextCentred | Qt::TextDontClip;

    QPainter painter(&FBuffer);
    // The heights change only on copies; the stored fonts keep theirs.
    TFont line = Fonts().Weekday();
    line.SetHeight(layout.LineHeight);
    const QFont lineFont = line.ToQFont();
    const QColor lineColour = ColorToQColor(line.Color());
    painter.setFont(lineFont);
    painter.setPen(lineColour);
    painter.drawText(layout.TopLine, flags,
                     QStringLiteral("%1年%2月%3日 (%4)").arg(y).arg(int(m)).arg(int(d)).arg(
                         ShortDayName(WeekdayOfDay(DayNumber()) - 1)));

    // The reference stays valid only until the next NamesFor call replaces FNames.
    const TNames& names = NamesFor(GetDayNames(y, m, d), FBuffer.size(), lineFont, lineColour.rgb());

    TFont figure = GetDayFont(y, m, d);
    QRect figureRect = layout.Figure;
    // The figure ends above the names area: with H = 200 the area starts at 110, so the figure
    // rect runs from 20 to 109 and its type is at most 90 pixels.
    if (names.Busy) figureRect.setBottom(names.Layout.Area.top() - 1);
    // At least one pixel, so a tiny page still gets a valid font height.
    figure.SetHeight(std::max(1, std::min(layout.FigureHeight, figureRect.height())));
    painter.setFont(figure.ToQFont());
    painter.setPen(ColorToQColor(figure.Color()));
    painter.drawText(figureRect, flags, QString::number(d));

    // The names image takes the place of the bottom line.
    if (names.Busy) {
        painter.drawImage(names.Layout.Area.topLeft(), names.Image);
        return;
    }
    painter.setPen(lineColour);
    painter.setFont(lineFont);
    // Here there is at most one name, so the join gives that name, or nothing.
    painter.drawText(layout.BottomLine, flags, names.Names.join(QStringLiteral(",")));
}

const TDailyCalendar::TNames& TDailyCalendar::NamesFor(const std::string& Text, const QSize& Page,
                                                        const QFont& LineFont, QRgb Colour) {
    // All five keys must match, because any of them changes the image drawn.
    if (FNames.Valid && FNames.Text == Text && FNames.Page == Page && FNames.LineFont == LineFont &&
        FNames.Colour == Colour)
        return FNames;
    TNames names;
    names.Text = Text;
    names.Page = Page;
    names.LineFont = LineFont;
    names.Colour = Colour;
    names.Valid = true;
    for (const std::string& name : CommaTextSplit(Text)) names.Names << SjisToQString(name);
    // Names that fit neither on the single line nor as one name get the area and the image.
    names.Busy = NamesNeedArea(names.Names, LineFont, Page.width());
    if (names.Busy) {
        names.Layout = NamesLayoutFor(Page.width(), Page.height(), names.Names, LineFont,
                                      LayoutFor(Page.width(), Page.height()).LineHeight);
        // Drawn once onto transparency; the area is the clip.
        names.Image = QImage(names.Layout.Area.size(), QImage::Format_ARGB32_Premultiplied);
        // A transparent image lets the page colour show through around the text.
        names.Image.fill(Qt::transparent);
        QPainter painter(&names.Image);
        // The layout rectangles are in page coordinates; shifting them by the area's origin places
        // them inside the image.
        painter.translate(-names.Layout.Area.topLeft());
        QFont small = LineFont;
        small.setPixelSize(names.Layout.PixelSize);
        painter.setFont(small);
        painter.setPen(QColor::fromRgb(Colour));
        for (std::size_t i = 0; i < names.Layout.Names.size(); ++i)
            painter.drawText(names.Layout.Names[i], Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             names.Names[static_cast<qsizetype>(i)]);
        if (names.Layout.Hidden > 0)
            painter.drawText(names.Layout.More, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             MoreText(names.Layout.Hidden));
    }
    FNames = std::move(names);
    return FNames;
}

bool TDailyCalendar::NamesNeedArea(const QStringList& names, const QFont& lineFont, int W) {
    // An empty list never needs the area.
    return names.size() > 1 ||
           (names.size() == 1 && QFontMetrics(lineFont).horizontalAdvance(names.front()) > W);
}

TDailyNamesLayout TDailyCalendar::NamesLayoutFor(int W, int H, const QStringList& names, QFont font, int maxPixels) {
    TDailyNamesLayout layout;
    // The lower part of the page, below the middle, inside a small margin.
    const int top = H * 11 / 20, margin = 2;
    layout.Area = QRect(margin, top, std::max(1, W - 2 * margin), std::max(1, H - margin - top));
    // Tries sizes from the line height down to MinPixels, and stops at the first size where all
    // the word-wrapped names stack inside the area.
    for (int px = std::max(maxPixels, MinPixels); px >= MinPixels; --px) {
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        layout.PixelSize = px;
        layout.Names.clear();
        int y = layout.Area.top();
        for (const QString& name : names) {
            const QRect need = fm.boundingRect(QRect(0, 0, layout.Area.width(), 1 << 20),
                                               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name);
            layout.Names.emplace_back(layout.Area.left(), y, layout.Area.width(), need.height());
            y += need.height();
        }
        // The stack fits when its next free row is at most one past the area's bottom.
        if (y <= layout.Area.bottom() + 1) return layout;
    }
    // Not even the smallest type holds them: the names that fit above one
    // line that counts the rest. A first name too long for that space keeps
    // the whole lines of it that fit, so the page never shows a count alone
    // while it has room for part of a name.
    const int line = QFontMetrics(font).lineSpacing();
    // One line is kept free for the count, but only when there is more than one name, since a
    // single name can never be counted as hidden.
    const int last = layout.Area.bottom() - (names.size() > 1 ? line : 0);  // the last row a name may use
    while (!layout.Names.empty() && layout.Names.back().bottom() > last) layout.Names.pop_back();
    // For example, an area from 110 to 197 with 12-pixel lines and several names gives last = 185
    // and (185 - 110 + 1) / 12 = 6 whole lines.
    const int wholeLines = (last - layout.Area.top() + 1) / line;
    if (layout.Names.empty() && wholeLines > 0)
        layout.Names.emplace_back(layout.Area.left(), layout.Area.top(), layout.Area.width(), wholeLines * line);
    // Hidden counts the names that are not placed; it stays 0 whenever the first size that was
    // tried fits.
    layout.Hidden = static_cast<int>(names.size() - static_cast<qsizetype>(layout.Names.size()));
    if (layout.Hidden > 0) {
        // The count line follows the last shown name, or starts at the top of the area when no
        // name is shown.
        const int top = layout.Names.empty() ? layout.Area.top() : layout.Names.back().bottom() + 1;
        layout.More = QRect(layout.Area.left(), top, layout.Area.width(), line);
    }
    return layout;
}

// Formats the number of names that could not be shown.
QString TDailyCalendar::MoreText(int Hidden) { return QStringLiteral("他 %1 件").arg(Hidden); }

void TDailyCalendar::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The signal goes out first, so a receiver can cancel the move by setting Key to 0.
    TCustomCalendarEx::KeyDown(Key, Shift);
    if (Key == Qt::Key_Up)
        PrevDay();
    else if (Key == Qt::Key_Down)
        NextDay();
}
