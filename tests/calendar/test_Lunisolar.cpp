// The lunisolar calendar computed from the Sun and the Moon.
#include "calendar/Lunisolar.h"
#include "platform/base/DayNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Minutes between an instant in TT and a UT clock time.
double MinutesFrom(double jdTT, int y, int m, int d, int hh, int mm) {
    // Takes ΔT in days off TT to get UT. ΔT is read at the middle of the month as a year fraction;
    // August 2017 gives 2017 + 7.5/12.
    const double ut = jdTT - DeltaTSeconds(y + (m - 0.5) / 12) / 86400.0;
    // Subtracting 0.5 moves from the day number to the midnight that opens the date. Adding the
    // time of day as a fraction of 1440 minutes follows; 18:30 adds 1110/1440.
    const double clock = DayNumberFromDate(y, m, d) - 0.5 + (hh * 60 + mm) / 1440.0;
    // Positive when the computed instant falls after the given clock time.
    return (ut - clock) * 1440.0;
}

}  // namespace

TEST(Lunisolar, AgreesWithTheCarriedTableOnEveryDay) {
    // Each table entry opens a month at FirstDay with its MonthCode, and the month runs to the day
    // before the next entry's FirstDay.
    const auto& t = OldMonthTable();
    int checked = 0;
    // The last entry only closes the month before it, so its own days are not checked.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        for (int32_t j = t[i].FirstDay; j < t[i + 1].FirstDay; ++j, ++checked) {
            uint8_t m, d;
            ComputedOldDate(j, m, d);
            ASSERT_EQ(m, t[i].MonthCode) << "day " << j;
            // The day of the old month is the offset from the month's first day plus one.
            ASSERT_EQ(d, j - t[i].FirstDay + 1) << "day " << j;
        }
    }
    // The count proves that the loops visited every day between the first and last entries with
    // none skipped.
    EXPECT_EQ(checked, t.back().FirstDay - t.front().FirstDay);
}

TEST(Lunisolar, EventsAgreeWithPublishedTimes) {
    // New moons of total solar eclipses and the solstices and an equinox,
    // as the published predictions give them in UT (rounded to the minute).
    EXPECT_LE(std::abs(MinutesFrom(NewMoonAtOrBefore(DayNumberFromDate(2017, 8, 22)), 2017, 8, 21, 18, 30)), 1.0);
    EXPECT_LE(std::abs(MinutesFrom(NewMoonAtOrBefore(DayNumberFromDate(2024, 4, 9)), 2024, 4, 8, 18, 21)), 1.0);
    EXPECT_LE(std::abs(MinutesFrom(NewMoonAtOrBefore(DayNumberFromDate(2026, 12, 10)), 2026, 12, 9, 0, 52)), 1.0);
    // SolarLongitudeInstant finds when the Sun reaches the given longitude near the given day: 270
    // is the December solstice, 90 the June solstice, 0 the March equinox.
    EXPECT_LE(std::abs(MinutesFrom(SolarLongitudeInstant(270, DayNumberFromDate(2024, 12, 21)), 2024, 12, 21, 9, 21)),
              1.0);
    EXPECT_LE(std::abs(MinutesFrom(SolarLongitudeInstant(90, DayNumberFromDate(2025, 6, 21)), 2025, 6, 21, 2, 42)), 1.0);
    // The search starts from 2024-03-19 while the event falls on 03-20 UT.
    EXPECT_LE(std::abs(MinutesFrom(SolarLongitudeInstant(0, DayNumberFromDate(2024, 3, 19)), 2024, 3, 20, 3, 6)), 1.0);
}

TEST(Lunisolar, DeltaTJoinsAcrossItsPieces) {
    // Exact at 2000.0.
    EXPECT_NEAR(DeltaTSeconds(2000.0), 63.86, 1e-9);
    // Each year is a joint between pieces of the ΔT formula; the value just before and at the
    // joint must differ by under a second.
    for (double y : {1860.0, 1900.0, 1920.0, 1941.0, 1961.0, 1986.0, 2005.0, 2050.0, 2150.0})
        EXPECT_NEAR(DeltaTSeconds(y - 1e-9), DeltaTSeconds(y), 1.0) << y;
}

struct KnownDate {
    const char* name;
    friend void PrintTo(const KnownDate& c, std::ostream* os) { *os << c.name; }
    int y, m, d;
    // oldMonth codes a leap month as 100 plus the month it repeats, so 108 is the leap eighth
    // month; rokuyo is the number RokuyoOfDay returns.
    int oldMonth, oldDay, rokuyo;
};

