#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QStringList>
#include <array>
#include <string>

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

    // Day number of the top row.
    virtual int32_t FirstStripDay() const;
    std::pair<int32_t, int32_t> ShownDays() const override { return {FirstStripDay(), FirstStripDay() + 6}; }
    // Draws row Index (0..6) into Buffer.
    virtual void DrawCell(int Index, const QRect& Rect);
    void UpdateBuffer() override;

    // Row Index's rectangle in client coordinates, at the current size.
    QRect RowRect(int Index) const;
    // What row Index reads: month/day(weekday) and the day's names, as
    // many as fit the row's width, then "他 N 件" for the rest.
    QString RowText(int Index);
    // The same, measured in the row's font as Metrics give it.
    QString RowText(int Index, const QFontMetrics& Metrics) const;
    // Head and then the names, parted by commas, cut to Width: the names
    // that fit whole and "他 N 件" for the others; a name alone that is too
    // wide ends in "…".
    static QString FitNames(const QString& Head, const QStringList& Names, const QFontMetrics& Metrics, int Width);
    // The strip arithmetic for a client area of W x H.
    static QRect RowRectFor(int W, int H, int Index);
    static int RowAtFor(int H, int Y);

protected:
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    // Row Index's text for the day m/d with the day's names (GetDayNames).
    QString FitRow(int Index, uint8_t M, uint8_t D, const std::string& Names, const QFontMetrics& Metrics) const;

    TDayOfWeek FFirstDayOfWeek = dowSun;
    TColor FBorderColor = clInfoText;
    // Each row's text as last fitted, kept while its day, names, width and
    // font stay: a redraw for a change elsewhere in the schedule, or of
    // another view, does not measure a busy day's names again.
    struct TRow {
        int32_t Day = 0;
        std::string Names;
        int Width = -1;
        QFont Font;
        QString Text;
    };
    std::array<TRow, 7> FRows;
};
