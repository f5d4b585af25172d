/*
 * Finds the day number of each equinox in a year and tests a date against it. The Day functions
 * evaluate, in b = Year − 2000, a constant, a linear and a small quadratic term less a sum p of
 * periodic corrections, then drop the fraction of the resulting Julian date. The Is functions turn
 * that day number back into a date.
 */
#include "calendar/Equinox.h"

#include <cmath>

#include "platform/base/DayNumber.h"

namespace {

// The periodic terms' arguments are in degrees, so they are converted before calling std::sin.
double SinDeg(double x) { return std::sin(x / 180.0 * M_PI); }

// The day number holding a Julian date: its fraction dropped, toward zero
// (every equinox in use lies after day 0).
int32_t DayOf(double jd) { return static_cast<int32_t>(static_cast<int64_t>(jd)); }

// Only month and day are compared, since Number already comes from the year in question.
bool SameMonthDay(int32_t Number, uint8_t Month, uint8_t Day) {
    const TCivilDate date = DateFromDayNumber(Number);
    return date.Month == Month && date.Day == Day;
}

}  // namespace

int32_t VernalEquinoxDay(int32_t Year) {
    const double b = Year - 2000.0;
    const double p = 0.002 * (SinDeg(321 - 30.37 * b) + SinDeg(249 + 0.19 * b) + SinDeg(202 - 132.57 * b) +
                              SinDeg(84 - 90.37 * b)) -
                     0.00004871850323926 * b + 0.001 * SinDeg(132 - 134.81 * b) + 0.005 * SinDeg(239 - 19.34 * b);
    return DayOf(2451624.683 + 365.24229 * b + (0.0000001 * b * b - p));
}

int32_t AutumnalEquinoxDay(int32_t Year) {
    const double b = Year - 2000.0;
    const double p = 0.002 * (SinDeg(485 - 30.37 * b) + SinDeg(249 + 0.19 * b) + SinDeg(268.2 - 132.57 * b) +
                              SinDeg(309.2 - 90.37 * b)) +
                     0.00004871850323926 * b + 0.001 * SinDeg(244.6 - 134.81 * b) + 0.005 * SinDeg(248.6 - 19.34 * b);
    return DayOf(2451811.096 + 365.24206 * b + (0.0000001 * b * b - p));
}

bool IsVernalEquinox(int32_t Year, uint8_t Month, uint8_t Day) {
    return SameMonthDay(VernalEquinoxDay(Year), Month, Day);
}

bool IsAutumnalEquinox(int32_t Year, uint8_t Month, uint8_t Day) {
    return SameMonthDay(AutumnalEquinoxDay(Year), Month, Day);
}
