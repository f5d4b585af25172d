#pragma once
// The old (lunisolar) dates and their rokuyo: the month table the program
// carries, and the computation beyond it (calendar/Lunisolar.h).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One lunisolar month: the day number of its first day and its month code
// (1..12, or 100 + n for the leap month repeating month n).
struct TOldMonth {
    int32_t FirstDay = 0;
    int32_t MonthCode = 0;
};

// The month table, loaded from the embedded data before first use.
const std::vector<TOldMonth>& OldMonthTable();
// The embedded table text exactly as carried in the program.
std::string_view OldMonthTableText();

// Lunisolar month code and day: from the carried table inside
// 1989-12-28..2010-12-05, computed from the Sun and the Moon elsewhere.
void OldDateOfDay(int32_t J, uint8_t& OldMonth, uint8_t& OldDay);
// 0 (unknown) .. 6, an index into RokuyoNames.
uint8_t RokuyoOfDay(int32_t J);
// Makes the lunisolar months of the weeks around day J ready (computed
// where the carried table ends, which costs milliseconds), so that a month
// view drawn there later finds them: a program starts it on a thread of its
// own while its windows are made.
void PrepareOldDatesAround(int32_t J);
// UTF-8 names; index 0 "不明" answers only where no month is known.
extern const std::array<const char*, 7> RokuyoNames;
