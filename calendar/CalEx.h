#pragma once
// The calendar controls: the common base and the three views drawing into an
// off-screen image (the month grid, the week strip and the tear-off day page).
#include "calendar/CustomCalendarEx.h"
#include "calendar/DailyCalendar.h"
#include "calendar/MonthlyCalendar.h"
#include "calendar/WeeklyCalendar.h"
