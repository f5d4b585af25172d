// The national holidays of Japan through the built-in list and the computed
// days: each rule on the day before and the day it starts or ends.
#include <gtest/gtest.h>

#include <string>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "calendar/Equinox.h"
#include "platform/base/DayNumber.h"
#include "platform/base/Exception.h"
#include "tests/TestUtil.h"

namespace {

struct HolidayCase {
    int y, m, d;
    const char8_t* name;  // empty: an ordinary day
    char kind;            // 'H' holiday, 'F' substitute, '-' neither
};

struct LawCalendar : THolidayCalendar {
    LawCalendar() : THolidayCalendar(DefaultHolidayLines()) {}
};

void PrintTo(const HolidayCase& c, std::ostream* os) { *os << c.y << "-" << c.m << "-" << c.d; }

class Holiday : public ::testing::TestWithParam<HolidayCase> {};

TEST_P(Holiday, KindAndName) {
    const auto& c = GetParam();
    LawCalendar cal;
    const TDayKinds k = cal.GetDayKinds(c.y, c.m, c.d);
    EXPECT_EQ(cal.GetDayNames(c.y, c.m, c.d), S(c.name));
    EXPECT_EQ((k & dkHoliday) != 0, c.kind == 'H');
    EXPECT_EQ((k & dkFurikae) != 0, c.kind == 'F');
}

const HolidayCase kYearBoundaries[] = {
    {1948, 1, 1, u8"", '-'},            {1949, 1, 1, u8"元日", 'H'},
    {1999, 1, 15, u8"成人の日", 'H'},   {2000, 1, 15, u8"", '-'},
    {2000, 1, 10, u8"成人の日", 'H'},   {1966, 2, 11, u8"", '-'},
    {1967, 2, 11, u8"建国記念の日", 'H'},
    {1948, 4, 29, u8"", '-'},           {1949, 4, 29, u8"天皇誕生日", 'H'},
    {1988, 4, 29, u8"天皇誕生日", 'H'}, {1989, 4, 29, u8"みどりの日", 'H'},
    {1988, 12, 23, u8"", '-'},          {1989, 12, 23, u8"天皇誕生日", 'H'},
    {2018, 12, 23, u8"天皇誕生日", 'H'}, {2019, 12, 23, u8"", '-'},
    {2019, 2, 23, u8"", '-'},           {2020, 2, 23, u8"天皇誕生日", 'H'},
    {2026, 12, 23, u8"", '-'},          {2026, 2, 23, u8"天皇誕生日", 'H'},
    {2006, 4, 29, u8"みどりの日", 'H'}, {2007, 4, 29, u8"昭和の日", 'H'},
    {2007, 5, 4, u8"みどりの日", 'H'},  {1948, 5, 3, u8"", '-'},
    {1949, 5, 3, u8"憲法記念日", 'H'},  {1949, 5, 5, u8"こどもの日", 'H'},
    {1995, 7, 20, u8"", '-'},           {1996, 7, 20, u8"海の日", 'H'},
    {2002, 7, 20, u8"海の日", 'H'},     {2003, 7, 20, u8"", '-'},
    {2003, 7, 21, u8"海の日", 'H'},     {2019, 7, 15, u8"海の日", 'H'},
    {2020, 7, 20, u8"", '-'},           {2020, 7, 23, u8"海の日", 'H'},
    {2021, 7, 19, u8"", '-'},           {2021, 7, 22, u8"海の日", 'H'},
    {2022, 7, 18, u8"海の日", 'H'},     {2015, 8, 11, u8"", '-'},
    {2016, 8, 11, u8"山の日", 'H'},     {2020, 8, 11, u8"", '-'},
    {2020, 8, 10, u8"山の日", 'H'},     {2021, 8, 8, u8"山の日", 'H'},
    {2026, 8, 11, u8"山の日", 'H'},     {1965, 9, 15, u8"", '-'},
    {1966, 9, 15, u8"敬老の日", 'H'},   {2004, 9, 15, u8"", '-'},
    {2004, 9, 20, u8"敬老の日", 'H'},   {2026, 9, 15, u8"", '-'},
    {1965, 10, 10, u8"", '-'},          {1966, 10, 10, u8"体育の日", 'H'},
    {2000, 10, 10, u8"", '-'},          {2000, 10, 9, u8"体育の日", 'H'},
    {2019, 10, 14, u8"体育の日", 'H'},  {2020, 10, 12, u8"", '-'},
    {2020, 7, 24, u8"スポーツの日", 'H'}, {2021, 7, 23, u8"スポーツの日", 'H'},
    {2021, 10, 11, u8"", '-'},          {2022, 10, 10, u8"スポーツの日", 'H'},
    {1947, 11, 3, u8"", '-'},           {1948, 11, 3, u8"文化の日", 'H'},
    {1947, 11, 23, u8"", '-'},          {1948, 11, 23, u8"勤労感謝の日", 'H'},
    {1948, 9, 23, u8"秋分の日", 'H'},   {1949, 3, 21, u8"春分の日", 'H'},
    {1959, 4, 10, u8"皇太子明仁親王の結婚の儀", 'H'}, {1960, 4, 10, u8"", '-'},
    {1989, 2, 24, u8"昭和天皇の大喪の礼", 'H'},
    {1990, 11, 12, u8"即位礼正殿の儀", 'H'},
    {1993, 6, 9, u8"皇太子徳仁親王の結婚の儀", 'H'},
    {2019, 5, 1, u8"天皇の即位の日", 'H'}, {2019, 10, 22, u8"即位礼正殿の儀", 'H'},
    {2020, 10, 22, u8"", '-'},
};
INSTANTIATE_TEST_SUITE_P(YearBoundaries, Holiday, ::testing::ValuesIn(kYearBoundaries));

const HolidayCase kComputedDays[] = {
    // Sunday holidays before the substitute rule, and its first case.
    {1973, 2, 12, u8"", '-'},           {1973, 4, 30, u8"振替休日", 'F'},
    // Until 2006 only the Monday after; a Monday holiday passes nothing on.
    {1992, 5, 4, u8"振替休日", 'F'},    {2002, 9, 16, u8"振替休日", 'F'},
    {2006, 1, 2, u8"振替休日", 'F'},    {2003, 5, 5, u8"こどもの日", 'H'},
    {2003, 5, 6, u8"", '-'},            {2018, 12, 24, u8"振替休日", 'F'},
    // From 2007 the substitute moves on past the holidays that follow.
    {2007, 4, 30, u8"振替休日", 'F'},   {2008, 5, 6, u8"振替休日", 'F'},
    {2009, 5, 6, u8"振替休日", 'F'},    {2026, 5, 6, u8"振替休日", 'F'},
    {2020, 2, 24, u8"振替休日", 'F'},   {2021, 8, 9, u8"振替休日", 'F'},
    {2019, 5, 6, u8"振替休日", 'F'},
    // Weekdays between two holidays, from 1985-12-27.
    {1985, 5, 4, u8"", '-'},            {1988, 5, 4, u8"国民の休日", 'H'},
    {2006, 5, 4, u8"国民の休日", 'H'},  {2009, 9, 22, u8"国民の休日", 'H'},
    {2015, 9, 22, u8"国民の休日", 'H'}, {2019, 4, 30, u8"国民の休日", 'H'},
    {2019, 5, 2, u8"国民の休日", 'H'},  {2026, 9, 22, u8"国民の休日", 'H'},
    // A Sunday between two holidays stays a Sunday.
    {2003, 5, 4, u8"", '-'},
};
INSTANTIATE_TEST_SUITE_P(ComputedDays, Holiday, ::testing::ValuesIn(kComputedDays));

}  // namespace

