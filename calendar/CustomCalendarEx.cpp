/*
 * Keeps one date as a day number and draws a calendar's whole face into an off-screen image, which
 * painting then only copies. Each setter that changes the date, a font, a colour, a flag, the
 * holidays or the special days goes through Redraw. Redraw rebuilds the image at once while the
 * widget is visible; otherwise it marks the image stale, and showing, painting or asking for the
 * image rebuilds it later. Special-day lines are parsed into items and indexed, unless an index
 * shared from elsewhere replaces them. Mouse and key events are turned into client coordinates,
 * characters and signals.
 */
#include "calendar/CustomCalendarEx.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <qdrawutil.h>
#include <algorithm>

#include "platform/base/DayNumber.h"
#include "platform/base/DateTime.h"

namespace {

// Width of the sunken edge around the client area.
constexpr int EdgeWidth = 2;

}  // namespace

// ---------------------------------------------------------------------------
// TCalExFonts

TCalExFonts::TCalExFonts(TCustomCalendarEx* Owner) : FOwner(Owner) {
    // One default colour per font, in the order of TCalExFontIndex; the Rokuyo font is also made
    // smaller below.
    static constexpr TColor defaults[cfCount] = {clBlack, clBlue, clRed, clWhite, clRed, clGreen, clBlack};
    for (int i = 0; i < cfCount; ++i) {
        FFonts[i].SetColor(clBlack);
        FFonts[i].SetColor(defaults[i]);
    }
    FFonts[cfRokuyo].SetSize(10);
    for (auto& font : FFonts)
        font.OnChange = [this] { FontChanged(); };
}

void TCalExFonts::FontChanged() {
    // Inside SetFont's or Assign's loop, notices are only recorded, so seven font changes cost one
    // redraw at the end instead of seven.
    if (FBatch > 0) {
        FPending = true;
        return;
    }
    FOwner->Redraw();
}

void TCalExFonts::SetFont(int Index, const TFont& Value) {
    if (!FSynchronize) {
        FFonts.at(Index).Assign(Value);
        return;
    }
    // Because of the copy, each of the seven fonts gets the same value, even when the first Assign
    // changes the font Value refers to.
    const TFont copy = Value;  // Value may be one of our own fonts
    ++FBatch;
    for (auto& font : FFonts)
        font.Assign(copy);
    --FBatch;
    // FPending is set only if some font actually reported a change, so assigning equal fonts
    // causes no redraw.
    if (FPending) {
        FPending = false;
        FontChanged();
    }
}

void TCalExFonts::Assign(const TCalExFonts& Source) {
    if (&Source == this)
        return;
    ++FBatch;
    for (int i = 0; i < cfCount; ++i)
        FFonts[i].Assign(Source.FFonts[i]);
    --FBatch;
    if (FPending) {
        FPending = false;
        FontChanged();
    }
}

// ---------------------------------------------------------------------------
// TCustomCalendarEx

TCustomCalendarEx::TCustomCalendarEx(QWidget* parent)
    : QWidget(parent), FFonts(this), FDayNumber(DayNumberFromDateTime(Date())) {
    // Any edit of the own special-day lines re-parses them and redraws.
    FSpecialDayList.OnChange = [this] { ListChanged(); };
    setFocusPolicy(Qt::StrongFocus);
    // The buffer covers the whole client area: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCustomCalendarEx::~TCustomCalendarEx() = default;

QString TCustomCalendarEx::ShortDayName(int Index) {
    static const QString names[7] = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
                                     QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                     QStringLiteral("土")};
    // The double modulo also maps negative or large indexes into 0..6: -1 gives 6 (土) and 8 gives
    // 1 (月).
    return names[((Index % 7) + 7) % 7];
}

QRect TCustomCalendarEx::ClientRect() const {
    const int edge = FClientEdge ? EdgeWidth : 0;
    // Clamping to zero keeps a widget smaller than the two edges from getting a negative size; a
    // 100x50 widget with the edge gets the client rect (2,2,96,46).
    return QRect(edge, edge, std::max(0, width() - 2 * edge), std::max(0, height() - 2 * edge));
}

