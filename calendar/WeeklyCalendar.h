#pragma once
#include "calendar/CustomCalendarEx.h"

// The week strip: seven rows, top to bottom, for the week holding the
// selected date, each reading month/day(weekday) and the day's names.
class TWeeklyCalendar : public TCustomCalendarEx {
    Q_OBJECT
public:
    explicit TWeeklyCalendar(QWidget* parent = nullptr);

    TDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TDayOfWeek Value);
    // The lines between rows.
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);

    // Julian day of the top row.
    virtual int32_t FirstStripDay() const;
    // Draws row Index (0..6) into Buffer.
    virtual void DrawCell(int Index, const QRect& Rect);
    void UpdateBuffer() override;

    // Row Index's rectangle in client coordinates, at the current size.
    QRect RowRect(int Index) const;
    // The strip arithmetic for a client area of W x H.
    static QRect RowRectFor(int W, int H, int Index);
    static int RowAtFor(int H, int Y);

protected:
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    TDayOfWeek FFirstDayOfWeek = dowSun;
    TColor FBorderColor = clInfoText;
};
