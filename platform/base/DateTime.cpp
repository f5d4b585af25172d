/*
 * Converts between calendar dates and the double date value through day numbers shifted by
 * kDayZero. Time is read through one replaceable clock held in a function-local static, so Now,
 * Date and UtcMillisecondsOfDay all follow whatever SetClock last installed, or the system clock
 * when that source is empty.
 */
#include "platform/base/DateTime.h"

#include "platform/base/DayNumber.h"
#include "platform/base/Exception.h"

#include <cmath>
#include <ctime>

namespace {

ClockSource& Source() {
    static ClockSource source;
    return source;
}

// Day number of 1899-12-30, the date value's day 0.
constexpr int32_t kDayZero = 2415019;

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInGregorianMonth(year, month))
        throw EConvertError("日付に変換できない値が渡されました");
    return static_cast<TDateTime>(DayNumberFromGregorian(year, month, day) - kDayZero);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    // The date part is the floor of the value.
    const TCivilDate date = GregorianFromDayNumber(static_cast<int32_t>(std::floor(value)) + kDayZero);
    year = date.Year;
    month = date.Month;
    day = date.Day;
}

int32_t DayNumberFromDateTime(TDateTime value) { return static_cast<int32_t>(std::floor(value)) + kDayZero; }

TDateTime DateTimeFromDayNumber(int32_t number) {
    // Years 1..9999 of the date value, as EncodeDate keeps them.
    if (number < DayNumberFromGregorian(1, 1, 1) || number > DayNumberFromGregorian(9999, 12, 31))
        throw EConvertError("日付に変換できない値が渡されました");
    return static_cast<TDateTime>(number - kDayZero);
}

void SetClock(ClockSource source) { Source() = std::move(source); }

std::chrono::system_clock::time_point ClockNow() {
    return Source() ? Source()() : std::chrono::system_clock::now();
}

TDateTime Now() {
    auto tp = ClockNow();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    // The remainder of a negative count is negative, so adding 1000 keeps a time before 1970 in
    // 0..999.
    if (ms < 0) ms += 1000;
    // The local time in milliseconds over the 86,400,000 of a day: 06:00:00.500 gives 21,600,500 /
    // 86,400,000, about 0.25.
    double frac = (tm.tm_hour * 3600000.0 + tm.tm_min * 60000.0 + tm.tm_sec * 1000.0 + ms) / 86400000.0;
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + frac;
}

TDateTime Date() { return std::floor(Now()); }

uint32_t UtcMillisecondsOfDay() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ClockNow().time_since_epoch()).count();
    int64_t r = ms % 86400000;
    if (r < 0) r += 86400000;
    return static_cast<uint32_t>(r);
}
