// The tray icon's hint: today's entries at a glance, following every change
// of the schedule and the date at midnight.
#include <QTest>
#include <QTimer>
#include <atomic>
#include <ctime>

#include "platform/widgets/IconTray.h"
#include "schedule/EntryLine.h"
#include "tests/ProgramHarness.h"

namespace {

using Clock = std::chrono::system_clock;

// Local midnight that begins the day, whatever the test's time zone.
Clock::time_point LocalMidnight(int year, int month, int day) { return LocalTime(year, month, day); }

struct TodayHint : ProgramHarness {
    // The clock the program reads, moved by the test; shared so that it
    // outlives the fixture's own members while the program goes.
    std::shared_ptr<std::atomic<Clock::time_point>> now =
        std::make_shared<std::atomic<Clock::time_point>>(LocalMidnight(2001, 4, 11) + std::chrono::hours(12));

    TodayHint() {
        SetClock([now = now] { return now->load(); });
        WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n");
    }
    void Start(const std::vector<std::string>& entries) {
        std::string yotei;
        for (const std::string& e : entries) yotei += e + "\r\n";
        WriteFile("yotei.dat", yotei);
        Create();
    }
    QString Hint() const { return form->IconTray1->Hint(); }
};

const QString kHead11 = QStringLiteral("くらろん！ 今日 2001年04月11日 の予定\n");
const QString kHead12 = QStringLiteral("くらろん！ 今日 2001年04月12日 の予定\n");

TEST_F(TodayHint, ListsTodaysLinesInListOrderAndNoOtherDay) {
    Start({MakeEntryLine(2001, 4, 10, S(u8"[前日]")), MakeEntryLine(2001, 4, 11, S(u8"鈴木出張")),
           MakeEntryLine(2000, 4, 11, S(u8"去年")), MakeEntryLine(2001, 4, 12, S(u8"翌日")),
           MakeEntryLine(2001, 4, 11, S(u8"山田年休")), "2001,2001,04,11",  // no list line
           MakeEntryLine(2001, 4, 1, "x")});
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[山田年休]\n[鈴木出張]"));
}

TEST_F(TodayHint, SaysWhenThereIsNothingAndCountsWhatALongDayLeavesOut) {
    Start({MakeEntryLine(2001, 4, 12, "x")});
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("予定はありません"));

    for (int i = 0; i < 13; ++i) form->AddEntryLine(MakeEntryLine(2001, 4, 11, "e" + std::to_string(10 + i)));
    const QStringList lines = Hint().split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1], QStringLiteral("[e10]"));
    EXPECT_EQ(lines[10], QStringLiteral("[e19]"));
    EXPECT_EQ(lines[11], QStringLiteral("ほか 3 件"));
}

TEST_F(TodayHint, FollowsAnAddAndARemove) {
    Start({MakeEntryLine(2001, 4, 11, S(u8"山田年休"))});
    form->AddEntryLine(MakeEntryLine(2001, 4, 11, S(u8"佐藤会議")));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]\n[山田年休]"));
    form->AddEntryLine(MakeEntryLine(2001, 4, 13, S(u8"他の日")));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]\n[山田年休]"));
    ASSERT_TRUE(form->RemoveEntryLine(MakeEntryLine(2001, 4, 11, S(u8"山田年休"))));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]"));
    ASSERT_TRUE(form->Store().RemoveListPosition(0));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("予定はありません"));
}

TEST_F(TodayHint, MovesOnToTheNewDayAtMidnight) {
    using namespace std::chrono;
    const auto midnight = LocalMidnight(2001, 4, 12);
    now->store(midnight - milliseconds(150));
    Start({MakeEntryLine(2001, 4, 11, "today"), MakeEntryLine(2001, 4, 12, "tomorrow")});
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[today]"));
    // Aimed at midnight, not a poll.
    EXPECT_TRUE(form->TodayTimer->isActive());
    EXPECT_LE(form->TodayTimer->remainingTime(), 152);

    // The timer fires before the clock has passed: nothing changes yet, and
    // it is aimed again.
    QTest::qWait(300);
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[today]"));
    EXPECT_TRUE(form->TodayTimer->isActive());

    now->store(midnight + milliseconds(5));
    for (int i = 0; i < 100 && Hint() == kHead11 + QStringLiteral("[today]"); ++i) QTest::qWait(20);
    EXPECT_EQ(Hint(), kHead12 + QStringLiteral("[tomorrow]"));
    // Then aimed at the next midnight (or sooner, to catch a set clock).
    EXPECT_TRUE(form->TodayTimer->isActive());
    EXPECT_GT(form->TodayTimer->remainingTime(), 60 * 1000);
}

}  // namespace
