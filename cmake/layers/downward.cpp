// Built with the schedule folder's include root: its own folder and the ones below.
#include "calendar/DayRules.h"
#include "platform/base/SortedLines.h"
#include "schedule/ScheduleStore.h"
