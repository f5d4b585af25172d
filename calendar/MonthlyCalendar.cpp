/*
 * Month grid widget. FirstCellDay and RowCount fix which days appear and how many week rows there
 * are. CellRectFor and CellAtFor map cells to pixels and back. UpdateBuffer paints every cell into
 * FBuffer through DrawCell. The header row shows weekday names, and day cells show the date, an
 * optional rokuyo strip and marks. Mouse clicks and arrow or page keys change the selected day
 * through SetDayNumber and the base class's day and month steps.
 */
#include "calendar/MonthlyCalendar.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "calendar/OldDates.h"
#include "platform/base/DayNumber.h"

TMonthlyCalendar::TMonthlyCalendar(QWidget* parent) : TCustomCalendarEx(parent) {}

void TMonthlyCalendar::SetFirstDayOfWeek(TDayOfWeek Value) {
    // An unchanged value returns early, so no redraw happens.
    if (Value == FFirstDayOfWeek)
        return;
    FFirstDayOfWeek = Value;
    Redraw();
}

void TMonthlyCalendar::SetShowNeighbor(bool Value) { SetAndRedraw(FShowNeighbor, Value); }
void TMonthlyCalendar::SetNeighborColor(TColor Value) { SetAndRedraw(FNeighborColor, Value); }
void TMonthlyCalendar::SetAutoResize(bool Value) { SetAndRedraw(FAutoResize, Value); }
void TMonthlyCalendar::SetFirstRowFirstDay(bool Value) { SetAndRedraw(FFirstRowFirstDay, Value); }
void TMonthlyCalendar::SetLastRowLastDay(bool Value) { SetAndRedraw(FLastRowLastDay, Value); }
void TMonthlyCalendar::SetDayOfWeekBkColor(TColor Value) { SetAndRedraw(FDayOfWeekBkColor, Value); }
void TMonthlyCalendar::SetShowRokuyo(bool Value) { SetAndRedraw(FShowRokuyo, Value); }

int32_t TMonthlyCalendar::FirstCellDay() const {
    const int32_t first1 = DayNumberFromDate(Year(), Month(), 1);
    // The +7 keeps the remainder non-negative when the 1st's weekday comes before the first
    // column's. For example, a weekday value of 4 against a first column of 1 gives an offset of
    // 3, so the grid starts three days before the 1st.
    const int offset = (WeekdayOfDay(first1) - (FFirstDayOfWeek + 1) + 7) % 7;  // 0..6
    const int32_t first = first1 - offset;
    // Without FirstRowFirstDay a month starting in the first column gets a
    // full leading week of the previous month.
    return (!FFirstRowFirstDay && first == first1) ? first1 - 7 : first;
}

// Example: a 30-day month that starts in column 0 with FirstRowFirstDay set gives 29 / 7 + 2 = 6
// rows. A 28-day February laid out the same way gives 5 rows, and without LastRowLastDay a sixth
// row is added so the next month gets a full trailing week.
int TMonthlyCalendar::RowCount() const {
    if (!FAutoResize)
        return 7;
    const int32_t y = Year();
    const uint8_t m = Month();
    const int32_t last = DayNumberFromDate(y, m, DaysInMonth(y, m));
    const int32_t first = FirstCellDay();
    int rows = (last - first) / 7 + 2;  // week rows plus the header: 5..7
    if (!FLastRowLastDay && (last - first + 1) % 7 == 0)
        ++rows;
    return rows;
}

// Each edge is scaled from its own boundary index, so neighbouring cells share edges with no gaps
// and the last cell reaches W exactly. For W = 100 the column edges are 0, 14, 28 … 85 and 100.
QRect TMonthlyCalendar::CellRectFor(int W, int H, int Rows, int ACol, int ARow) {
    // The products stay far below 2^31 for any widget size.
    const int left = W * ACol / 7;
    const int right = W * (ACol + 1) / 7;
    const int top = H * ARow / Rows;
    const int bottom = H * (ARow + 1) / Rows;
    return QRect(left, top, right - left, bottom - top);
}

// The point is divided by the floored cell width and then clamped. For W = 100 the width is 14, so
// X = 99 gives 7, which is clamped to column 6. Negative or out-of-range points land on the
// nearest edge cell.
TGridCell TMonthlyCalendar::CellAtFor(int W, int H, int Rows, int X, int Y) {
    // A control smaller than the grid has cells of zero size; count each
    // pixel as one cell then, so a click still lands somewhere.
    const int colWidth = std::max(1, W / 7);
    const int rowHeight = std::max(1, H / Rows);
    TGridCell cell;
    cell.Col = std::clamp(X / colWidth, 0, 6);
    cell.Row = std::clamp(Y / rowHeight, 0, Rows - 1);
    return cell;
}

QRect TMonthlyCalendar::CellRect(int ACol, int ARow) const {
    return CellRectFor(ClientWidth(), ClientHeight(), RowCount(), ACol, ARow);
}

TGridCell TMonthlyCalendar::CellAt(int X, int Y) const {
    return CellAtFor(ClientWidth(), ClientHeight(), RowCount(), X, Y);
}

