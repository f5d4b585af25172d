/*
 * Finds a day's lines in the sorted list by the date they start with. ListDate makes that prefix
 * from an entry line with empty text, FirstListLineOfDay takes the store's lower bound of it, and
 * the other two walk on while lines keep the prefix. The hint converts the Shift JIS lines to
 * UTF-8.
 */
#include "session/DayLines.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

// The date at the start of the day's list lines: year年mm月dd日.
std::string ListDate(int32_t year, int month, int day) {
    // The fallback keeps resize from underflowing should ListLineOf give nothing.
    std::string date = ListLineOf(MakeEntryLine(year, month, day, "")).value_or(std::string("[]"));
    date.resize(date.size() - 2);  // the empty text's brackets
    return date;
}

}  // namespace

int FirstListLineOfDay(const TScheduleStore& store, int32_t year, int month, int day) {
    return store.ListLowerBound(ListDate(year, month, day));
}

int ListLineAfterDay(const TScheduleStore& store, int32_t year, int month, int day) {
    const std::string date = ListDate(year, month, day);
    int at = FirstListLineOfDay(store, year, month, day);
    while (at < store.ListCount()) {
        const std::string& line = store.ListLine(at);
        // The list is sorted, so the first line without the prefix ends the day.
        if (line.size() < date.size() || !SameText(std::string_view(line).substr(0, date.size()), date)) break;
        ++at;
    }
    return at;
}

std::string DayHintText(const TScheduleStore& store, int32_t year, int month, int day, int most) {
    const std::string date = ListDate(year, month, day);
    std::string hint = "くらろん！ 今日 " + SjisToUtf8(date) + " の予定";
    int shown = 0, more = 0;
    for (int at = FirstListLineOfDay(store, year, month, day); at < store.ListCount(); ++at) {
        const std::string& line = store.ListLine(at);
        if (line.size() < date.size() || !SameText(std::string_view(line).substr(0, date.size()), date)) break;
        if (shown < most) {
            hint += "\n" + SjisToUtf8(std::string_view(line).substr(date.size()));
            ++shown;
        } else {
            ++more;
        }
    }
    if (shown == 0) hint += "\n予定はありません";
    // Example: 13 lines with most 10 show 10 texts and end with ほか 3 件.
    if (more > 0) hint += "\nほか " + std::to_string(more) + " 件";
    return hint;
}

int MillisecondsToNextDay(TDateTime now) {
    // Days are whole numbers with the time as a fraction: at 18:00 (.75) this gives 21600000 ms,
    // clamped to the hour; 500 ms before midnight it gives 501.
    const double untilMidnight = (std::floor(now) + 1 - now) * 86400000.0;
    return static_cast<int>(std::clamp(std::ceil(untilMidnight) + 1, 1.0, 3600000.0));
}
