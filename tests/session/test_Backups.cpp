// The dated backups of yotei.dat that the server's schedule leaves behind
// when it replaces the file: which names are backups, which copies stay, and
// what a replacement writes.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "session/Backups.h"
#include "tests/TestUtil.h"

namespace {

// A moment of local time.
std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::vector<std::string> Names(const std::vector<TBackupCopy>& backups) {
    std::vector<std::string> names;
    for (const TBackupCopy& b : backups) names.push_back(b.Name);
    return names;
}

std::vector<std::string> BackupsIn(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) names.push_back(e.path().filename());
    return Names(BackupsOf("yotei.dat", names));
}

TEST(Backups, OnlyDatedCopiesOfTheFileCountAndTheyComeOldestFirst) {
    const std::vector<std::string> listing = {
        "yotei.dat.bak-20010411-120000-10", "yotei.dat.bak-20010411-120000", "yotei.dat.bak-20010411-120000-2",
        "yotei.dat.bak-20010410-235959", "yotei.dat",
        // not ours: the undated copy, another file's, a name cut short or
        // lengthened, a number that is no second copy, a temporary of a save
        "yotei.dat.bak", "User.dat.bak-20010411-120000", "yotei.dat.bak-2001041-120000",
        "yotei.dat.bak-20010411-120000x", "yotei.dat.bak-20010411-120000-1", "yotei.dat.bak-20010411-120000-02",
        "yotei.dat.bak-20010411-120000.tmpA1b2C3", "xyotei.dat.bak-20010411-120000"};
    EXPECT_EQ(Names(BackupsOf("yotei.dat", listing)),
              (std::vector<std::string>{"yotei.dat.bak-20010410-235959", "yotei.dat.bak-20010411-120000",
                                        "yotei.dat.bak-20010411-120000-2", "yotei.dat.bak-20010411-120000-10"}));
}

// Copies taken at these stamps, oldest first: which go.
struct RetentionCase {
    const char* Name;
    std::vector<std::string> Stamps;
    std::vector<std::string> Gone;
};

class Retention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, KeepsTheNewestAndTheFirstOfEachRecentDay) {
    std::vector<std::string> names;
    for (const std::string& stamp : GetParam().Stamps) names.push_back("yotei.dat.bak-" + stamp);
    std::vector<std::string> gone;
    for (const std::string& name : BackupsToRemove(BackupsOf("yotei.dat", names))) gone.push_back(name.substr(14));
    EXPECT_EQ(gone, GetParam().Gone);
}

INSTANTIATE_TEST_SUITE_P(
    Backups, Retention,
    ::testing::Values(
        RetentionCase{"FewAreAllKept", {"20010411-090000", "20010411-100000", "20010411-110000"}, {}},
        // A server that replaces the schedule every few minutes: the
        // morning's copy stays with the newest five.
        RetentionCase{"AManyReplacementsDayKeepsItsFirst",
                      {"20010411-090000", "20010411-090500", "20010411-091000", "20010411-091500", "20010411-092000",
                       "20010411-092500", "20010411-093000", "20010411-093000-2", "20010411-093000-3"},
                      {"20010411-090500", "20010411-091000", "20010411-091500"}},
        RetentionCase{"TheFirstOfSevenDaysStay",
                      {"20010401-090000", "20010402-090000", "20010402-100000", "20010403-090000", "20010404-090000",
                       "20010405-090000", "20010406-090000", "20010407-090000", "20010408-090000",
                       "20010408-100000", "20010408-110000", "20010408-120000", "20010408-130000"},
                      {"20010401-090000", "20010402-100000"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Backups, ANewNameFollowsTheNewestEvenWhenTheClockWentBack) {
    const std::vector<TBackupCopy> backups =
        BackupsOf("yotei.dat", {"yotei.dat.bak-20010411-120000", "yotei.dat.bak-20010411-120000-2"});
    EXPECT_EQ(NewBackupName("yotei.dat", "20010411-120001", backups), "yotei.dat.bak-20010411-120001");
    EXPECT_EQ(NewBackupName("yotei.dat", "20010411-120000", backups), "yotei.dat.bak-20010411-120000-3");
    EXPECT_EQ(NewBackupName("yotei.dat", "20010411-110000", backups), "yotei.dat.bak-20010411-120000-3");
    EXPECT_EQ(NewBackupName("yotei.dat", "20010411-110000", {}), "yotei.dat.bak-20010411-110000");
}

// Replacement after replacement on one day, as a misconfigured server or two
// restores bring them: what the user had that morning is never pushed out,
// and the same bytes again on the same day are not copied twice.
TEST(Backups, ReplacementsOfADayNeverPushOutItsFirstCopy) {
    TempFolder tmp;
    const std::string file = tmp.File("yotei.dat");
    EXPECT_EQ(KeepDatedBackup(file, At(2001, 4, 11, 9, 0, 0)), "") << "no file, no copy";
    WriteFileAtomic(file, "mine\r\n");
    EXPECT_EQ(KeepDatedBackup(file, At(2001, 4, 11, 9, 0, 0)), tmp.File("yotei.dat.bak-20010411-090000"));
    EXPECT_EQ(KeepDatedBackup(file, At(2001, 4, 11, 9, 0, 5)), "") << "the same bytes the same day";
    for (int i = 0; i < 30; ++i) {
        WriteFileAtomic(file, "server " + std::to_string(i) + "\r\n");
        KeepDatedBackup(file, At(2001, 4, 11, 10, 0, 0));  // all within one second
    }
    std::vector<std::string> kept = BackupsIn(tmp);
    ASSERT_EQ(kept.size(), kBackupsNewest + 1);
    EXPECT_EQ(kept.front(), "yotei.dat.bak-20010411-090000");
    EXPECT_EQ(ReadWholeFile(tmp.File(kept.front())), "mine\r\n");
    EXPECT_EQ(kept.back(), "yotei.dat.bak-20010411-100000-30");
    EXPECT_EQ(ReadWholeFile(tmp.File(kept.back())), "server 29\r\n");
    // The next day the same bytes are copied again: that day's first.
    EXPECT_NE(KeepDatedBackup(file, At(2001, 4, 12, 8, 0, 0)), "");
    kept = BackupsIn(tmp);
    EXPECT_EQ(kept.front(), "yotei.dat.bak-20010411-090000");
    EXPECT_EQ(kept.back(), "yotei.dat.bak-20010412-080000");
    EXPECT_EQ(ReadWholeFile(tmp.File(kept.back())), "server 29\r\n");
}

// A copy that cannot be written says so and leaves the file and the other
// copies as they were.
TEST(Backups, ACopyThatCannotBeWrittenRaisesItsError) {
    TempFolder tmp;
    const std::string file = tmp.File("yotei.dat");
    WriteFileAtomic(file, "mine\r\n");
    ASSERT_TRUE(ForceDirectories(tmp.File("yotei.dat.bak-20010411-090000")));  // a folder in the way
    EXPECT_THROW(KeepDatedBackup(file, At(2001, 4, 11, 9, 0, 0)), EFCreateError);
    EXPECT_EQ(ReadWholeFile(file), "mine\r\n");
}

}  // namespace