void TCustomCalendarEx::Redraw() {
    // A hidden calendar only notes the redraw; Freshen draws it when it is shown, painted or asked
    // for Buffer.
    if (!isVisible()) {
        FStale = true;
        return;
    }
    UpdateBuffer();
    repaint();
}

bool TCustomCalendarEx::ShowsADayOf(const TBinaryDayListItem& Rule) const {
    const auto [first, last] = ShownDays();
    // Walks every shown day and stops at the first match; an empty range (first after last) yields
    // false.
    for (int32_t j = first; j <= last; ++j) {
        int32_t y;
        uint8_t m, d;
        DateFromDayNumber(j, y, m, d);
        if (Rule.Match(y, m, d)) return true;
    }
    return false;
}

void TCustomCalendarEx::SetMarkToday(bool Value) { SetAndRedraw(FMarkToday, Value); }

void TCustomCalendarEx::SetMarkHolidays(bool Value) { SetAndRedraw(FMarkHolidays, Value); }

namespace {
const QColor kTodayFrame(0xFF, 0x8C, 0x00);  // orange: apart from every day kind's colour
const QColor kHolidayMark(0xFF, 0x00, 0x00);
}  // namespace

void TCustomCalendarEx::DrawMarks(QPainter& Painter, int32_t J, const QRect& Rect) {
    // Cells under 4 pixels on either side get no marks at all.
    if (Rect.width() < 4 || Rect.height() < 4) return;
    if (FMarkHolidays) {
        int32_t y;
        uint8_t m, d;
        DateFromDayNumber(J, y, m, d);
        const TDayKinds kinds = GetDayKinds(y, m, d);
        // The corner appears only on a day that is both a special day and a holiday or substitute
        // holiday.
        if ((kinds & dkSpecialDay) && (kinds & (dkHoliday | dkFurikae))) {
            // The triangle's legs are a quarter of the shorter cell side, held between 3 and 9: a
            // 40x30 cell gives 7, and a 100x80 cell gives 9.
            const int size = std::clamp(std::min(Rect.width(), Rect.height()) / 4, 3, 9);
            const QPoint corner = Rect.topRight();
            const QPoint triangle[] = {corner, corner - QPoint(size, 0), corner + QPoint(0, size)};
            Painter.save();
            Painter.setPen(Qt::NoPen);
            Painter.setBrush(kHolidayMark);
            Painter.drawPolygon(triangle, 3);
            Painter.restore();
        }
    }
    // Today is read from the clock at each draw, so the frame follows the current date and not the
    // selected one.
    if (FMarkToday && J == DayNumberFromDateTime(Date())) {
        Painter.save();
        Painter.setPen(QPen(kTodayFrame, 2));
        Painter.setBrush(Qt::NoBrush);
        // Insetting by one pixel keeps the two-pixel pen from spilling past the cell's edge.
        Painter.drawRect(Rect.adjusted(1, 1, -1, -1));
        Painter.restore();
    }
}

void TCustomCalendarEx::SetDayNumber(int32_t Value) {
    if (Value == FDayNumber)
        return;
    FDayNumber = Value;
    // The redraw comes before DayChange, so receivers of dayChanged already find the new day in
    // Buffer.
    Redraw();
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    DayChange(y, m, d);
}

int32_t TCustomCalendarEx::Year() const {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    return y;
}

uint8_t TCustomCalendarEx::Month() const {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    return m;
}

uint8_t TCustomCalendarEx::Day() const {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    return d;
}

namespace {

// Moves a calendar to Y-M-D when that date exists; otherwise leaves it alone.
void SetValidDate(TCustomCalendarEx& cal, int32_t y, uint8_t m, uint8_t d) {
    // For example, SetDay(31) while in April is ignored, and SetYear(2023) on 29 February does
    // nothing.
    if (!IsValidDate(y, m, d))
        return;
    cal.SetDayNumber(DayNumberFromDate(y, m, d));
}

}  // namespace

void TCustomCalendarEx::SetYear(int32_t Value) {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    SetValidDate(*this, Value, m, d);
}

void TCustomCalendarEx::SetMonth(uint8_t Value) {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    SetValidDate(*this, y, Value, d);
}

void TCustomCalendarEx::SetDay(uint8_t Value) {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    SetValidDate(*this, y, m, Value);
}

