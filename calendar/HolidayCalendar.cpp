#include "calendar/HolidayCalendar.h"

#include <utility>

#include "calendar/Equinox.h"
#include "platform/base/DayNumber.h"
#include "platform/base/Sjis.h"

namespace {

// Where the holiday law's computed days begin: the Monday substitute for a
// Sunday holiday, the substitute that moves on past following holidays, and
// the weekday lying between two holidays.
int32_t SubstitutesFrom() {
    static const int32_t j = DayNumberFromDate(1973, 4, 12);
    return j;
}
int32_t MovingSubstitutesFrom() {
    static const int32_t j = DayNumberFromDate(2007, 1, 1);
    return j;
}
int32_t InBetweenDaysFrom() {
    static const int32_t j = DayNumberFromDate(1985, 12, 27);
    return j;
}

// The first years of the equinox holidays: the autumnal one came with the
// law in 1948, the vernal one in the spring after.
constexpr int32_t kVernalFrom = 1949;
constexpr int32_t kAutumnalFrom = 1948;

bool IsEquinoxHoliday(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches) {
    if (!Switches.AutoEquinox)
        return false;
    if (Month == 3)
        return Year >= kVernalFrom && IsVernalEquinox(Year, Month, Day);
    if (Month == 9)
        return Year >= kAutumnalFrom && IsAutumnalEquinox(Year, Month, Day);
    return false;
}

}  // namespace

THolidayCalendar::THolidayCalendar() = default;

THolidayCalendar::THolidayCalendar(std::vector<std::string> Lines) : FLines(std::move(Lines)) {
    ParseDayList(FLines, FItems);
    for (std::size_t i = 0; i < FItems.size(); ++i) FIndex.Add(i, FItems[i]);
}

THolidayCalendar::~THolidayCalendar() = default;
// A moved vector keeps its elements where they were, so the index stays true.
THolidayCalendar::THolidayCalendar(THolidayCalendar&&) noexcept = default;
THolidayCalendar& THolidayCalendar::operator=(THolidayCalendar&&) noexcept = default;

const THolidayCalendar& THolidayCalendar::Empty() {
    static const THolidayCalendar none;
    return none;
}

bool THolidayCalendar::IsHoliday(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches) const {
    return FIndex.Matches(Year, Month, Day) || IsEquinoxHoliday(Year, Month, Day, Switches);
}

bool THolidayCalendar::IsHolidayAt(int32_t J, THolidaySwitches Switches) const {
    int32_t y;
    uint8_t m, d;
    DateFromDayNumber(J, y, m, d);
    return IsHoliday(y, m, d, Switches);
}

bool THolidayCalendar::IsSubstitute(int32_t J, uint8_t DayOfWeek, THolidaySwitches Switches) const {
    if (J - 1 < SubstitutesFrom())
        return false;
    if (DayOfWeek == 2) {
        // The Sunday before, asked of GetDayKinds: a special day never makes one.
        int32_t y;
        uint8_t m, d;
        DateFromDayNumber(J - 1, y, m, d);
        return (GetDayKinds(y, m, d, Switches) & dkHoliday) != 0;
    }
    // From 2007 a Sunday holiday's substitute passes over the holidays that
    // follow it: look back through them for that Sunday.
    for (int32_t p = J - 1; p >= J - 6; --p) {
        if (p < MovingSubstitutesFrom() || !IsHolidayAt(p, Switches))
            return false;
        if (WeekdayOfDay(p) == 1)
            return true;
    }
    return false;
}

bool THolidayCalendar::IsBetweenHolidays(int32_t J, uint8_t DayOfWeek, THolidaySwitches Switches) const {
    return J >= InBetweenDaysFrom() && DayOfWeek != 1 && IsHolidayAt(J - 1, Switches) &&
           IsHolidayAt(J + 1, Switches);
}

TDayKinds THolidayCalendar::GetDayKinds(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches,
                                        const TDayRuleIndex* SpecialDays) const {
    TDayKinds kinds = 0;
    if (SpecialDays && SpecialDays->Matches(Year, Month, Day))
        kinds |= dkSpecialDay;
    if (IsHoliday(Year, Month, Day, Switches))
        kinds |= dkHoliday;
    const int32_t j = DayNumberFromDate(Year, Month, Day);
    const uint8_t w = WeekdayOfDay(j);
    if (w == 1) kinds |= dkSunday;
    if (w == 7) kinds |= dkSaturday;
    if (Switches.AutoFurikae && !(kinds & dkHoliday)) {
        // A substitute day is not also an in-between day.
        if (IsSubstitute(j, w, Switches))
            kinds |= dkFurikae;
        else if (IsBetweenHolidays(j, w, Switches))
            kinds |= dkHoliday;
    }
    return kinds;
}

std::string THolidayCalendar::GetDayNames(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches,
                                          const TDayRuleIndex* SpecialDays) const {
    static const std::string vernal = Sjis(u8"春分の日");
    static const std::string autumnal = Sjis(u8"秋分の日");
    static const std::string furikae = Sjis(u8"振替休日");
    static const std::string kokumin = Sjis(u8"国民の休日");
    std::vector<std::string> names;
    if (SpecialDays)
        SpecialDays->AppendNames(Year, Month, Day, names);
    const std::size_t special = names.size();
    FIndex.AppendNames(Year, Month, Day, names);
    bool holiday = names.size() > special;
    if (IsEquinoxHoliday(Year, Month, Day, Switches)) {
        names.push_back(Month == 3 ? vernal : autumnal);
        holiday = true;
    }
    if (Switches.AutoFurikae && !holiday) {
        const int32_t j = DayNumberFromDate(Year, Month, Day);
        const uint8_t w = WeekdayOfDay(j);
        if (GetDayKinds(Year, Month, Day, Switches) & dkFurikae)
            names.push_back(furikae);
        else if (IsBetweenHolidays(j, w, Switches))
            names.push_back(kokumin);
    }
    return CommaTextJoin(names);
}
