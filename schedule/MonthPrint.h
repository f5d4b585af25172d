#pragma once
// The month printed for the wall: a title, a grid of weeks from Sunday to
// Saturday, and each day's entries written in its cell.
#include <QRectF>
#include <cstdint>
#include <vector>

#include "schedule/Export.h"

class QPainter;
class QWidget;
class THolidayCalendar;

// Where the page put things, in the painter's coordinates.
struct TMonthPageLayout {
    QRectF Title;
    std::vector<QRectF> DayCells;  // [day - 1] for each day of the month
    std::vector<QRectF> Headings;  // [day - 1]: the day's number and the holidays' names beside it
    int Weeks = 0;                 // rows of the grid
};

// Paints the month of year/month into `page`: Sundays and holidays red,
// Saturdays blue, the holidays' names beside the day and the entries of that month (from
// `entries`; others are left out) in their days, in the order given. Names
// too wide for the place beside the number get a smaller type, or lines of
// their own above the entries; a name that is also one of the day's entries
// is written once, as the entry. A day holding more than fits gets a smaller
// type, then its last line says how many more there are; nothing is drawn
// outside its cell.
TMonthPageLayout PaintMonthPage(QPainter& painter, const QRectF& page, int32_t year, int month,
                                const THolidayCalendar& holidays, const std::vector<TDatedEntry>& entries);

// The print dialog for the month (A4 landscape), then the page. False when
// cancelled or when the printer cannot start (the reason is shown).
bool PrintMonth(int32_t year, int month, const THolidayCalendar& holidays, const std::vector<TDatedEntry>& entries,
                QWidget* owner = nullptr);
