#include "calendar/WeeklyCalendar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/base/DayNumber.h"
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
    const int32_t J = DayNumber();
    return J - (WeekdayOfDay(J) - (FFirstDayOfWeek + 1) + 7) % 7;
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
    DateFromDayNumber(J, y, m, d);
    const TFont& font = GetDayFont(y, m, d);

    QPainter painter(&FBuffer);
    if (J == DayNumber()) {
        painter.fillRect(Rect, ColorToQColor(font.Color()));
        painter.setPen(ColorToQColor(FColor));
    } else {
        painter.setPen(ColorToQColor(font.Color()));
    }
    const QFont rowFont = font.ToQFont();
    painter.setFont(rowFont);
    std::string names = GetDayNames(y, m, d);
    TRow& row = FRows[static_cast<std::size_t>(Index)];
    if (row.Day != J || row.Width != ClientWidth() || row.Font != rowFont || row.Names != names) {
        QString text = FitRow(Index, m, d, names, painter.fontMetrics());
        row = TRow{J, std::move(names), ClientWidth(), rowFont, std::move(text)};
    }
    painter.drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, row.Text);
    DrawMarks(painter, J, Rect);
    // The separator lies on the first pixel row of the next row, which is
    // drawn afterwards and covers it when selected.
    if (Index != 6)
        painter.fillRect(QRect(Rect.left(), Rect.top() + Rect.height(), Rect.width(), 1), ColorToQColor(FBorderColor));
}

QString TWeeklyCalendar::RowText(int Index) {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FirstStripDay() + Index, y, m, d);
    const QFont font = GetDayFont(y, m, d).ToQFont();
    return RowText(Index, HasBuffer() ? QFontMetrics(font, &FBuffer) : QFontMetrics(font));
}

QString TWeeklyCalendar::RowText(int Index, const QFontMetrics& Metrics) const {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FirstStripDay() + Index, y, m, d);
    return FitRow(Index, m, d, GetDayNames(y, m, d), Metrics);
}

QString TWeeklyCalendar::FitRow(int Index, uint8_t M, uint8_t D, const std::string& Names,
                                const QFontMetrics& Metrics) const {
    const QString head = QStringLiteral("%1/%2(%3) ").arg(int(M)).arg(int(D)).arg(ShortDayName(FFirstDayOfWeek + Index));
    QStringList names;
    for (const std::string& name : CommaTextSplit(Names)) names << SjisToQString(name);
    return FitNames(head, names, Metrics, ClientWidth());
}

QString TWeeklyCalendar::FitNames(const QString& Head, const QStringList& Names, const QFontMetrics& Metrics,
                                  int Width) {
    if (Names.isEmpty()) return Head;
    const auto more = [](qsizetype n) { return QStringLiteral(" 他 %1 件").arg(n); };
    const auto fits = [&](const QString& text) { return Metrics.horizontalAdvance(text) <= Width; };
    // The first `whole` names, then the count of the others.
    const auto text = [&](qsizetype whole) {
        const QString shown = Head + Names.first(whole).join(u',');
        return whole == Names.size() ? shown : shown + more(Names.size() - whole);
    };
    // A first guess from the characters' advances, which the font keeps at
    // hand, name by name until the row is full: a day of a thousand entries
    // costs a row's width of text. The text guessed is then measured whole,
    // as it is drawn, and set right by a name where the guess was off.
    const auto width = [&](const QString& t) {
        int w = 0;
        for (const QChar c : t) w += Metrics.horizontalAdvance(c);
        return w;
    };
    const int comma = width(QStringLiteral(",")), count = width(more(Names.size()));
    int used = width(Head);
    qsizetype whole = 0;
    for (; whole < Names.size(); ++whole) {
        const int next = used + (whole ? comma : 0) + width(Names[whole]);
        if (next + (whole + 1 == Names.size() ? 0 : count) > Width) break;
        used = next;
    }
    // Room to spare for what the guess may miss (a pixel now and then from
    // rounding): every name fits, and the row is drawn as it was.
    if (whole == Names.size()) {
        const QString all = text(whole);
        if (used + 2 + all.size() / 4 <= Width) return all;
    }
    while (whole > 0 && !fits(text(whole))) --whole;
    while (whole < Names.size() && fits(text(whole + 1))) ++whole;
    if (whole > 0) return text(whole);
    // Not even the first name fits whole: as much of it as the row holds.
    const QString rest = Names.size() > 1 ? more(Names.size() - 1) : QString();
    const int room = Width - Metrics.horizontalAdvance(Head + rest);
    const QString first = Metrics.elidedText(Names.front(), Qt::ElideRight, std::max(0, room));
    if (first.isEmpty()) return Head + more(Names.size()).mid(1);
    return Head + first + rest;
}

void TWeeklyCalendar::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TCustomCalendarEx::MouseDown(Button, Shift, X, Y);
    if (ClientHeight() <= 0)
        return;
    SetDayNumber(FirstStripDay() + RowAtFor(ClientHeight(), Y));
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