void TCustomCalendarEx::SetHolidays(const THolidayCalendar& Value) {
    // The calendar is compared by address, so passing the same object again does not redraw it,
    // even after it has changed.
    if (&Value == FHolidays)
        return;
    // Only the address is kept; the calendar must outlive this view.
    FHolidays = &Value;
    Redraw();
}

void TCustomCalendarEx::SetSpecialDayList(const TStringList& Value) { FSpecialDayList.Assign(Value); }

void TCustomCalendarEx::ListChanged() {
    // A parse error still redraws the rules read so far before it reaches the caller.
    try {
        UpdateDayLists();
    } catch (...) {
        // Show what was parsed before the bad line, then report it.
        Redraw();
        throw;
    }
    Redraw();
}

void TCustomCalendarEx::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    Redraw();
}

void TCustomCalendarEx::SetAutoEquinox(bool Value) { SetAndRedraw(FSwitches.AutoEquinox, Value); }

void TCustomCalendarEx::SetAutoFurikae(bool Value) { SetAndRedraw(FSwitches.AutoFurikae, Value); }

void TCustomCalendarEx::SetClientEdge(bool Value) {
    if (Value == FClientEdge)
        return;
    FClientEdge = Value;
    if (!isVisible()) {
        FStale = true;
        return;
    }
    // The edge changes the client size, so the buffer is resized and refilled, not just repainted.
    UpdateBuffer();
    update();
}

void TCustomCalendarEx::SetDate(int32_t Y, uint8_t M, uint8_t D) { SetDayNumber(DayNumberFromDate(Y, M, D)); }

void TCustomCalendarEx::Today() { SetDayNumber(DayNumberFromDateTime(Date())); }

void TCustomCalendarEx::NextDay() { SetDayNumber(FDayNumber + 1); }

void TCustomCalendarEx::PrevDay() { SetDayNumber(FDayNumber - 1); }

void TCustomCalendarEx::NextWeek() { SetDayNumber(FDayNumber + 7); }

void TCustomCalendarEx::PrevWeek() { SetDayNumber(FDayNumber - 7); }

void TCustomCalendarEx::NextMonth() {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    // December moves on to January of the next year.
    if (++m > 12) {
        m = 1;
        ++y;
    }
    // The day is clamped to the new month's length: 31 January goes to 28 or 29 February.
    SetDayNumber(DayNumberFromDate(y, m, std::min(d, DaysInMonth(y, m))));
}

void TCustomCalendarEx::PrevMonth() {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(FDayNumber, y, m, d);
    // January goes back to December of the year before.
    if (--m < 1) {
        m = 12;
        --y;
    }
    SetDayNumber(DayNumberFromDate(y, m, std::min(d, DaysInMonth(y, m))));
}

void TCustomCalendarEx::UpdateBuffer() {
    // Cleared first, so the Freshen calls made while drawing do not start this draw again.
    FStale = false;
    const QSize size = ClientRect().size();
    // The image is reallocated only when the client size changes; an empty size leaves a null
    // image, which makes HasBuffer false.
    if (FBuffer.size() != size)
        FBuffer = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
    if (FBuffer.isNull())
        return;
    // Filling with Color erases the whole previous face, so each view draws onto a blank image.
    FBuffer.fill(ColorToQColor(FColor));
}

void TCustomCalendarEx::DayChange(int32_t Y, uint8_t M, uint8_t D) {
    emit dayChanged(Y, M, D);
}

void TCustomCalendarEx::UpdateDayLists() {
    // The index follows the items also when a bad line ends the parse.
    auto reindex = [this] {
        FOwnSpecialDays.Clear();
        // Each rule is indexed under its position in FSpecialDayItems.
        for (std::size_t i = 0; i < FSpecialDayItems.size(); ++i) FOwnSpecialDays.Add(i, FSpecialDayItems[i]);
    };
    try {
        ParseDayList(FSpecialDayList, FSpecialDayItems);
    } catch (...) {
        // After a failed parse, the index is rebuilt over whatever items were parsed, so it never
        // refers to stale positions.
        reindex();
        throw;
    }
    reindex();
}

