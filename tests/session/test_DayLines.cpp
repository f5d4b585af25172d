// The lines of one day without a window: where the day starts in the sorted
// list, the tray's hint for it, and how long that hint holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/DateTime.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"
#include "session/DayLines.h"
#include "tests/TestUtil.h"

namespace {

const std::string kHead11 = "くらろん！ 今日 2001年04月11日 の予定\n";

TEST(DayHint, ListsTheDaysLinesInListOrderAndNoOtherDay) {
    TScheduleStore store;
    store.Assign({MakeEntryLine(2001, 4, 10, S(u8"[前日]")), MakeEntryLine(2001, 4, 11, S(u8"鈴木出張")),
                  MakeEntryLine(2000, 4, 11, S(u8"去年")), MakeEntryLine(2001, 4, 12, S(u8"翌日")),
                  MakeEntryLine(2001, 4, 11, S(u8"山田年休")), "2001,2001,04,11",  // no list line
                  MakeEntryLine(2001, 4, 1, "x")});
    EXPECT_EQ(DayHintText(store, 2001, 4, 11), kHead11 + "[山田年休]\n[鈴木出張]");
}

TEST(DayHint, SaysWhenThereIsNothingAndCountsWhatALongDayLeavesOut) {
    TScheduleStore store;
    store.Assign({MakeEntryLine(2001, 4, 12, "x")});
    EXPECT_EQ(DayHintText(store, 2001, 4, 11), kHead11 + "予定はありません");
    for (int i = 0; i < 13; ++i) store.Add(MakeEntryLine(2001, 4, 11, "e" + std::to_string(10 + i)));
    EXPECT_EQ(DayHintText(store, 2001, 4, 11),
              kHead11 + "[e10]\n[e11]\n[e12]\n[e13]\n[e14]\n[e15]\n[e16]\n[e17]\n[e18]\n[e19]\nほか 3 件");
    EXPECT_EQ(DayHintText(store, 2001, 4, 11, 2), kHead11 + "[e10]\n[e11]\nほか 11 件");
}

struct FirstLineCase {
    const char* Name;
    int32_t Year;
    int Month, Day;
    int Expected;
};

class FirstListLineOfDayTest : public ::testing::TestWithParam<FirstLineCase> {};

// Sorted: 2000-12-31, 2001-04-11 [A], 2001-04-11 [z], 2001-04-12, then the
// hand-written line (its list line begins with 年, after every digit).
TEST_P(FirstListLineOfDayTest, IsWhereTheDayStartsOrWouldStart) {
    TScheduleStore store;
    store.Assign({MakeEntryLine(2001, 4, 12, "b"), MakeEntryLine(2001, 4, 11, "z"), S(u8",,5,1,,,メーデー"),
                  MakeEntryLine(2001, 4, 11, "A"), MakeEntryLine(2000, 12, 31, "x")});
    ASSERT_EQ(store.ListCount(), 5);
    const FirstLineCase& c = GetParam();
    EXPECT_EQ(FirstListLineOfDay(store, c.Year, c.Month, c.Day), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Days, FirstListLineOfDayTest,
    ::testing::Values(FirstLineCase{"BeforeEverything", 1999, 1, 1, 0}, FirstLineCase{"FirstDay", 2000, 12, 31, 0},
                      FirstLineCase{"ADayOfTwoLines", 2001, 4, 11, 1}, FirstLineCase{"AnEmptyDayBetween", 2001, 1, 5, 1},
                      FirstLineCase{"TheLastDay", 2001, 4, 12, 3}, FirstLineCase{"AfterEveryDate", 9999, 12, 31, 4}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DayLines, AnEmptyScheduleStartsEveryDayAtTheTop) {
    const TScheduleStore store;
    EXPECT_EQ(FirstListLineOfDay(store, 2001, 4, 11), 0);
}

// Just past the next midnight, never more than an hour, never nothing.
TEST(DayLines, TheHintHoldsUntilJustPastMidnightAndAtMostAnHour) {
    const TDateTime day = EncodeDate(2001, 4, 11);
    const double ms = 1.0 / 86400000.0;
    EXPECT_NEAR(MillisecondsToNextDay(day + 1 - 150 * ms), 151, 1);
    EXPECT_NEAR(MillisecondsToNextDay(day + 1 - 1 * ms), 2, 1);
    EXPECT_EQ(MillisecondsToNextDay(day + 0.5), 3600000);
    EXPECT_EQ(MillisecondsToNextDay(day), 3600000);  // a whole day ahead
    EXPECT_NEAR(MillisecondsToNextDay(day + 1 - 3599 * 1000 * ms), 3599001, 1);
}

}  // namespace
