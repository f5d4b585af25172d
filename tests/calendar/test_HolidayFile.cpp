/*
 * Checks the holiday file reader. A missing file yields the built-in lines and no error, and the
 * text HolidayFileText prints reads back as the same lines. Bad lines are dropped, and the error
 * names the first one and counts the rest. The program's --print-holidays output equals that
 * printed text.
 */
#include "calendar/HolidayFile.h"

#include <QProcess>
#include <gtest/gtest.h>

#include "calendar/DayRules.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"

TEST(HolidayFile, AbsentFileGivesTheBuiltInList) {
    TempFolder tmp;
    const THolidayLines h = LoadHolidayLines(tmp.File(kHolidayFileName));
    EXPECT_EQ(h.Lines, DefaultHolidayLines());
    EXPECT_EQ(h.Error, "");
}

TEST(HolidayFile, PrintedListReadsBackWhole) {
    TempFolder tmp;
    WriteFileAtomic(tmp.File(kHolidayFileName), HolidayFileText(DefaultHolidayLines()));
    const THolidayLines h = LoadHolidayLines(tmp.File(kHolidayFileName));
    EXPECT_EQ(h.Lines, DefaultHolidayLines());
    EXPECT_EQ(h.Error, "");
}

TEST(HolidayFile, BadLinesAreLeftOutAndCounted) {
    TempFolder tmp;
    // LF and CR line ends read as well as CR LF.
    WriteFileAtomic(tmp.File(kHolidayFileName), "1,1,a\nx,1,b\r,,5,y,,,c\r\n2,3,d");
    const THolidayLines h = LoadHolidayLines(tmp.File(kHolidayFileName));
    EXPECT_EQ(h.Lines, (std::vector<std::string>{"1,1,a", "2,3,d"}));
    // rfind from position 0 matches only at the start, so this checks that Error begins with the
    // first bad line's message; the second bad line appears only in the count.
    EXPECT_EQ(h.Error.rfind("Holiday.dat の 2 行目を読めません（'x' は整数ではありません）", 0), 0u) << h.Error;
    EXPECT_NE(h.Error.find("ほかにも読めない行が 1 行あります"), std::string::npos) << h.Error;
}

TEST(HolidayFile, ProgramPrintsTheBuiltInList) {
    QProcess process;
    process.start(QString(KURALO_PROGRAM_DIR) + "/kuralo", {"--print-holidays"});
    // ASSERT stops the test here if the program has not finished within 30 seconds, before its
    // output is read.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), HolidayFileText(DefaultHolidayLines()));
}
