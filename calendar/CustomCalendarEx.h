#pragma once
// The common base of the calendar controls: one date as a day
// number, the holidays and special days it shows, seven fonts, and an
// off-screen image the views draw their whole face into.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/widgets/Colors.h"
#include "platform/widgets/Font.h"
#include "platform/base/StringList.h"

class QPainter;

// Weekday of a view's first column or row; Sunday = 0 (the day numbers of the
// engine count 1 = Sunday, one more).
enum TDayOfWeek : uint8_t { dowSun, dowMon, dowTue, dowWed, dowThu, dowFri, dowSat };

class TCustomCalendarEx;

// Index of a font in TCalExFonts.
enum TCalExFontIndex : int {
    cfWeekday, cfSaturday, cfSunday, cfDayOfWeek, cfHoliday, cfSpecialDay, cfRokuyo, cfCount
};

// The seven fonts of a calendar. Any change of one of them redraws the owner.
class TCalExFonts {
public:
    explicit TCalExFonts(TCustomCalendarEx* Owner);
    TCalExFonts(const TCalExFonts&) = delete;
    TCalExFonts& operator=(const TCalExFonts&) = delete;

    TCustomCalendarEx* Owner() const { return FOwner; }

    TFont& Font(int Index) { return FFonts.at(Index); }
    const TFont& Font(int Index) const { return FFonts.at(Index); }
    // Assigning a font copies it into the named font, or into all seven while
    // Synchronize is on; the owner redraws once.
    void SetFont(int Index, const TFont& Value);

    TFont& Weekday() { return FFonts[cfWeekday]; }          // an ordinary day
    TFont& Saturday() { return FFonts[cfSaturday]; }
    TFont& Sunday() { return FFonts[cfSunday]; }
    TFont& DayOfWeek() { return FFonts[cfDayOfWeek]; }      // weekday headers
    TFont& Holiday() { return FFonts[cfHoliday]; }          // holidays and substitutes
    TFont& SpecialDay() { return FFonts[cfSpecialDay]; }    // schedule entries
    TFont& Rokuyo() { return FFonts[cfRokuyo]; }
    void SetWeekday(const TFont& Value) { SetFont(cfWeekday, Value); }
    void SetSaturday(const TFont& Value) { SetFont(cfSaturday, Value); }
    void SetSunday(const TFont& Value) { SetFont(cfSunday, Value); }
    void SetDayOfWeek(const TFont& Value) { SetFont(cfDayOfWeek, Value); }
    void SetHoliday(const TFont& Value) { SetFont(cfHoliday, Value); }
    void SetSpecialDay(const TFont& Value) { SetFont(cfSpecialDay, Value); }
    void SetRokuyo(const TFont& Value) { SetFont(cfRokuyo, Value); }

    bool Synchronize() const { return FSynchronize; }
    void SetSynchronize(bool Value) { FSynchronize = Value; }

    // Copies all seven fonts; the owner redraws once.
    void Assign(const TCalExFonts& Source);

private:
    void FontChanged();

    TCustomCalendarEx* FOwner;
    std::array<TFont, cfCount> FFonts;
    bool FSynchronize = false;
    int FBatch = 0;         // inside a multi-font change: notify once at its end
    bool FPending = false;
};

// The common base of the calendar views. Every change of the date, a colour,
// a flag, a font, the holidays, the special days or the size redraws Buffer
// at once; painting only copies Buffer.
class TCustomCalendarEx : public QWidget {
    Q_OBJECT
public:
    explicit TCustomCalendarEx(QWidget* parent = nullptr);
    ~TCustomCalendarEx() override;

    TCalExFonts& Fonts() { return FFonts; }
    const TCalExFonts& Fonts() const { return FFonts; }

    int32_t DayNumber() const { return FDayNumber; }
    // Equal value: nothing. Otherwise store, redraw, repaint, then DayChange.
    void SetDayNumber(int32_t Value);
    int32_t Year() const;
    uint8_t Month() const;
    uint8_t Day() const;
    // Replace one part of the date; an impossible date is ignored silently.
    void SetYear(int32_t Value);
    void SetMonth(uint8_t Value);
    void SetDay(uint8_t Value);

    // The holidays shown: none until given. The calendar is shared, not
    // copied (the program's one, or any that outlives the view); giving
    // another one redraws.
    const THolidayCalendar& Holidays() const { return *FHolidays; }
    void SetHolidays(const THolidayCalendar& Value);

    // The view's own special-day lines, used until SetSharedSpecialDays.
    // Any change of the list re-parses its rules and redraws.
    TStringList& SpecialDayList() { return FSpecialDayList; }
    const TStringList& SpecialDayList() const { return FSpecialDayList; }
    void SetSpecialDayList(const TStringList& Value);
    const TDayList& SpecialDayItems() const { return FSpecialDayItems; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool AutoEquinox() const { return FSwitches.AutoEquinox; }
    void SetAutoEquinox(bool Value);
    bool AutoFurikae() const { return FSwitches.AutoFurikae; }
    void SetAutoFurikae(bool Value);

    // Marks drawn over the face (off by default): a frame around today's
    // cell, whatever day is selected; a corner mark on a holiday that holds
    // an entry, whose figure is drawn in the entry's font.
    bool MarkToday() const { return FMarkToday; }
    void SetMarkToday(bool Value);
    bool MarkHolidays() const { return FMarkHolidays; }
    void SetMarkHolidays(bool Value);

    // The sunken two-pixel edge around the client area (on by default).
    bool ClientEdge() const { return FClientEdge; }
    void SetClientEdge(bool Value);
    // The client area in widget coordinates; Buffer has its size.
    QRect ClientRect() const;
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }

    // The drawn face; null while the client area is empty. A calendar off
    // the screen draws it when asked (see Redraw).
    const QImage& Buffer() const {
        Freshen();
        return FBuffer;
    }

    // Navigation. SetDate does no validity test: months and days roll over.
    void SetDate(int32_t Y, uint8_t M, uint8_t D);
    void Today();
    void NextDay();
    void PrevDay();
    void NextWeek();
    void PrevWeek();
    // Keep the day of the month, clamped to the target month's length.
    void NextMonth();
    void PrevMonth();

    // Redraws the whole Buffer. The base sizes Buffer to the client area and
    // fills it with Color; views call it first, then draw while HasBuffer().
    virtual void UpdateBuffer();
    // Emits dayChanged.
    virtual void DayChange(int32_t Y, uint8_t M, uint8_t D);
    // Re-parses SpecialDayList into its rules.
    virtual void UpdateDayLists();
    // Special days from rules held elsewhere (the schedule, shared by every
    // view) in place of SpecialDayList; nullptr goes back to the own list.
    // The owner of the rules calls SpecialDaysChanged after each change.
    void SetSharedSpecialDays(const TDayRuleIndex* Index);
    void SpecialDaysChanged() { Redraw(); }
    // Whether the view shows a day the rule matches (true when it cannot
    // tell): a rule added or removed elsewhere leaves its picture as it is.
    bool ShowsADayOf(const TBinaryDayListItem& Rule) const;
    // The first and last day the view draws (day numbers).
    virtual std::pair<int32_t, int32_t> ShownDays() const { return {DayNumber(), DayNumber()}; }
    // The special-day rules in use: the shared ones or the own list's.
    const TDayRuleIndex* SpecialDayIndex() const { return FSpecialDays; }

    // A date's kinds and names over the holidays, the special days and the
    // two switches.
    TDayKinds GetDayKinds(int32_t Y, uint8_t M, uint8_t D) const;
    std::string GetDayNames(int32_t Y, uint8_t M, uint8_t D) const;
    // The font for a date by its kinds: Weekday, then Saturday or Sunday, then
    // Holiday, then SpecialDay; the last that applies wins.
    virtual TFont& GetDayFont(int32_t Y, uint8_t M, uint8_t D);

    // Abbreviated weekday name, 0 = Sunday: 日 月 火 水 木 金 土.
    static QString ShortDayName(int Index);

signals:
    // The date changed (after the new day is drawn).
    void dayChanged(int32_t Y, uint8_t M, uint8_t D);
    // A left press and release inside; a double click.
    void clicked();
    void doubleClicked();
    // A mouse button went down at client X, Y.
    void mousePressed(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // A key went down; Key is a Qt::Key value. The views move on their own
    // keys after this; a receiver (connected directly) may set Key to 0 to
    // cancel the move.
    void keyDown(int& Key, Qt::KeyboardModifiers Shift);
    // A character was typed (ASCII and control characters, Escape = 27); a
    // receiver may change or cancel it (0).
    void keyTyped(char& Key);

protected:
    // One line of text, centred both ways.
    static constexpr int TextCentred = Qt::AlignCenter | Qt::TextSingleLine;

    bool HasBuffer() const {
        Freshen();
        return !FBuffer.isNull();
    }
    // UpdateBuffer and repaint. A calendar that is not visible (its window
    // still being made, the day page behind the list) only notes it: it is
    // drawn once when it is shown, painted or asked for Buffer, not at every
    // setting on the way.
    void Redraw();
    // A display property's setter: nothing for the value it has, else a redraw.
    template <class T>
    void SetAndRedraw(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Redraw();
    }

    // A mouse button went down at client X, Y; emits mousePressed.
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Emits keyDown.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // Emits keyTyped.
    virtual void KeyPress(char& Key);
    virtual void Click();
    virtual void DblClick();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Today's frame and the holiday corner over a day's cell, as switched on.
    void DrawMarks(QPainter& Painter, int32_t J, const QRect& Rect);

    QImage FBuffer;
    TColor FColor = clWindow;

private:
    // Draws Buffer when a redraw waits for it.
    void Freshen() const {
        if (FStale) const_cast<TCustomCalendarEx*>(this)->UpdateBuffer();
    }
    bool FStale = false;  // Buffer is behind: a redraw came while not visible

    friend class TCalExFonts;
    void ListChanged();

    TCalExFonts FFonts;
    int32_t FDayNumber;
    const THolidayCalendar* FHolidays = &THolidayCalendar::Empty();
    THolidaySwitches FSwitches;
    TStringList FSpecialDayList;
    TDayList FSpecialDayItems;
    TDayRuleIndex FOwnSpecialDays;  // over FSpecialDayItems
    const TDayRuleIndex* FSpecialDays = &FOwnSpecialDays;
    bool FClientEdge = true;
    bool FMarkToday = false;
    bool FMarkHolidays = false;
    bool FClicking = false;  // a left press inside, waiting for its release
};
