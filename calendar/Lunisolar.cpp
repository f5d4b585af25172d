#include "calendar/Lunisolar.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/base/DayNumber.h"

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kRadToDeg = 180.0 / M_PI;
// Speed of light in astronomical units per day.
constexpr double kLightAuPerDay = ERFA_DC;
// Mean rates, degrees per day: the Moon's elongation from the Sun and the
// Sun's longitude. Only starting slopes; the solvers refine them.
constexpr double kSynodicRate = 360.0 / 29.530588853;
constexpr double kSolarRate = 360.0 / 365.242189;

double Norm360(double deg) {
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

// -180 < result <= 180.
double Norm180(double deg) {
    deg = Norm360(deg);
    return deg > 180.0 ? deg - 360.0 : deg;
}

// Longitude, degrees, of an ICRS-aligned vector on the mean ecliptic and
// equinox of date.
double EclipticLongitudeOfDate(double JdTT, double v[3]) {
    double rm[3][3];
    eraEcm06(kJ2000, JdTT - kJ2000, rm);
    double e[3];
    eraRxp(rm, v, e);
    return Norm360(std::atan2(e[1], e[0]) * kRadToDeg);
}

// The Sun's geocentric longitude with annual aberration, on the mean equinox
// of date (nutation not yet added).
double SunLongitudeMeanEquinox(double JdTT) {
    double pvh[2][3], pvb[2][3];
    // TDB differs from TT by under 2 ms: well inside what matters here.
    eraEpv00(kJ2000, JdTT - kJ2000, pvh, pvb);
    const double r = eraPm(pvh[0]);
    double sun[3];
    for (int i = 0; i < 3; ++i)
        sun[i] = -pvh[0][i] + r * pvb[1][i] / kLightAuPerDay;
    return EclipticLongitudeOfDate(JdTT, sun);
}

double MoonLongitudeMeanEquinox(double JdTT) {
    double pv[2][3];
    eraMoon98(kJ2000, JdTT - kJ2000, pv);
    return EclipticLongitudeOfDate(JdTT, pv[0]);
}

// Nutation in longitude, degrees.
double NutationInLongitude(double JdTT) {
    double dpsi, deps;
    eraNut06a(kJ2000, JdTT - kJ2000, &dpsi, &deps);
    return dpsi * kRadToDeg;
}

double DecimalYearOf(double Jd) { return 2000.0 + (Jd - kJ2000) / 365.2425; }

// The zero of the elongation nearest to a guess, by the secant method.
double NewMoonNear(double GuessTT) {
    double t0 = GuessTT;
    double f0 = Norm180(MoonSunElongation(t0));
    double t1 = t0 - f0 / kSynodicRate;
    for (int i = 0; i < 30; ++i) {
        const double f1 = Norm180(MoonSunElongation(t1));
        if (std::abs(f1) < 1e-8 || f1 == f0)
            break;
        const double t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
        t0 = t1;
        f0 = f1;
        // Keep a step inside a quarter of a lunation.
        t1 = std::clamp(t2, t1 - 7.0, t1 + 7.0);
    }
    return t1;
}

}  // namespace

