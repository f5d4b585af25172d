#include "calendar/WeeklyCalendar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "calendar/Julius.h"
#include "platform/widgets/SjisQt.h"

TWeeklyCalendar::TWeeklyCalendar(QWidget* parent) : TCustomCalendarEx(parent) { FColor = clInfoBk; }

void TWeeklyCalendar::SetFirstDayOfWeek(TDayOfWeek Value) {
    if (Value == FFirstDayOfWeek)
        return;
    FFirstDayOfWeek = Value;
    Redraw();
}

void TWeeklyCalendar::SetBorderColor(TColor Value) {
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    Redraw();
}

int32_t TWeeklyCalendar::FirstStripDay() const {
    const int32_t J = JuliusDay();
    return J - (JuliusDayOfWeek(J) - (FFirstDayOfWeek + 1) + 7) % 7;
}

QRect TWeeklyCalendar::RowRectFor(int W, int H, int Index) {
    const int top = H * Index / 7;
    const int bottom = H * (Index + 1) / 7;
    return QRect(0, top, W, bottom - top);
}

int TWeeklyCalendar::RowAtFor(int H, int Y) {
    if (H <= 0)
        return 0;
    return std::clamp(static_cast<int>(std::trunc(Y * 7.0 / H)), 0, 6);
}

QRect TWeeklyCalendar::RowRect(int Index) const { return RowRectFor(ClientWidth(), ClientHeight(), Index); }

void TWeeklyCalendar::UpdateBuffer() {
    TCustomCalendarEx::UpdateBuffer();
    if (!HasBuffer())
        return;
    for (int a = 0; a < 7; ++a)
        DrawCell(a, RowRectFor(FBuffer.width(), FBuffer.height(), a));
}

void TWeeklyCalendar::DrawCell(int Index, const QRect& Rect) {
    if (!HasBuffer())
        return;
    const int32_t J = FirstStripDay() + Index;
    int32_t y;
    uint8_t m, d;
    JuliusToDate(J, y, m, d);
    const TFont& font = GetDayFont(y, m, d);

    QPainter painter(&FBuffer);
    if (J == JuliusDay()) {
        painter.fillRect(Rect, ColorToQColor(font.Color()));
        painter.setPen(ColorToQColor(FColor));
    } else {
        painter.setPen(ColorToQColor(font.Color()));
    }
    painter.setFont(font.ToQFont());
    const QString text = QStringLiteral("%1/%2(%3) ").arg(int(m)).arg(int(d)).arg(ShortDayName(FFirstDayOfWeek + Index)) +
                         SjisToQString(GetDayNames(y, m, d));
    painter.drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    DrawMarks(painter, J, Rect);
    // The separator lies on the first pixel row of the next row, which is
    // drawn afterwards and covers it when selected.
    if (Index != 6)
        painter.fillRect(QRect(Rect.left(), Rect.top() + Rect.height(), Rect.width(), 1), ColorToQColor(FBorderColor));
}

void TWeeklyCalendar::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TCustomCalendarEx::MouseDown(Button, Shift, X, Y);
    if (ClientHeight() <= 0)
        return;
    SetJuliusDay(FirstStripDay() + RowAtFor(ClientHeight(), Y));
}

void TWeeklyCalendar::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The key-down event comes first, so a handler can cancel the move.
    TCustomCalendarEx::KeyDown(Key, Shift);
    switch (Key) {
    case Qt::Key_Up: PrevDay(); break;
    case Qt::Key_Down: NextDay(); break;
    case Qt::Key_PageUp: PrevWeek(); break;
    case Qt::Key_PageDown: NextWeek(); break;
    default: break;
    }
}
