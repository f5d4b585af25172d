#pragma once
// The tear-off day page.
#include <QFont>
#include <QImage>
#include <QStringList>
#include <string>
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
// with which they all fit (never below MinPixels). When they do not all fit
// even then, the first ones that do are shown and a last line says how many
// are left out.
struct TDailyNamesLayout {
    QRect Area;               // the part of the page they share
    int PixelSize = 0;        // their font's height
    std::vector<QRect> Names; // one rectangle per name shown, top to bottom
    int Hidden = 0;           // names left out
    QRect More;               // where "他 N 件" goes, when Hidden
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
    // The last line of a page that leaves Hidden names out.
    static QString MoreText(int Hidden);

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    // The day's names as laid out and drawn for a page: kept while the
    // names, the page and the line font stay, so a redraw of the same day
    // (a change elsewhere in the schedule, another view's date) does not
    // shape and wrap every name again.
    struct TNames {
        std::string Text;  // GetDayNames, as the key
        QSize Page;
        QFont LineFont;
        QRgb Colour = 0;
        bool Valid = false;

        QStringList Names;
        bool Busy = false;          // in the lower part of the page
        TDailyNamesLayout Layout;   // when Busy
        QImage Image;               // when Busy: the names over Layout.Area, on transparency
    };
    const TNames& NamesFor(const std::string& Text, const QSize& Page, const QFont& LineFont, QRgb Colour);

    TNames FNames;
};