class KnownOldDate : public ::testing::TestWithParam<KnownDate> {};

TEST_P(KnownOldDate, MonthDayAndRokuyo) {
    const auto& c = GetParam();
    const int32_t j = DayNumberFromDate(c.y, c.m, c.d);
    uint8_t m, d;
    OldDateOfDay(j, m, d);
    EXPECT_EQ(m, c.oldMonth);
    EXPECT_EQ(d, c.oldDay);
    EXPECT_EQ(RokuyoOfDay(j), c.rokuyo);
}

INSTANTIATE_TEST_SUITE_P(Lunisolar, KnownOldDate, ::testing::Values(
    // The day the solar calendar replaced the lunisolar one.
    KnownDate{"y1873_jan1", 1873, 1, 1, 12, 3, 2},
    KnownDate{"y1900_jan1", 1900, 1, 1, 12, 1, 6},
    KnownDate{"y1900_leap8", 1900, 9, 24, 108, 1, 2},
    KnownDate{"today", 2026, 12, 12, 11, 4, 2},
    KnownDate{"y2026_new_year", 2026, 2, 17, 1, 1, 1},
    // 2033: the leap month comes after month 11.
    KnownDate{"y2033_month11", 2033, 11, 22, 11, 1, 5},
    KnownDate{"y2033_leap11", 2033, 12, 22, 111, 1, 5},
    KnownDate{"y2034_month12", 2034, 1, 20, 12, 1, 6},
    KnownDate{"y2034_new_year", 2034, 2, 19, 1, 1, 1},
    KnownDate{"y2099_new_year", 2099, 1, 21, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lunisolar, RokuyoRestartsAfterALeapMonth) {
    // The leap month 11 of 2033 runs on from month 11's names by its own
    // day numbers; month 12 starts again on 赤口 whatever came before.
    const int32_t leapStart = DayNumberFromDate(2033, 12, 22);
    EXPECT_EQ(RokuyoOfDay(leapStart - 1), 4);  // 11/30 仏滅
    EXPECT_EQ(RokuyoOfDay(leapStart), 5);      // 閏11/1 大安
    // 2034-01-20 is the first day of month 12, after the leap month 11.
    const int32_t month12 = DayNumberFromDate(2034, 1, 20);
    EXPECT_EQ(RokuyoOfDay(month12 - 1), 3);    // 閏11/29 先負
    // Day one of month 12 gets 6 whatever the day before had, here 3.
    EXPECT_EQ(RokuyoOfDay(month12), 6);        // 12/1 赤口
}

TEST(Lunisolar, EveryYearFrom1873To2100IsWellFormed) {
    // The loop goes to 2101 so the join with the span of the following year is checked for 2100
    // too.
    for (int32_t year = 1873; year <= 2101; ++year) {
        const auto& span = LunisolarSpan(year);
        // A span runs from one 11th month to the next and includes the closing entry: 13 entries
        // are 12 months, 14 add one leap month.
        ASSERT_TRUE(span.size() == 13 || span.size() == 14) << year;
        EXPECT_EQ(span.front().MonthCode, 11) << year;
        EXPECT_EQ(span.back().MonthCode, 11) << year;
        // Consecutive spans share their boundary month.
        EXPECT_EQ(span.back().FirstDay, LunisolarSpan(year + 1).front().FirstDay) << year;
        int leaps = 0;
        for (std::size_t i = 1; i < span.size(); ++i) {
            const int length = span[i].FirstDay - span[i - 1].FirstDay;
            EXPECT_TRUE(length == 29 || length == 30) << year << " month " << i;
            if (span[i].MonthCode > 100) {
                ++leaps;
                // A leap month directly follows the month whose number it repeats.
                EXPECT_EQ(span[i].MonthCode - 100, span[i - 1].MonthCode) << year;
            }
        }
        // Only 14-entry spans have a leap month, and they have exactly one.
        EXPECT_EQ(leaps, span.size() == 14 ? 1 : 0) << year;
    }
}

TEST(Lunisolar, KeepsAnsweringFarAhead) {
    uint8_t m, d;
    // 2500 lies well past the years checked above; the answers must still be a plain or leap month
    // code and a day of 1 to 30.
    OldDateOfDay(DayNumberFromDate(2500, 6, 1), m, d);
    EXPECT_TRUE((m >= 1 && m <= 12) || (m >= 101 && m <= 112));
    EXPECT_TRUE(d >= 1 && d <= 30);
}