double DeltaTSeconds(double y) {
    auto poly = [](double t, std::initializer_list<double> c) {
        double s = 0, p = 1;
        for (double k : c) {
            s += k * p;
            p *= t;
        }
        return s;
    };
    const double u = (y - 1820.0) / 100.0;
    if (y < -500) return -20 + 32 * u * u;
    if (y < 500)
        return poly(y / 100.0, {10583.6, -1014.41, 33.78311, -5.952053, -0.1798452, 0.022174192, 0.0090316521});
    if (y < 1600)
        return poly((y - 1000) / 100.0,
                    {1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998, 0.0083572073});
    if (y < 1700) return poly(y - 1600, {120, -0.9808, -0.01532, 1.0 / 7129});
    if (y < 1800) return poly(y - 1700, {8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000});
    if (y < 1860)
        return poly(y - 1800, {13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272, -0.0000001699,
                               0.000000000875});
    if (y < 1900)
        return poly(y - 1860, {7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, 1.0 / 233174});
    if (y < 1920) return poly(y - 1900, {-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197});
    if (y < 1941) return poly(y - 1920, {21.20, 0.84493, -0.076100, 0.0020936});
    if (y < 1961) return poly(y - 1950, {29.07, 0.407, -1.0 / 233, 1.0 / 2547});
    if (y < 1986) return poly(y - 1975, {45.45, 1.067, -1.0 / 260, -1.0 / 718});
    if (y < 2005)
        return poly(y - 2000, {63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599});
    if (y < 2050) return poly(y - 2000, {62.92, 0.32217, 0.005589});
    if (y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
    return -20 + 32 * u * u;
}

double SunApparentLongitude(double JdTT) {
    return Norm360(SunLongitudeMeanEquinox(JdTT) + NutationInLongitude(JdTT));
}

double MoonSunElongation(double JdTT) {
    // Nutation moves both longitudes alike and drops out of the difference.
    return Norm360(MoonLongitudeMeanEquinox(JdTT) - SunLongitudeMeanEquinox(JdTT));
}

double NewMoonAtOrBefore(double JdTT) {
    double t = NewMoonNear(JdTT - MoonSunElongation(JdTT) / kSynodicRate);
    // An elongation just above zero may round the guess past the instant.
    while (t > JdTT) t = NewMoonNear(t - 29.53);
    return t;
}

double SolarLongitudeInstant(double LongitudeDeg, double GuessTT) {
    double t = GuessTT - Norm180(SunApparentLongitude(GuessTT) - LongitudeDeg) / kSolarRate;
    // Nutation changes by far less than a millisecond's worth of solar motion
    // over the few minutes left to correct: evaluate it once.
    const double nutation = NutationInLongitude(t);
    for (int i = 0; i < 20; ++i) {
        const double f = Norm180(SunLongitudeMeanEquinox(t) + nutation - LongitudeDeg);
        t -= f / kSolarRate;
        if (std::abs(f) < 1e-8)
            break;
    }
    return t;
}

int32_t JstDayOfInstant(double JdTT) {
    const double ut = JdTT - DeltaTSeconds(DecimalYearOf(JdTT)) / 86400.0;
    // Day J runs from Julian date J − 0.5 to J + 0.5 in local time.
    return static_cast<int32_t>(std::floor(ut + 9.0 / 24.0 + 0.5));
}

double EndOfJstDayTT(int32_t J) {
    const double ut = J + 0.5 - 9.0 / 24.0;
    return ut + DeltaTSeconds(DecimalYearOf(ut)) / 86400.0;
}

namespace {

std::vector<TOldMonth> ComputeSpan(int32_t Year) {
#if defined(__x86_64__)
    // Code elsewhere in the process (the widget library) can leave the upper
    // halves of the AVX registers dirty; the plain SSE arithmetic of the
    // series then runs about ten times slower. No vector value is live across
    // a call, so clearing them here is safe.
    if (__builtin_cpu_supports("avx")) asm volatile("vzeroupper");
#endif
    // The winter solstices closing the years Year − 1 and Year.
    const double ws1 = SolarLongitudeInstant(270.0, DayNumberFromDate(Year - 1, 12, 21));
    const double ws2 = SolarLongitudeInstant(270.0, DayNumberFromDate(Year, 12, 21));
    const int32_t ws1Day = JstDayOfInstant(ws1), ws2Day = JstDayOfInstant(ws2);

    // Month starts from the month holding the first solstice day to the one
    // holding the second.
    std::vector<int32_t> starts;
    double t = NewMoonAtOrBefore(EndOfJstDayTT(ws1Day));
    starts.push_back(JstDayOfInstant(t));
    for (int i = 0; i < 15; ++i) {
        t = NewMoonNear(t + 29.53);
        const int32_t day = JstDayOfInstant(t);
        if (day > ws2Day)
            break;
        starts.push_back(day);
    }
    const std::size_t months = starts.size() - 1;  // the last start opens the next span

    std::size_t leap = months;  // none
    // Only a year of 13 months has a leap month to find: the principal terms,
    // most of a span's cost, are computed for those alone.
    if (months == 13) {
        // Principal terms from the first solstice on, each by its JST day.
        std::vector<int32_t> terms;
        for (int k = 0; k < 12; ++k)
            terms.push_back(JstDayOfInstant(SolarLongitudeInstant(std::fmod(270.0 + 30.0 * k, 360.0),
                                                                  ws1 + k * 30.436875)));
        for (std::size_t i = 0; i < months && leap == months; ++i) {
            const bool hasTerm = std::any_of(terms.begin(), terms.end(), [&](int32_t d) {
                return d >= starts[i] && d < starts[i + 1];
            });
            if (!hasTerm)
                leap = i;
        }
    }

    std::vector<TOldMonth> span;
    int number = 11;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (i > 0 && i != leap)
            number = number % 12 + 1;
        const int code = i == leap ? 100 + number : number;
        span.push_back(TOldMonth{starts[i], i + 1 == starts.size() ? 11 : code});
    }
    return span;
}

}  // namespace

const std::vector<TOldMonth>& LunisolarSpan(int32_t Year) {
    // A span costs some milliseconds, far too slow for every redraw: each is
    // computed on first need and kept for the rest of the run.
    static std::mutex mutex;
    static std::map<int32_t, std::vector<TOldMonth>> spans;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = spans.find(Year);
    if (it == spans.end())
        it = spans.emplace(Year, ComputeSpan(Year)).first;
    return it->second;
}

void ComputedOldDate(int32_t J, uint8_t& OldMonth, uint8_t& OldDay) {
    int32_t year;
    uint8_t m, d;
    DateFromDayNumber(J, year, m, d);
    const std::vector<TOldMonth>* span = &LunisolarSpan(year);
    if (J >= span->back().FirstDay)
        span = &LunisolarSpan(year + 1);
    else if (J < span->front().FirstDay)
        span = &LunisolarSpan(year - 1);
    auto next = std::upper_bound(span->begin(), span->end(), J,
                                 [](int32_t j, const TOldMonth& rec) { return j < rec.FirstDay; });
    if (next == span->begin() || next == span->end()) {
        OldMonth = OldDay = 0;  // only for dates where the theories no longer hold together
        return;
    }
    const TOldMonth& month = *(next - 1);
    OldMonth = static_cast<uint8_t>(month.MonthCode);
    OldDay = static_cast<uint8_t>(J - month.FirstDay + 1);
}