TEST(HolidayLaw, EquinoxesAreHolidaysFromTheirFirstYears) {
    LawCalendar cal;
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(VernalEquinoxDay(1948), y, m, d);
    EXPECT_EQ(cal.GetDayKinds(y, m, d) & dkHoliday, 0) << int(m) << "/" << int(d);
    EXPECT_EQ(cal.GetDayNames(y, m, d), "");
    DateFromDayNumber(AutumnalEquinoxDay(1947), y, m, d);
    EXPECT_EQ(cal.GetDayKinds(y, m, d) & dkHoliday, 0) << int(m) << "/" << int(d);
}

TEST(HolidayLaw, ComputedDaysFollowTheSwitches) {
    const LawCalendar cal;
    const THolidaySwitches noFurikae{.AutoFurikae = false};
    EXPECT_EQ(cal.GetDayKinds(2026, 5, 6, noFurikae), 0);
    EXPECT_EQ(cal.GetDayKinds(2026, 9, 22, noFurikae), 0);
    EXPECT_EQ(cal.GetDayNames(2026, 9, 22, noFurikae), "");
    // Without the equinox 2026-09-23 the 22nd lies next to no second holiday.
    const THolidaySwitches noEquinox{.AutoEquinox = false};
    EXPECT_EQ(cal.GetDayKinds(2026, 9, 22, noEquinox), 0);
}

