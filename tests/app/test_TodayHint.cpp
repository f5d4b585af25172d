// The tray icon's hint on the window: it follows every change of the schedule
// and the date at midnight (what it says: tests/session/test_DayLines.cpp).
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
    QString Hint() const { return Tray(*form)->Hint(); }
};

const QString kHead11 = QStringLiteral("くらろん！ 今日 2001年04月11日 の予定\n");
const QString kHead12 = QStringLiteral("くらろん！ 今日 2001年04月12日 の予定\n");

TEST_F(TodayHint, FollowsAnAddAndARemove) {
    Start({MakeEntryLine(2001, 4, 11, S(u8"山田年休"))});
    program->Session().Store().Add(MakeEntryLine(2001, 4, 11, S(u8"佐藤会議")));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]\n[山田年休]"));
    program->Session().Store().Add(MakeEntryLine(2001, 4, 13, S(u8"他の日")));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]\n[山田年休]"));
    ASSERT_TRUE(program->Session().Store().RemoveEntryLine(MakeEntryLine(2001, 4, 11, S(u8"山田年休"))));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[佐藤会議]"));
    ASSERT_TRUE(program->Session().Store().RemoveListPosition(0));
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("予定はありません"));
}

TEST_F(TodayHint, MovesOnToTheNewDayAtMidnight) {
    using namespace std::chrono;
    const auto midnight = LocalMidnight(2001, 4, 12);
    now->store(midnight - milliseconds(150));
    Start({MakeEntryLine(2001, 4, 11, "today"), MakeEntryLine(2001, 4, 12, "tomorrow")});
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[today]"));
    // Aimed at midnight, not a poll.
    QTimer* timer = TodayTimer(*form);
    EXPECT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), 152);

    // The timer fires before the clock has passed: nothing changes yet, and
    // it is aimed again.
    now->store(midnight - milliseconds(1));
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(Hint(), kHead11 + QStringLiteral("[today]"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), 3);

    now->store(midnight + milliseconds(5));
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(Hint(), kHead12 + QStringLiteral("[tomorrow]"));
    // Then aimed at the next midnight (or sooner, to catch a set clock).
    EXPECT_TRUE(timer->isActive());
    EXPECT_GT(timer->remainingTime(), 60 * 1000);
}

}  // namespace
