#pragma once
// The Japanese lunisolar calendar computed from the Sun and the Moon: a month
// begins on the Japan Standard Time day of a new moon, the month holding the
// winter solstice is month 11, and in a year of 13 months the first month
// without a principal term is the leap month.
#include <cstdint>
#include <vector>

#include "calendar/OldDates.h"

// TT − UT in seconds for a decimal year, by the Espenak–Meeus polynomials.
double DeltaTSeconds(double Year);

// Apparent geocentric ecliptic longitude of the Sun, degrees 0..360, at a
// Julian date in TT.
double SunApparentLongitude(double JdTT);
// Moon's minus Sun's apparent geocentric ecliptic longitude, degrees 0..360.
double MoonSunElongation(double JdTT);

// The instant (Julian date, TT) of the last new moon at or before JdTT.
double NewMoonAtOrBefore(double JdTT);
// The instant (TT) nearest to GuessTT when the Sun's apparent longitude is
// LongitudeDeg; the guess must lie within a few weeks of it.
double SolarLongitudeInstant(double LongitudeDeg, double GuessTT);

// The day number of the JST (UTC+9) civil day holding an instant in TT.
int32_t JstDayOfInstant(double JdTT);
// The instant in TT when the JST day J ends.
double EndOfJstDayTT(int32_t J);

// The months from the month 11 that holds the winter solstice of Year − 1
// to the month 11 that holds the solstice of Year, the last record closing
// the span (its own days belong to the next span). Computed once per year
// and kept.
const std::vector<TOldMonth>& LunisolarSpan(int32_t Year);

// Lunisolar month code and day of any day number by the computation alone.
void ComputedOldDate(int32_t J, uint8_t& OldMonth, uint8_t& OldDay);
