/*
 * Checks the conversions between calendar dates and Julian day numbers. Fixed dates are converted
 * both ways, and months and days out of range roll into the neighbouring month or year. The ten
 * days missing from October 1582 raise EJuliusError, and every date of years 1 to 9999 gets the
 * next number and converts back. Leap years, month lengths, date checks, weekday numbers and the
 * date-time conversions are covered too.
 */
#include "calendar/Julius.h"

#include <gtest/gtest.h>

#include "platform/base/Exception.h"

namespace {

// j is the expected day number. name is printed by PrintTo and becomes the case name through the
// lambda passed to INSTANTIATE_TEST_SUITE_P; in kLenient j is 0 and not read.
struct DateCase {
    const char* name;
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
    int32_t y;
    int m, d;
    int32_t j;
};

// 1582-10-04 and 1582-10-15 are one number apart, so dates up to the 4th count as Julian and later
// ones as Gregorian; years before 1 count through 0 and -1, as year0 and year_minus1_end show.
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

class FixedPoint : public ::testing::TestWithParam<DateCase> {};

TEST_P(FixedPoint, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(DateToJulius(c.y, c.m, c.d), c.j);
    int32_t y;
    uint8_t m, d;
    JuliusToDate(c.j, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
}

INSTANTIATE_TEST_SUITE_P(Julius, FixedPoint, ::testing::ValuesIn(kFixedPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// Out-of-range months and days roll over; the navigation buttons rely on it.
const DateCase kLenient[] = {
    {"month0", 2001, 0, 15, 0},  {"month13", 2001, 13, 15, 0}, {"month14", 2001, 14, 15, 0},
    {"day0_common", 2001, 3, 0, 0}, {"day0_leap", 2000, 3, 0, 0}, {"jan32", 2001, 1, 32, 0},
    {"dec32", 2001, 12, 32, 0},     {"feb31", 2001, 2, 31, 0},
};
// Row i is the date kLenient[i] must equal. For example, month 13 of 2001 is 2002-01, day 0 of
// March 2000 is the leap day 2000-02-29, and 2001-02-31 is three days past February's 28, so March
// 3.
const int32_t kLenientExpected[][3] = {{2000, 12, 15}, {2002, 1, 15}, {2002, 2, 15}, {2001, 2, 28},
                                       {2000, 2, 29},  {2001, 2, 1},  {2002, 1, 1},  {2001, 3, 3}};

}  // namespace

TEST(Julius, LenientMonthsAndDaysRollOver) {
    for (std::size_t i = 0; i < std::size(kLenient); ++i) {
        const auto& c = kLenient[i];
        const auto* e = kLenientExpected[i];
        EXPECT_EQ(DateToJulius(c.y, c.m, c.d), DateToJulius(e[0], e[1], e[2])) << c.name;
    }
}

TEST(Julius, GapOf1582RaisesAndNeighboursDoNot) {
    for (int d = 5; d <= 14; ++d) {
        try {
            DateToJulius(1582, 10, d);
            ADD_FAILURE() << d;
        } catch (const EJuliusError& e) {
            EXPECT_EQ(e.Message(), "1582/10/5-10/14は存在しません。");
        }
    }
    // The dates on either side of the gap are consecutive numbers.
    EXPECT_EQ(DateToJulius(1582, 10, 15) - DateToJulius(1582, 10, 4), 1);
    // IsValidDate throws for a gap day instead of returning false.
    EXPECT_THROW(IsValidDate(1582, 10, 10), EJuliusError);
}

TEST(Julius, RoundTripEveryDateOfYears1To9999) {
    // prev starts one before 1-01-01, so the first ASSERT_EQ already checks that the numbering is
    // consecutive.
    int32_t prev = DateToJulius(1, 1, 1) - 1;
    for (int32_t y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m) {
            // The Julian/Gregorian conversions know nothing of the 4000-year rule.
            int len = DaysInMonth(y, m) + (m == 2 && y % 4000 == 0 ? 1 : 0);
            // DaysInMonth gives 28 for February 4000 (see below), so len adds the 29th back in
            // years divisible by 4000.
            for (int d = 1; d <= len; ++d) {
                // The gap days throw, so they are skipped; 10-15 then still has to follow 10-04 by
                // one.
                if (y == 1582 && m == 10 && d >= 5 && d <= 14)
                    continue;
                int32_t j = DateToJulius(y, m, d);
                ASSERT_EQ(j, prev + 1) << y << "-" << m << "-" << d;
                prev = j;
                int32_t ry;
                uint8_t rm, rd;
                JuliusToDate(j, ry, rm, rd);
                ASSERT_TRUE(ry == y && rm == m && rd == d) << y << "-" << m << "-" << d;
            }
        }
    // 5373484 is 9999-12-31 in kFixedPoints, so the walk ended on the last date with no day left
    // out.
    EXPECT_EQ(prev, 5373484);
}

TEST(Julius, LeapYearsAndMonthLengths) {
    // Julian rule up to 1582 (1500 is a leap year), Gregorian after (1700 and 1900 are not), with
    // 4000 and 8000 not leap; years 0 and -4 count as leap.
    const std::pair<int, bool> leap[] = {{1500, true}, {1580, true}, {1581, false}, {1600, true}, {1700, false},
                                         {1900, false}, {2000, true}, {2001, false}, {4000, false}, {8000, false},
                                         {0, true},    {-4, true}};
    for (auto [y, expected] : leap) EXPECT_EQ(IsLeapYear(y), expected) << y;
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(4000, 2), 28);
    // October 1582 still reports 31 days despite the ten missing ones.
    EXPECT_EQ(DaysInMonth(1582, 10), 31);
    EXPECT_EQ(DaysInMonth(2001, 4), 30);
    EXPECT_EQ(DaysInMonth(2001, 12), 31);
}

TEST(Julius, ValidDates) {
    EXPECT_TRUE(IsValidDate(2001, 4, 30));
    EXPECT_TRUE(IsValidDate(4000, 2, 29));
    EXPECT_TRUE(IsValidDate(1582, 10, 15));
    // 1900-02-29 fails because 1900 is not a leap year under the Gregorian rule.
    for (auto [y, m, d] : {std::tuple{2001, 0, 1}, {2001, 13, 1}, {2001, 1, 0}, {2001, 2, 29}, {2001, 4, 31},
                           {1900, 2, 29}})
        EXPECT_FALSE(IsValidDate(y, m, d)) << y << "-" << m << "-" << d;
}

TEST(Julius, DayOfWeek) {
    // As the comments give it, the numbering runs from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(JuliusDayOfWeek(2451545), 7);  // 2000-01-01, Saturday
    EXPECT_EQ(JuliusDayOfWeek(2452011), 4);  // 2001-04-11, Wednesday
    EXPECT_EQ(JuliusDayOfWeek(2299160), 5);  // 1582-10-04, Thursday
    EXPECT_EQ(JuliusDayOfWeek(2299161), 6);  // 1582-10-15, Friday
    EXPECT_EQ(JuliusDayOfWeek(0), 2);        // a Monday
}

TEST(Julius, DateTimeConversions) {
    EXPECT_EQ(DateTimeToJulius(EncodeDate(2000, 1, 1)), 2451545);
    // 0.75 of a day is 18:00; the result is still the day number of the date.
    EXPECT_EQ(DateTimeToJulius(EncodeDate(2001, 4, 11) + 0.75), 2452011);  // time of day ignored
    EXPECT_EQ(JuliusToDateTime(2451545), EncodeDate(2000, 1, 1));
    EXPECT_EQ(JuliusToDateTime(5373484), EncodeDate(9999, 12, 31));
    try {
        // One past 9999-12-31 cannot be made into a date-time and throws EConvertError.
        JuliusToDateTime(5373485);  // 10000-01-01
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "日付に変換できない値が渡されました");
    }
}
