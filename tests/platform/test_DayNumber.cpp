/*
 * Tests the program's day-number conversions against fixed dates in both directions, and by
 * walking long runs of consecutive days. The day count uses Julian dates up to 1582/10/04 and
 * Gregorian dates from 1582/10/15, with no day in between, and it numbers years astronomically, so
 * year 0 exists. Further tests cover lenient rollover of out-of-range months and days, the error
 * raised for the missing days of 1582, leap years and month lengths, weekdays, and the date-time
 * value's range. They also cover the separate pure Gregorian and pure Julian counts.
 */
#include "platform/base/DateTime.h"
#include "platform/base/DayNumber.h"

#include <gtest/gtest.h>

#include "platform/base/Exception.h"

namespace {

// The name comes first so that PrintTo can label each parameterised run; j is the expected day
// number, and the lenient table leaves it 0 because it is never read there.
struct DateCase {
    const char* name;
    // A friend found by argument-dependent lookup, so gtest prints the case name instead of the
    // struct's raw bytes.
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
    int32_t y;
    int m, d;
    int32_t j;
};

// The pairs last_julian and first_gregorian, and year_minus1_end and year0, are consecutive day
// numbers even though their dates jump ten days or cross into year 0.
const DateCase kFixedPoints[] = {
    {"jd0", -4712, 1, 1, 0},
    {"last_julian", 1582, 10, 4, 2299160},
    {"first_gregorian", 1582, 10, 15, 2299161},
    {"y1900", 1900, 1, 1, 2415021},
    {"y2000", 2000, 1, 1, 2451545},
    {"apr11_2001", 2001, 4, 11, 2452011},
    {"y9999_end", 9999, 12, 31, 5373484},
    {"year0", 0, 1, 1, 1721058},
    {"year_minus1_end", -1, 12, 31, 1721057},
    {"feb29_4000", 4000, 2, 29, 3182089},
};

// One empty parameterised fixture, instantiated twice: once for these fixed points and once for
// the days before year 1.
class FixedPoint : public ::testing::TestWithParam<DateCase> {};

TEST_P(FixedPoint, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(DayNumberFromDate(c.y, c.m, c.d), c.j);
    int32_t y;
    uint8_t m, d;
    // The date comes back through out-parameters; month and day are uint8_t, so EXPECT_EQ compares
    // them as small integers against the case's ints.
    DateFromDayNumber(c.j, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
}

// Test names come from the case names, so these must stay unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DayNumber, FixedPoint, ::testing::ValuesIn(kFixedPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// Out-of-range months and days roll over; the navigation buttons rely on it.
const DateCase kLenient[] = {
    {"month0", 2001, 0, 15, 0},  {"month13", 2001, 13, 15, 0}, {"month14", 2001, 14, 15, 0},
    {"day0_common", 2001, 3, 0, 0}, {"day0_leap", 2000, 3, 0, 0}, {"jan32", 2001, 1, 32, 0},
    {"dec32", 2001, 12, 32, 0},     {"feb31", 2001, 2, 31, 0},
};
// Kept index for index with kLenient. For example, 2001/2/31 is 28 + 3 days into the year's third
// month, giving 2001/3/3, and day 0 of a leap year's March is 2000/2/29.
const int32_t kLenientExpected[][3] = {{2000, 12, 15}, {2002, 1, 15}, {2002, 2, 15}, {2001, 2, 28},
                                       {2000, 2, 29},  {2001, 2, 1},  {2002, 1, 1},  {2001, 3, 3}};

}  // namespace

// Rollover is checked by day number alone, which shows that both inputs land on the same day
// without converting back to a date.
TEST(DayNumber, LenientMonthsAndDaysRollOver) {
    for (std::size_t i = 0; i < std::size(kLenient); ++i) {
        const auto& c = kLenient[i];
        const auto* e = kLenientExpected[i];
        EXPECT_EQ(DayNumberFromDate(c.y, c.m, c.d), DayNumberFromDate(e[0], e[1], e[2])) << c.name;
    }
}

// Each of the ten missing days must throw; ADD_FAILURE names the day that did not.
TEST(DayNumber, GapOf1582RaisesAndNeighboursDoNot) {
    for (int d = 5; d <= 14; ++d) {
        try {
            DayNumberFromDate(1582, 10, d);
            ADD_FAILURE() << d;
        } catch (const EDateError& e) {
            EXPECT_EQ(e.Message(), "1582/10/5-10/14は存在しません。");
        }
    }
    // The days on either side of the gap are neighbours in the count.
    EXPECT_EQ(DayNumberFromDate(1582, 10, 15) - DayNumberFromDate(1582, 10, 4), 1);
    // IsValidDate throws for a missing day rather than returning false.
    EXPECT_THROW(IsValidDate(1582, 10, 10), EDateError);
}

// Every date from year 1 to year 9999 must get the number one past the previous date's and must
// convert back unchanged; prev starts one before 1/1/1, so the first date is checked too.
TEST(DayNumber, RoundTripEveryDateOfYears1To9999) {
    int32_t prev = DayNumberFromDate(1, 1, 1) - 1;
    for (int32_t y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m) {
            // The Julian/Gregorian conversions know nothing of the 4000-year rule.
            int len = DaysInMonth(y, m) + (m == 2 && y % 4000 == 0 ? 1 : 0);
            // In years 4000 and 8000, February runs to 29 here, because DaysInMonth says 28 but
            // the conversions still take 29.
            for (int d = 1; d <= len; ++d) {
                // The missing days throw, so they are skipped, and the walk goes straight from
                // 10/4 to 10/15.
                if (y == 1582 && m == 10 && d >= 5 && d <= 14)
                    continue;
                int32_t j = DayNumberFromDate(y, m, d);
                ASSERT_EQ(j, prev + 1) << y << "-" << m << "-" << d;
                prev = j;
                int32_t ry;
                uint8_t rm, rd;
                DateFromDayNumber(j, ry, rm, rd);
                ASSERT_TRUE(ry == y && rm == m && rd == d) << y << "-" << m << "-" << d;
            }
        }
    // The walk ends on the same number as the y9999_end fixed point.
    EXPECT_EQ(prev, 5373484);
}

TEST(DayNumber, LeapYearsAndMonthLengths) {
    // 1500 and 1580 are leap years by the Julian rule, 1700 and 1900 are not by the Gregorian one,
    // 4000 and 8000 are not by the 4000-year rule, and years 0 and -4 are leap years.
    const std::pair<int, bool> leap[] = {{1500, true}, {1580, true}, {1581, false}, {1600, true}, {1700, false},
                                         {1900, false}, {2000, true}, {2001, false}, {4000, false}, {8000, false},
                                         {0, true},    {-4, true}};
    for (auto [y, expected] : leap) EXPECT_EQ(IsLeapYear(y), expected) << y;
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(4000, 2), 28);
    // The month is counted at its calendar length, 31, even though ten of its days do not exist.
    EXPECT_EQ(DaysInMonth(1582, 10), 31);
    EXPECT_EQ(DaysInMonth(2001, 4), 30);
    EXPECT_EQ(DaysInMonth(2001, 12), 31);
}

