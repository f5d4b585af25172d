// The office's page: what the server does for a month the page asks for
// (/api/month), in a schedule of 10,000 and 100,000 entries. The page in a
// browser, from the request to the month drawn, is measured by
// bench/page_first_view.py.
#include <benchmark/benchmark.h>
#include <string>

#include "bench/SampleSchedule.h"
#include "calendar/DayRules.h"
#include "schedule/ScheduleStore.h"
#include "server/web/PageApi.h"

namespace {

// One answer as the server makes it: the query read, the month's days with
// their holidays, rokuyo and entries, its list lines, the JSON. December
// 2026 holds 1,120 entries of the 100,000, forty a day.
void BM_PageMonthAnswer(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    const TPageService service({true, DefaultHolidayLines(), {}});
    TPageRequest request;
    request.Path = kMonthApiPath;
    request.Query = "y=2026&m=12";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TFeedAnswer answer = service.Answer(request, store, {2026, 12, 12});
        if (answer.Status != 200) state.SkipWithError("not 200");
        bytes = answer.BodySize;
        benchmark::DoNotOptimize(answer.Body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageMonthAnswer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A month with no entries at all: what the days themselves cost (holidays,
// rokuyo), whatever the schedule's size.
void BM_PageEmptyMonthAnswer(benchmark::State& state) {
    TScheduleStore store;
    FillStore(store, static_cast<int>(state.range(0)));
    const TPageService service({true, DefaultHolidayLines(), {}});
    TPageRequest request;
    request.Path = kMonthApiPath;
    request.Query = "y=2035&m=5";
    for (auto _ : state) benchmark::DoNotOptimize(service.Answer(request, store, {2026, 12, 12}).BodySize);
}
BENCHMARK(BM_PageEmptyMonthAnswer)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
