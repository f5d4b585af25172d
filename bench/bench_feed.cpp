// The server's calendar feed: the iCalendar text of a schedule of a given
// size, built whole (the first request) and answered again after one change
// (every request that follows a change) as the server answers it: the text
// brought up to date, the answer made, and its bytes handed on as the
// connection writes them; in gzip's form too, and a poll answered 304.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/SampleSchedule.h"
#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/Export.h"
#include "schedule/ScheduleStore.h"
#include "server/web/FeedService.h"

namespace {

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

// The first build of a feed: every line read, every event written.
void BM_ScheduleFeedFirstBuild(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TICalendarFeed feed({"schedule", "kuralo"});
        benchmark::DoNotOptimize(feed.Update(store, 1700000000)->Size);
    }
}
BENCHMARK(BM_ScheduleFeedFirstBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A GET after one change, as the running server answers it: the change
// (one add, or every other time a delete), the answer, and every byte of it
// copied out as the connection copies it into the socket.
void ScheduleFeedAfterAChange(benchmark::State& state, const char* acceptEncoding) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    TFeedService service({false, {}, 1, 15});
    uint64_t generation = 0;
    service.Prepare(store, generation, 1700000000);
    TFeedRequest get;
    get.Path = kSchedulePath;
    get.AcceptEncoding = acceptEncoding;
    std::string sink;
    int n = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string line = MakeEntryLine(2030, 1 + n % 12, 1 + n % 28, Sjis(u8"新しい予定") + std::to_string(n));
        if (n % 2 == 0) store.Add(line);
        else store.RemoveEntryLine(MakeEntryLine(2030, 1 + (n - 1) % 12, 1 + (n - 1) % 28,
                                                 Sjis(u8"新しい予定") + std::to_string(n - 1)));
        ++n;
        get.Now = 1700000000 + n;
        const TFeedAnswer answer = service.Answer(get, store, ++generation);
        sink.clear();
        sink += answer.Head();
        for (const auto& part : answer.Body) sink += *part;
        bytes = sink.size();
        benchmark::DoNotOptimize(sink.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_ScheduleFeedAfterAChange(benchmark::State& state) { ScheduleFeedAfterAChange(state, ""); }
BENCHMARK(BM_ScheduleFeedAfterAChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_ScheduleFeedAfterAChangeGzip(benchmark::State& state) { ScheduleFeedAfterAChange(state, "gzip"); }
BENCHMARK(BM_ScheduleFeedAfterAChangeGzip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A poll of a calendar that has the schedule as it is: 304.
void BM_ScheduleFeedNotModified(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    TFeedService service({false, {}, 1, 15});
    TFeedRequest get;
    get.Path = kSchedulePath;
    get.Now = 1700000000;
    get.IfNoneMatch = service.Answer(get, store, 0).Header("ETag");
    for (auto _ : state) {
        const TFeedAnswer answer = service.Answer(get, store, 0);
        if (answer.Status != 304) state.SkipWithError("not 304");
        benchmark::DoNotOptimize(answer.Head());
    }
}
BENCHMARK(BM_ScheduleFeedNotModified)->Arg(100000)->Unit(benchmark::kMicrosecond);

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