TEST(DayNumber, ValidDates) {
    EXPECT_TRUE(IsValidDate(2001, 4, 30));
    EXPECT_TRUE(IsValidDate(4000, 2, 29));
    EXPECT_TRUE(IsValidDate(1582, 10, 15));
    for (auto [y, m, d] : {std::tuple{2001, 0, 1}, {2001, 13, 1}, {2001, 1, 0}, {2001, 2, 29}, {2001, 4, 31},
                           {1900, 2, 29}})
        EXPECT_FALSE(IsValidDate(y, m, d)) << y << "-" << m << "-" << d;
}

// Weekdays run from 1 for Sunday to 7 for Saturday.
TEST(DayNumber, DayOfWeek) {
    EXPECT_EQ(WeekdayOfDay(2451545), 7);  // 2000-01-01, Saturday
    EXPECT_EQ(WeekdayOfDay(2452011), 4);  // 2001-04-11, Wednesday
    EXPECT_EQ(WeekdayOfDay(2299160), 5);  // 1582-10-04, Thursday
    EXPECT_EQ(WeekdayOfDay(2299161), 6);  // 1582-10-15, Friday
    EXPECT_EQ(WeekdayOfDay(0), 2);        // a Monday
}

TEST(DayNumber, DateTimeConversions) {
    EXPECT_EQ(DayNumberFromDateTime(EncodeDate(2000, 1, 1)), 2451545);
    // Fractions of a day are dropped: 0.75 is still 2001/04/11.
    EXPECT_EQ(DayNumberFromDateTime(EncodeDate(2001, 4, 11) + 0.75), 2452011);  // time of day ignored
    EXPECT_EQ(DateTimeFromDayNumber(2451545), EncodeDate(2000, 1, 1));
    EXPECT_EQ(DateTimeFromDayNumber(5373484), EncodeDate(9999, 12, 31));
    try {
        // One day past 9999/12/31 is out of the date-time value's range.
        DateTimeFromDayNumber(5373485);  // 10000-01-01
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "日付に変換できない値が渡されました");
    }
}

