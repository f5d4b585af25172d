#pragma once
// Day numbers: one signed integer per civil day, counted as astronomers count
// Julian days (0 = -4712-01-01 of the Julian calendar, 2451545 = 2000-01-01),
// the count every stored and sent day number of the program uses. Dates are
// Julian up to 1582-10-04 and Gregorian from 1582-10-15 (the next day).
// Integer arithmetic only, exact for every date of years -5,000,000 ..
// 5,000,000 and every day number between them; years count astronomically
// (0 = 1 BC).
//
// Here rather than beside the calendar views: the platform date value and the
// date pickers, which sit below the calendar, count days with it too.
#include <cstdint>

// A civil date as written: year, month 1..12, day 1..31.
struct TCivilDate {
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;
    friend bool operator==(const TCivilDate&, const TCivilDate&) = default;
};

// Raises EDateError "1582/10/5-10/14は存在しません。" for 1582-10-05..14.
// Lenient: a month outside 1..12 counts on into the years around (month 0 is
// December of the year before, 13 January of the year after), a day outside
// the month counts on from its first day (day 0 is the last of the month
// before). Which calendar counts is chosen from the date as given.
int32_t DayNumberFromDate(int32_t Year, int Month, int Day);
inline int32_t DayNumberFromDate(const TCivilDate& Date) { return DayNumberFromDate(Date.Year, Date.Month, Date.Day); }
TCivilDate DateFromDayNumber(int32_t Number);
void DateFromDayNumber(int32_t Number, int32_t& Year, uint8_t& Month, uint8_t& Day);

// Either calendar alone, for all days (proleptic), as formats that count so
// need (the platform date value, iCalendar). Lenient as above.
int32_t DayNumberFromGregorian(int32_t Year, int Month, int Day);
TCivilDate GregorianFromDayNumber(int32_t Number);
int32_t DayNumberFromJulian(int32_t Year, int Month, int Day);
TCivilDate JulianFromDayNumber(int32_t Number);
// 28..31 days of a month of the proleptic Gregorian calendar.
int DaysInGregorianMonth(int32_t Year, int Month);

// 1 = Sunday … 7 = Saturday.
uint8_t WeekdayOfDay(int32_t Number);

// Leap years as the month views count them: Julian before 1582, Gregorian
// with the 4000-year rule from 1582 on. The conversions above leave the
// 4000-year rule out (4000-02-29 is a date).
bool IsLeapYear(int32_t Year);
// The month's length by IsLeapYear; 1582-10 counts 31.
uint8_t DaysInMonth(int32_t Year, int Month);
// The date exists as given, with no roll-over; raises as DayNumberFromDate
// for 1582-10-05..14.
bool IsValidDate(int32_t Year, int Month, int Day);
