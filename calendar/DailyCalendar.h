#pragma once
// The tear-off day page.
#include <QStringList>
#include <vector>

#include "calendar/CustomCalendarEx.h"

// Where the day page puts its three texts, and their font heights (positive:
// cell heights), for a client area of W x H.
struct TDailyLayout {
    QRect TopLine;
    QRect Figure;
    QRect BottomLine;
    int LineHeight = 0;
    int FigureHeight = 0;
};

// Where the names of a busy day go on the page: each on lines of its own,
// wrapped to the page's width, in the largest font up to the line height
// with which they all fit (never below MinPixels).
struct TDailyNamesLayout {
    QRect Area;               // the part of the page they share
    int PixelSize = 0;        // their font's height
    std::vector<QRect> Names; // one rectangle per name, top to bottom
};

// The tear-off day page: the full date and weekday on top, the day of the
// month in large figures, the day's names at the bottom. A day whose names
// do not fit on the bottom line gives them the lower part of the page, one
// name per line, and the figure shrinks into what is left.
class TDailyCalendar : public TCustomCalendarEx {
    Q_OBJECT
public:
    explicit TDailyCalendar(QWidget* parent = nullptr);

    void UpdateBuffer() override;
    static TDailyLayout LayoutFor(int W, int H);
    static constexpr int MinPixels = 6;
    // Whether names need the lower part of the page (more than one, or one
    // wider than the page in the line font).
    static bool NamesNeedArea(const QStringList& names, const QFont& lineFont, int W);
    static TDailyNamesLayout NamesLayoutFor(int W, int H, const QStringList& names, QFont font, int maxPixels);

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

};