// The base class runs first, and the grid is painted only when a buffer exists. The row count is
// read once, so every cell uses the same layout.
void TMonthlyCalendar::UpdateBuffer() {
    TCustomCalendarEx::UpdateBuffer();
    if (!HasBuffer())
        return;
    const int W = FBuffer.width();
    const int H = FBuffer.height();
    const int rows = RowCount();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 7; ++j)
            DrawCell(j, i, CellRectFor(W, H, rows, j, i));
}

void TMonthlyCalendar::DrawCell(int ACol, int ARow, const QRect& Rect) {
    if (!HasBuffer())
        return;
    if (ARow == 0)
        DrawHeaderCell(ACol, Rect);
    else
        DrawDayCell(ACol, ARow, Rect);
}

void TMonthlyCalendar::DrawHeaderCell(int ACol, const QRect& Rect) {
    const TFont& font = Fonts().DayOfWeek();
    QPainter painter(&FBuffer);
    painter.fillRect(Rect, ColorToQColor(FDayOfWeekBkColor));
    painter.setFont(font.ToQFont());
    painter.setPen(ColorToQColor(font.Color()));
    painter.drawText(Rect, TextCentred | Qt::TextDontClip, ShortDayName(FFirstDayOfWeek + ACol));
}

// The selected day is drawn inverted: the cell is filled with the day's font colour and the text
// uses FColor. Days of other months are OR-ed with NeighborColor. They are not drawn at all unless
// ShowNeighbor is set, which leaves the cell as the buffer had it.
void TMonthlyCalendar::DrawDayCell(int ACol, int ARow, const QRect& Rect) {
    const int32_t J = CellDay(ACol, ARow);
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(J, y, m, d);
    const TFont& font = GetDayFont(y, m, d);

    int32_t selYear;
    uint8_t selMonth, selDay;
    DateFromDayNumber(DayNumber(), selYear, selMonth, selDay);
    const bool inMonth = m == selMonth;
    const bool selected = inMonth && y == selYear && d == selDay;
    if (!inMonth && !FShowNeighbor)
        return;

    const TColor fontColor = ColorToRGB(font.Color());
    const TColor neighborTint = ColorToRGB(FNeighborColor);
    QPainter painter(&FBuffer);
    if (selected) {
        painter.fillRect(Rect, ColorToQColor(fontColor));
        painter.setPen(ColorToQColor(FColor));
    } else if (!inMonth) {
        painter.setPen(ColorToQColor(fontColor | neighborTint));
    } else {
        painter.setPen(ColorToQColor(fontColor));
    }
    painter.setFont(font.ToQFont());
    const QString text = QString::number(d);

    // A rokuyo of 0, whether because the strip is off or the month is unknown, gives the plain
    // centred layout.
    const uint8_t rokuyo = FShowRokuyo ? RokuyoOfDay(J) : 0;
    if (rokuyo == 0) {
        painter.drawText(Rect, TextCentred, text);
        if (inMonth) DrawMarks(painter, J, Rect);
        return;
    }

    // The day number above, the rokuyo name in a strip as high as its font.
    const TFont& rokuyoFont = Fonts().Rokuyo();
    // abs copes with a negative font height, and the min with the cell height keeps the day area
    // from having a negative height.
    const int stripHeight = std::min(std::abs(rokuyoFont.Height()), Rect.height());
    const QRect dayRect(Rect.left(), Rect.top(), Rect.width(), Rect.height() - stripHeight);
    const QRect strip(Rect.left(), dayRect.top() + dayRect.height(), Rect.width(), stripHeight);
    painter.drawText(dayRect, TextCentred, text);

    painter.setFont(rokuyoFont.ToQFont());
    const TColor rokuyoColor = ColorToRGB(rokuyoFont.Color());
    if (selected) {
        painter.fillRect(strip, ColorToQColor(fontColor));
        painter.setPen(ColorToQColor(FColor));
    } else if (!inMonth) {
        painter.setPen(ColorToQColor(rokuyoColor | neighborTint));
    } else {
        painter.setPen(ColorToQColor(rokuyoColor));
    }
    painter.drawText(strip, TextCentred, QString::fromUtf8(RokuyoNames[rokuyo]));
    // Marks are drawn only on days of the shown month.
    if (inMonth) DrawMarks(painter, J, Rect);
}

// Clicks on the header row are ignored. A day of another month is selected only when NeighborJump
// is set.
void TMonthlyCalendar::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TCustomCalendarEx::MouseDown(Button, Shift, X, Y);
    const TGridCell cell = CellAt(X, Y);
    if (cell.Row == 0)
        return;
    const int32_t J = CellDay(cell.Col, cell.Row);
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(J, y, m, d);
    if (m == Month() || FNeighborJump)
        SetDayNumber(J);
}

void TMonthlyCalendar::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The grid moves first; the key-down event follows.
    switch (Key) {
    // Up and Down move a whole week by stepping the day number by 7.
    case Qt::Key_Right: NextDay(); break;
    case Qt::Key_Left: PrevDay(); break;
    case Qt::Key_Up: SetDayNumber(DayNumber() - 7); break;
    case Qt::Key_Down: SetDayNumber(DayNumber() + 7); break;
    case Qt::Key_PageUp: PrevMonth(); break;
    case Qt::Key_PageDown: NextMonth(); break;
    default: break;
    }
    TCustomCalendarEx::KeyDown(Key, Shift);
}
