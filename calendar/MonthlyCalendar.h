#pragma once
#include "calendar/CustomCalendarEx.h"

// Which cell of the month grid: column 0..6, row 0 = the weekday header.
struct TGridCell {
    int Col = 0;
    int Row = 0;
    bool operator==(const TGridCell&) const = default;
};

// The month grid: a header row of weekday names above the week rows of the
// selected date's month, with an optional rokuyo strip under each day.
class TMonthlyCalendar : public TCustomCalendarEx {
    Q_OBJECT
public:
    explicit TMonthlyCalendar(QWidget* parent = nullptr);

    TDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TDayOfWeek Value);
    // Draw the previous and next month's days in the leading and trailing cells.
    bool ShowNeighbor() const { return FShowNeighbor; }
    void SetShowNeighbor(bool Value);
    // OR-ed channel by channel into the neighbour days' colours.
    TColor NeighborColor() const { return FNeighborColor; }
    void SetNeighborColor(TColor Value);
    // A click on a neighbour month's day selects it. Never redraws.
    bool NeighborJump() const { return FNeighborJump; }
    void SetNeighborJump(bool Value) { FNeighborJump = Value; }
    // The number of week rows follows the month (else always six).
    bool AutoResize() const { return FAutoResize; }
    void SetAutoResize(bool Value);
    // The first week row may begin with the 1st / the last may end with the last day.
    bool FirstRowFirstDay() const { return FFirstRowFirstDay; }
    void SetFirstRowFirstDay(bool Value);
    bool LastRowLastDay() const { return FLastRowLastDay; }
    void SetLastRowLastDay(bool Value);
    TColor DayOfWeekBkColor() const { return FDayOfWeekBkColor; }
    void SetDayOfWeekBkColor(TColor Value);
    bool ShowRokuyo() const { return FShowRokuyo; }
    void SetShowRokuyo(bool Value);

    // Rows including the header: 7 without AutoResize, else 5..7.
    virtual int RowCount() const;
    // Day number of row 1, column 0.
    virtual int32_t FirstCellDay() const;
    // Every day of the grid, the neighbour months' too.
    std::pair<int32_t, int32_t> ShownDays() const override {
        return {FirstCellDay(), FirstCellDay() + (RowCount() - 1) * 7 - 1};
    }
    // The cell under client point X, Y (clamped into the grid).
    virtual TGridCell CellAt(int X, int Y) const;
    // Draws one cell into Buffer.
    virtual void DrawCell(int ACol, int ARow, const QRect& Rect);
    void UpdateBuffer() override;

    // The day number shown in a day cell (ARow >= 1).
    int32_t CellDay(int ACol, int ARow) const { return FirstCellDay() + (ARow - 1) * 7 + ACol; }
    // A cell's rectangle in client coordinates, at the current size and RowCount.
    QRect CellRect(int ACol, int ARow) const;

    // The grid arithmetic for a client area of W x H with Rows rows.
    static QRect CellRectFor(int W, int H, int Rows, int ACol, int ARow);
    static TGridCell CellAtFor(int W, int H, int Rows, int X, int Y);

protected:
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    void DrawHeaderCell(int ACol, const QRect& Rect);
    void DrawDayCell(int ACol, int ARow, const QRect& Rect);

    TDayOfWeek FFirstDayOfWeek = dowSun;
    bool FShowNeighbor = false;
    TColor FNeighborColor = clSilver;
    bool FNeighborJump = false;
    bool FAutoResize = true;
    bool FFirstRowFirstDay = false;
    bool FLastRowLastDay = false;
    TColor FDayOfWeekBkColor = clNavy;
    bool FShowRokuyo = false;
};
