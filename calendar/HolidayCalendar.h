#pragma once
// The holidays of the program: its holiday rules (Holiday.dat or the built-in
// list) with the days the holiday law computes from them, the equinoxes, the
// substitute days and the weekdays between two holidays. Built once and
// shared by every calendar, picker, printout and feed, which hand it the
// schedule's own rules when a day's entries count too.
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/DayRules.h"

// Which computed days count: with AutoEquinox the equinox days are holidays;
// with AutoFurikae the substitute days and the days between two holidays are
// added as the holiday law makes them.
struct THolidaySwitches {
    bool AutoEquinox = true;
    bool AutoFurikae = true;
};

class THolidayCalendar {
public:
    // No holiday rules: only the computed days.
    THolidayCalendar();
    // The rules of Lines (code page 932), in their order. A line that does
    // not read as a rule raises EConvertError.
    explicit THolidayCalendar(std::vector<std::string> Lines);
    virtual ~THolidayCalendar();
    // Movable, not copyable: the index points into the items.
    THolidayCalendar(THolidayCalendar&&) noexcept;
    THolidayCalendar& operator=(THolidayCalendar&&) noexcept;
    THolidayCalendar(const THolidayCalendar&) = delete;
    THolidayCalendar& operator=(const THolidayCalendar&) = delete;

    // The one calendar without rules, for a view that was given none.
    static const THolidayCalendar& Empty();

    const std::vector<std::string>& Lines() const { return FLines; }
    const TDayList& Items() const { return FItems; }

    // The kinds of a date: its weekday, holiday and substitute kinds, and
    // dkSpecialDay when one of SpecialDays (a schedule's rules) matches.
    // The substitute test asks this same operation about the days before,
    // so an override that adds holidays gets their substitutes too.
    virtual TDayKinds GetDayKinds(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches = {},
                                  const TDayRuleIndex* SpecialDays = nullptr) const;
    // The date's names as one comma text (code page 932): the special days'
    // first, then the holidays', then the computed day's.
    std::string GetDayNames(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches = {},
                            const TDayRuleIndex* SpecialDays = nullptr) const;
    // A holiday in its own right: a rule or, with AutoEquinox, an equinox
    // day; never a substitute, an in-between day or a special day.
    virtual bool IsHoliday(int32_t Year, uint8_t Month, uint8_t Day, THolidaySwitches Switches = {}) const;

private:
    bool IsHolidayAt(int32_t J, THolidaySwitches Switches) const;
    // J is not a holiday itself; DayOfWeek is its weekday.
    bool IsSubstitute(int32_t J, uint8_t DayOfWeek, THolidaySwitches Switches) const;
    bool IsBetweenHolidays(int32_t J, uint8_t DayOfWeek, THolidaySwitches Switches) const;

    std::vector<std::string> FLines;
    TDayList FItems;
    TDayRuleIndex FIndex;  // over FItems, keyed by line
};
