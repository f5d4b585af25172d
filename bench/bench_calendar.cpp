// Redrawing the three calendar views with a growing schedule, and parsing it.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

#include "calendar/CalEx.h"
#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/DayNumber.h"
#include "platform/base/Sjis.h"

namespace {

// Schedule entry lines as the store writes them, spread over ten years
// (1996..2005) around the shown date.
std::vector<std::string> ScheduleLines(int count) {
    static const std::string people[] = {Sjis(u8"[山田年休]"), Sjis(u8"[鈴木出張]"), Sjis(u8"[佐藤半休]")};
    std::vector<std::string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int year = 1996 + i % 10;
        const int month = 1 + (i / 10) % 12;
        const int day = 1 + (i / 120) % 28;
        char head[32];
        std::snprintf(head, sizeof head, "%d,%d,%02d,%02d,,,", year, year, month, day);
        lines.push_back(head + people[i % 3]);
    }
    return lines;
}

// A view set up as on the main window, on 2001-04-11, with the schedule.
template <class T>
std::unique_ptr<T> MakeView(int lines, int w, int h) {
    auto cal = std::make_unique<T>();
    cal->resize(w, h);
    cal->SetDate(2001, 4, 11);
    static const THolidayCalendar holidays(DefaultHolidayLines());
    cal->SetHolidays(holidays);
    TStringList schedule;
    schedule.Assign(ScheduleLines(lines));
    cal->SetSpecialDayList(schedule);
    return cal;
}

// A century of day numbers to dates, back, and to their weekdays, from the
// start of the given year: the conversions every view and rule makes.
void BM_DayNumberRoundTrip(benchmark::State& state) {
    const int32_t first = DayNumberFromDate(static_cast<int32_t>(state.range(0)), 1, 1);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t j = first; j < first + 36524; ++j) {
            int32_t y;
            uint8_t m, d;
            DateFromDayNumber(j, y, m, d);
            sum += DayNumberFromDate(y, m, d) + WeekdayOfDay(j);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 36524);
}
BENCHMARK(BM_DayNumberRoundTrip)->Arg(1)->Arg(1550)->Arg(1950)->Unit(benchmark::kMicrosecond);

void BM_MonthUpdateBuffer(benchmark::State& state) {
    auto cal = MakeView<TMonthlyCalendar>(static_cast<int>(state.range(0)), 213, 200);
    cal->SetShowNeighbor(true);
    cal->SetShowRokuyo(true);
    for (auto _ : state)
        cal->UpdateBuffer();
}
BENCHMARK(BM_MonthUpdateBuffer)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// December 2026: outside the carried lunisolar table, so the rokuyo come from
// the computed years (kept after the first draw), and holidays of today's law.
void BM_MonthUpdateBuffer2026(benchmark::State& state) {
    auto cal = MakeView<TMonthlyCalendar>(static_cast<int>(state.range(0)), 213, 200);
    cal->SetDate(2026, 12, 12);
    cal->SetShowNeighbor(true);
    cal->SetShowRokuyo(true);
    for (auto _ : state)
        cal->UpdateBuffer();
}
BENCHMARK(BM_MonthUpdateBuffer2026)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WeekUpdateBuffer(benchmark::State& state) {
    auto cal = MakeView<TWeeklyCalendar>(static_cast<int>(state.range(0)), 640, 150);
    for (auto _ : state)
        cal->UpdateBuffer();
}
BENCHMARK(BM_WeekUpdateBuffer)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DayUpdateBuffer(benchmark::State& state) {
    auto cal = MakeView<TDailyCalendar>(static_cast<int>(state.range(0)), 213, 200);
    for (auto _ : state)
        cal->UpdateBuffer();
}
BENCHMARK(BM_DayUpdateBuffer)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The day page of a busy day: 25 people's entries on the shown date, the
// names written one per line in the lower part of the page.
void BM_DayUpdateBufferBusy(benchmark::State& state) {
    auto cal = MakeView<TDailyCalendar>(0, 213, 200);
    const int names = static_cast<int>(state.range(0));
    for (int i = 0; i < names; ++i)
        cal->SpecialDayList().Add(Sjis(u8"2001,2001,04,11,,,[") + std::to_string(i + 1) + Sjis(u8"番の山田年休]"));
    for (auto _ : state)
        cal->UpdateBuffer();
}
BENCHMARK(BM_DayUpdateBufferBusy)->Arg(0)->Arg(1)->Arg(25)->Unit(benchmark::kMicrosecond);

void BM_ParseDayList(benchmark::State& state) {
    const auto lines = ScheduleLines(static_cast<int>(state.range(0)));
    TDayList items;
    for (auto _ : state) {
        ParseDayList(lines, items);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_ParseDayList)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One schedule entry added to a month view holding 10,000: re-parse and redraw.
void BM_MonthAddOneEntry(benchmark::State& state) {
    auto cal = MakeView<TMonthlyCalendar>(static_cast<int>(state.range(0)), 213, 200);
    const std::string line = Sjis(u8"2001,2001,04,12,,,[追加]");
    for (auto _ : state) {
        cal->SpecialDayList().Add(line);
        state.PauseTiming();
        cal->SpecialDayList().Delete(cal->SpecialDayList().Count() - 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MonthAddOneEntry)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