namespace {

// Days the old floating-point conversion never met: before day 0, around
// year 1, far back in the Julian count, and the Gregorian count alone.
const DateCase kBeforeYearOne[] = {
    {"day_minus1", -4713, 12, 31, -1},
    {"minus4713_first", -4713, 1, 1, -365},
    {"minus4714_last", -4714, 12, 31, -366},
    {"thousand_julian_cycles_back", -8712, 1, 1, -1461000},
    {"year0_feb29", 0, 2, 29, 1721117},
    {"year0_mar1", 0, 3, 1, 1721118},
    {"year0_end", 0, 12, 31, 1721423},
    {"year1", 1, 1, 1, 1721424},
};

// The same fixture and conversions, reaching back past day 0 to negative day numbers.
INSTANTIATE_TEST_SUITE_P(BeforeYearOne, FixedPoint, ::testing::ValuesIn(kBeforeYearOne),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Every day number from -10000/1/1 up to the day before 1/1/1 must convert back to itself, and its
// date must follow the previous one; prev starts one day earlier so the first day has something to
// follow.
TEST(DayNumber, RoundTripEveryDayOfTenThousandYearsBeforeYear1) {
    const int32_t first = DayNumberFromDate(-10000, 1, 1);
    TCivilDate prev = DateFromDayNumber(first - 1);
    for (int32_t j = first; j < DayNumberFromDate(1, 1, 1); ++j) {
        const TCivilDate date = DateFromDayNumber(j);
        ASSERT_EQ(DayNumberFromDate(date), j) << j;
        // Each day follows the one before: the next day of its month, or the
        // first of the next month.
        const bool nextDay = date.Year == prev.Year && date.Month == prev.Month && date.Day == prev.Day + 1;
        // The month wraps 12 to 1 through prev.Month % 12 + 1, and the year steps up only after
        // December: for example, -1/12/31 is followed by 0/1/1.
        const bool nextMonth = date.Day == 1 && (date.Month == prev.Month % 12 + 1) &&
                               date.Year == prev.Year + (prev.Month == 12 ? 1 : 0) &&
                               prev.Day == DaysInMonth(prev.Year, prev.Month);
        ASSERT_TRUE(nextDay || nextMonth) << j;
        prev = date;
    }
}

TEST(DayNumber, WeekdaysRunOnAcrossDay0AndThe1582Switch) {
    // WeekdayOfDay(j) % 7 + 1 wraps 7 back to 1, so every step moves the weekday on by exactly
    // one, across negative numbers and across the ten-day jump of 1582.
    for (int32_t j = -800; j <= 800; ++j) EXPECT_EQ(WeekdayOfDay(j + 1), WeekdayOfDay(j) % 7 + 1) << j;
    for (int32_t j = 2299161 - 400; j <= 2299161 + 400; ++j)
        EXPECT_EQ(WeekdayOfDay(j + 1), WeekdayOfDay(j) % 7 + 1) << j;
    EXPECT_EQ(WeekdayOfDay(-1), 1);        // the Sunday before day 0
    EXPECT_EQ(WeekdayOfDay(-7), 2);
    // 1461000 days is 208714 weeks and 2 days, so Monday (2) moved back two days is Saturday (7).
    EXPECT_EQ(WeekdayOfDay(-1461000), 7);  // 4000 Julian years back: a Saturday
}

// 2001/1/400 is day 35 of 2002, which is 2002/2/4. 1582/9/35 is 1582/10/5 by count, the day after
// 10/4, and that day number is 10/15.
TEST(DayNumber, RollOverBeyondTheOldRange) {
    const std::tuple<int32_t, int, int, int32_t, int, int> cases[] = {
        {2001, 15, 1, 2002, 3, 1},   {2001, 25, 1, 2003, 1, 1},  {2001, -1, 10, 2000, 11, 10},
        {2001, 3, -1, 2001, 2, 27},  {2001, 1, 400, 2002, 2, 4}, {1500, 2, 30, 1500, 3, 1},  // Julian leap year
        {1582, 9, 35, 1582, 10, 15},                                                          // Julian days count on
    };
    for (auto [y, m, d, ey, em, ed] : cases)
        EXPECT_EQ(DayNumberFromDate(y, m, d), DayNumberFromDate(ey, em, ed)) << y << "-" << m << "-" << d;
}

// These counts apply one calendar rule to every date. The Gregorian count puts 1582/10/4 eleven
// days before 10/15 and has a 29-day February in 4000, unlike DaysInMonth.
TEST(DayNumber, TheGregorianCountAlone) {
    EXPECT_EQ(DayNumberFromGregorian(1970, 1, 1), 2440588);
    EXPECT_EQ(DayNumberFromGregorian(1582, 10, 15), 2299161);
    EXPECT_EQ(DayNumberFromGregorian(1582, 10, 4), 2299150);
    EXPECT_EQ(GregorianFromDayNumber(0), (TCivilDate{-4713, 11, 24}));
    EXPECT_EQ(JulianFromDayNumber(2299161), (TCivilDate{1582, 10, 5}));
    EXPECT_EQ(DayNumberFromJulian(2000, 1, 1), 2451558);
    for (auto [y, m, days] : {std::tuple{1500, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {4000, 2, 29}, {2001, 4, 30},
                              {2001, 12, 31}, {-4, 2, 29}, {-100, 2, 28}})
        EXPECT_EQ(DaysInGregorianMonth(y, m), days) << y << "-" << m;
}

// The date-time value and the Gregorian count agree from year 1 on.
TEST(DayNumber, TheDateValueIsOneOffsetAwayInItsYears) {
    EXPECT_EQ(DayNumberFromDateTime(EncodeDate(1, 1, 1)), DayNumberFromGregorian(1, 1, 1));
    // The time of day rounds down, not toward zero: -0.25 falls on the day before the one holding
    // 0.0, which is 2415019.
    EXPECT_EQ(DayNumberFromDateTime(-0.25), 2415018);  // the evening before 1899-12-30
    EXPECT_EQ(DateTimeFromDayNumber(DayNumberFromGregorian(1, 1, 1)), EncodeDate(1, 1, 1));
    // The day before year 1 is below the date-time value's range.
    EXPECT_THROW(DateTimeFromDayNumber(DayNumberFromGregorian(1, 1, 1) - 1), EConvertError);
}
