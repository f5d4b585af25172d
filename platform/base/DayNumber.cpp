#include "platform/base/DayNumber.h"

#include "platform/base/Exception.h"

// Both calendars count from a March, so that the leap day ends a counted
// year: a date becomes a "March year" (January and February belong to the
// year before) and its day of that year, whose months have the fixed lengths
// 31 30 31 30 31 31 30 31 30 31 31 28/29. The ranges below hold for years
// -5,000,000 .. 5,000,000 and for any day number; all arithmetic is in
// int64_t, so a month or day given far out of range cannot overflow before
// the result does.

namespace {

// Day numbers of 0000-03-01 in each calendar.
constexpr int64_t kGregorianMarchZero = 1721120;
constexpr int64_t kJulianMarchZero = 1721118;
// 1582-10-15, the first Gregorian day; the day before is 1582-10-04 (Julian).
constexpr int32_t kFirstGregorianDay = 2299161;

// Quotient rounded toward minus infinity, for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return (a >= 0 ? a : a - (b - 1)) / b; }

struct TMarchDate {
    int64_t Year;   // |Year| <= 5,000,001 (any month rolled into its year)
    int64_t Month;  // 0 (March) .. 11 (February)
};

TMarchDate MarchDate(int32_t year, int month) {
    const int64_t fromMarch = static_cast<int64_t>(month) - 3;  // months since March of `year`
    const int64_t years = FloorDiv(fromMarch, 12);
    return {year + years, fromMarch - 12 * years};
}

// Days from March 1 to the first of March month mp (0..11): 0..337.
constexpr int64_t DaysBeforeMarchMonth(int64_t mp) { return (153 * mp + 2) / 5; }

// The civil date of day doy (0..365) of March year y.
TCivilDate FromMarchDay(int64_t y, int64_t doy) {
    const int64_t mp = (5 * doy + 2) / 153;                     // 0..11
    const int day = static_cast<int>(doy - DaysBeforeMarchMonth(mp) + 1);  // 1..31
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);        // 1..12
    return {static_cast<int32_t>(y + (month <= 2 ? 1 : 0)), month, day};
}

}  // namespace

int32_t DayNumberFromGregorian(int32_t Year, int Month, int Day) {
    const TMarchDate md = MarchDate(Year, Month);
    const int64_t era = FloorDiv(md.Year, 400);                                     // |era| <= 12,501
    const int64_t yoe = md.Year - era * 400;                                        // 0..399
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + DaysBeforeMarchMonth(md.Month);  // 0..146066
    // era * 146097: |.| <= 1.83e9; the sum is the day number of the month's first.
    return static_cast<int32_t>(kGregorianMarchZero + era * 146097 + doe + (static_cast<int64_t>(Day) - 1));
}

TCivilDate GregorianFromDayNumber(int32_t Number) {
    const int64_t z = Number - kGregorianMarchZero;                           // |z| < 2^32
    const int64_t era = FloorDiv(z, 146097);                                  // |era| <= 29,400
    const int64_t doe = z - era * 146097;                                     // 0..146096
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // 0..365
    return FromMarchDay(era * 400 + yoe, doy);
}

int32_t DayNumberFromJulian(int32_t Year, int Month, int Day) {
    const TMarchDate md = MarchDate(Year, Month);
    const int64_t era = FloorDiv(md.Year, 4);                         // |era| <= 1,250,001
    const int64_t yoe = md.Year - era * 4;                            // 0..3
    const int64_t doe = yoe * 365 + DaysBeforeMarchMonth(md.Month);  // 0..1430
    // era * 1461: |.| <= 1.83e9.
    return static_cast<int32_t>(kJulianMarchZero + era * 1461 + doe + (static_cast<int64_t>(Day) - 1));
}

TCivilDate JulianFromDayNumber(int32_t Number) {
    const int64_t z = Number - kJulianMarchZero;      // |z| < 2^32
    const int64_t era = FloorDiv(z, 1461);            // |era| <= 2,940,000
    const int64_t doe = z - era * 1461;               // 0..1460
    const int64_t yoe = (doe - doe / 1460) / 365;     // 0..3
    const int64_t doy = doe - 365 * yoe;              // 0..365
    return FromMarchDay(era * 4 + yoe, doy);
}

int DaysInGregorianMonth(int32_t Year, int Month) {
    return DayNumberFromGregorian(Year, Month + 1, 1) - DayNumberFromGregorian(Year, Month, 1);
}

int32_t DayNumberFromDate(int32_t Year, int Month, int Day) {
    bool gregorian;
    if (Year != 1582)
        gregorian = Year > 1582;
    else if (Month != 10)
        gregorian = Month > 10;
    else if (Day < 5)
        gregorian = false;
    else if (Day > 14)
        gregorian = true;
    else
        throw EDateError("1582/10/5-10/14は存在しません。");
    return gregorian ? DayNumberFromGregorian(Year, Month, Day) : DayNumberFromJulian(Year, Month, Day);
}

TCivilDate DateFromDayNumber(int32_t Number) {
    return Number < kFirstGregorianDay ? JulianFromDayNumber(Number) : GregorianFromDayNumber(Number);
}

void DateFromDayNumber(int32_t Number, int32_t& Year, uint8_t& Month, uint8_t& Day) {
    const TCivilDate date = DateFromDayNumber(Number);
    Year = date.Year;
    Month = static_cast<uint8_t>(date.Month);
    Day = static_cast<uint8_t>(date.Day);
}

uint8_t WeekdayOfDay(int32_t Number) {
    // Day 0 is a Monday.
    const int64_t n = static_cast<int64_t>(Number) + 1;  // 0 on a Sunday
    return static_cast<uint8_t>(n - 7 * FloorDiv(n, 7) + 1);
}

bool IsLeapYear(int32_t Year) {
    if (Year < 1582)
        return Year % 4 == 0;
    if (Year % 4 != 0)
        return false;
    if (Year % 100 != 0)
        return true;
    if (Year % 400 != 0)
        return false;
    return Year % 4000 != 0;
}

uint8_t DaysInMonth(int32_t Year, int Month) {
    static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int64_t fromJanuary = static_cast<int64_t>(Month) - 1;
    const int64_t years = FloorDiv(fromJanuary, 12);
    const int64_t m = fromJanuary - 12 * years;  // 0..11
    return static_cast<uint8_t>(kDays[m] + (m == 1 && IsLeapYear(static_cast<int32_t>(Year + years)) ? 1 : 0));
}

bool IsValidDate(int32_t Year, int Month, int Day) {
    return DateFromDayNumber(DayNumberFromDate(Year, Month, Day)) == TCivilDate{Year, Month, Day};
}
