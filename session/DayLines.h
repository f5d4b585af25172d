#pragma once
// The list lines of one day, as the list and the tray's hint need them: the
// list is sorted, and every list line begins with its date.
#include <cstdint>
#include <string>

#include "platform/base/DateTime.h"

class TScheduleStore;

// The first list position at or after the day's date (the list's length
// when every line comes before it).
int FirstListLineOfDay(const TScheduleStore& store, int32_t year, int month, int day);

// The list position just after the day's last line (FirstListLineOfDay when
// the day has none).
int ListLineAfterDay(const TScheduleStore& store, int32_t year, int month, int day);

// The tray icon's hint for a day (UTF-8, lines joined by LF): a head line
// with the date, then the texts of the day's list lines in list order, at
// most `most` of them and a count of the rest, or a word that there are none.
std::string DayHintText(const TScheduleStore& store, int32_t year, int month, int day, int most = 10);

// How long the hint of `now`'s day holds: milliseconds to just past the next
// midnight, at most an hour (so that a sleep of the machine or a clock set
// anew is caught up soon), at least one.
int MillisecondsToNextDay(TDateTime now);
