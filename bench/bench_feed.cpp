// The server's calendar feed: the iCalendar text of a schedule of a given
// size, built whole (the first request) and again after one change (every
// request that follows a change), and the dated entries both start from.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/Export.h"
#include "schedule/ScheduleStore.h"

namespace {

// `count` entries over ten years, three people's texts, as an office's
// schedule grows.
void FillStore(TScheduleStore& store, int count) {
    const std::string people[] = {Sjis(u8"山田年休"), Sjis(u8"鈴木出張（大阪）"), Sjis(u8"佐藤午前半休")};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(MakeEntryLine(2020 + i % 10, 1 + (i / 10) % 12, 1 + (i / 120) % 28, people[i % 3]));
    store.Assign(std::move(lines));
}

void BM_DatedEntries(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DatedEntries(store).size());
}
BENCHMARK(BM_DatedEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScheduleFeedWhole(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ScheduleICalendar(DatedEntries(store), 1700000000, {"schedule", "kuralo"});
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScheduleFeedWhole)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScheduleFeedAfterAChange(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    TICalendarFeed feed({"schedule", "kuralo"});
    feed.Build(store, 1700000000);
    int n = 0;
    for (auto _ : state) {
        store.Add(MakeEntryLine(2030, 1 + n % 12, 1 + n % 28, Sjis(u8"新しい予定")));
        ++n;
        const std::string text = feed.Build(store, 1700000000 + n);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ScheduleFeedAfterAChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first build of a feed: every line read, every event written.
void BM_ScheduleFeedFirstBuild(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TICalendarFeed feed({"schedule", "kuralo"});
        benchmark::DoNotOptimize(feed.Build(store, 1700000000).data());
    }
}
BENCHMARK(BM_ScheduleFeedFirstBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HolidayFeed(benchmark::State& state) {
    const THolidayCalendar holidays(DefaultHolidayLines());
    for (auto _ : state) {
        const std::string text = ScheduleICalendar(HolidayEntries(holidays, 2025, 2029), 1700000000,
                                                   {"holidays", "holidays.kuralo"});
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_HolidayFeed)->Unit(benchmark::kMillisecond);

}  // namespace