TEST(HolidayLaw, AnOverriddenHolidayMovesTheComputedDays) {
    // An office that adds its own holiday through IsHoliday gets the days
    // the law derives from it.
    struct TwoOfficeDays : LawCalendar {
        bool IsHoliday(int32_t y, uint8_t m, uint8_t d, THolidaySwitches s) const override {
            return (y == 2026 && m == 12 && (d == 22 || d == 24)) || LawCalendar::IsHoliday(y, m, d, s);
        }
    } cal;
    EXPECT_EQ(cal.GetDayKinds(2026, 12, 23), dkHoliday);
    EXPECT_EQ(cal.GetDayNames(2026, 12, 23), S(u8"国民の休日"));
    struct SundayHoliday : LawCalendar {
        bool IsHoliday(int32_t y, uint8_t m, uint8_t d, THolidaySwitches s) const override {
            return (y == 2026 && m == 12 && d == 20) || LawCalendar::IsHoliday(y, m, d, s);
        }
    } sunday;
    EXPECT_EQ(sunday.GetDayKinds(2026, 12, 21), dkFurikae);
}

TEST(HolidayCalendar, ABadLineRaisesAndNoCalendarIsMade) {
    EXPECT_THROW(THolidayCalendar(std::vector<std::string>{",,4,12,,,ok", "x,4,1,bad"}), EConvertError);
}

// The program reads its calendar once and moves it into place: the moved
// calendar answers as the one it came from, its one-day rules included, and
// its order of names stays the order of the lines.
TEST(HolidayCalendar, AMovedCalendarAnswersAsBefore) {
    std::vector<std::string> lines = DefaultHolidayLines();
    lines.push_back(S(u8"2026,2026,12,28,,,仕事納め"));
    lines.insert(lines.begin(), S(u8"2026,2026,11,3,,,創立記念日"));
    THolidayCalendar source(lines);
    THolidayCalendar moved(std::move(source));
    THolidayCalendar assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Lines(), lines);
    EXPECT_EQ(assigned.GetDayKinds(2026, 12, 28), dkHoliday);
    EXPECT_EQ(assigned.GetDayNames(2026, 12, 28), S(u8"仕事納め"));
    EXPECT_EQ(assigned.GetDayNames(2026, 11, 3), S(u8"創立記念日,文化の日"));
    EXPECT_EQ(assigned.GetDayNames(2020, 7, 24), S(u8"スポーツの日"));
    EXPECT_EQ(assigned.GetDayNames(2026, 12, 29), "");
}

// Every calendar without rules is the same empty one; it still knows the
// computed days, as a view with an empty list did.
TEST(HolidayCalendar, TheEmptyCalendarHasOnlyTheComputedDays) {
    const THolidayCalendar& none = THolidayCalendar::Empty();
    EXPECT_EQ(&none, &THolidayCalendar::Empty());
    EXPECT_TRUE(none.Lines().empty());
    EXPECT_EQ(none.GetDayKinds(2001, 2, 11), dkSunday);
    EXPECT_EQ(none.GetDayKinds(2001, 3, 20), dkHoliday);
    EXPECT_EQ(none.GetDayNames(2001, 3, 20), S(u8"春分の日"));
}