void TCustomCalendarEx::SetSharedSpecialDays(const TDayRuleIndex* Index) {
    // A null index goes back to the view's own parsed list.
    FSpecialDays = Index ? Index : &FOwnSpecialDays;
    Redraw();
}

TDayKinds TCustomCalendarEx::GetDayKinds(int32_t Y, uint8_t M, uint8_t D) const {
    // Kinds come from the current holiday calendar, the two switches and whichever special-day
    // index is in use.
    return FHolidays->GetDayKinds(Y, M, D, FSwitches, FSpecialDays);
}

std::string TCustomCalendarEx::GetDayNames(int32_t Y, uint8_t M, uint8_t D) const {
    return FHolidays->GetDayNames(Y, M, D, FSwitches, FSpecialDays);
}

TFont& TCustomCalendarEx::GetDayFont(int32_t Y, uint8_t M, uint8_t D) {
    const TDayKinds kinds = GetDayKinds(Y, M, D);
    int index = cfWeekday;
    // For example, a Saturday that is a holiday gets the Holiday font, and the same day holding an
    // entry gets SpecialDay.
    if (kinds & dkSaturday)
        index = cfSaturday;
    else if (kinds & dkSunday)
        index = cfSunday;
    if (kinds & (dkHoliday | dkFurikae))
        index = cfHoliday;
    if (kinds & dkSpecialDay)
        index = cfSpecialDay;
    return FFonts.Font(index);
}

void TCustomCalendarEx::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    emit mousePressed(Button, Shift, X, Y);
}

void TCustomCalendarEx::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    emit keyDown(Key, Shift);
}

void TCustomCalendarEx::KeyPress(char& Key) {
    emit keyTyped(Key);
}

void TCustomCalendarEx::Click() {
    emit clicked();
}

void TCustomCalendarEx::DblClick() {
    emit doubleClicked();
}

void TCustomCalendarEx::paintEvent(QPaintEvent*) {
    // A stale buffer is rebuilt before it is copied.
    Freshen();
    QPainter painter(this);
    if (FClientEdge)
        qDrawWinPanel(&painter, rect(), palette(), true);
    if (!FBuffer.isNull())
        painter.drawImage(ClientRect().topLeft(), FBuffer);
}

void TCustomCalendarEx::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize while hidden is left for Freshen to handle.
    if (isVisible())
        UpdateBuffer();
    else
        FStale = true;
}

void TCustomCalendarEx::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Freshen();
}

void TCustomCalendarEx::mousePressEvent(QMouseEvent* event) {
    // Positions are moved into client coordinates: with the edge on, a press at (10,5) is reported
    // as (8,3).
    const QPoint p = event->position().toPoint() - ClientRect().topLeft();
    // Only a left press arms a click; any other button disarms it.
    FClicking = event->button() == Qt::LeftButton;
    event->accept();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TCustomCalendarEx::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !FClicking)
        return;
    FClicking = false;
    // The release must fall inside the widget rectangle, edge included, for a click to count.
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TCustomCalendarEx::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press selects like the first; the double click follows it.
    const QPoint p = event->position().toPoint() - ClientRect().topLeft();
    // Disarmed so that the release following the double click does not also report a click.
    FClicking = false;
    event->accept();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
    if (event->button() == Qt::LeftButton)
        DblClick();
}

void TCustomCalendarEx::keyPressEvent(QKeyEvent* event) {
    // Every key stays with the control: arrows move the date, not the focus.
    event->accept();
    int key = event->key();
    // The views' KeyDown overrides check Key after this call, so a receiver that set it to 0 has
    // stopped their move.
    KeyDown(key, event->modifiers());

    char ch = 0;
    const QString text = event->text();
    // Only a single ASCII character is passed on as typed text; other text, such as
    // multi-character input, produces no keyTyped.
    if (text.size() == 1 && text.at(0).unicode() < 0x80) {
        ch = static_cast<char>(text.at(0).unicode());
    } else if (text.isEmpty()) {
        // Keys with no text are mapped to their control characters, so Escape, Enter and Backspace
        // still reach keyTyped.
        switch (event->key()) {
        case Qt::Key_Escape: ch = 27; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: ch = 13; break;
        case Qt::Key_Backspace: ch = 8; break;
        default: break;
        }
    }
    if (ch != 0)
        KeyPress(ch);
}
