// The office's schedule as the server keeps it: every change durable before
// it is passed on, back after a crash, never applied twice.
#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/OfficeSchedule.h"
#include "tests/TestUtil.h"

namespace {

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

const std::string kA = "2026,2026,12,24,,,[a]", kB = "2026,2026,12,25,,,[b]", kC = "2026,2026,12,26,,,[c]";

TEST(OfficeSchedule, ChangesSurviveACrashAndAFoldIsNeverReplayedTwice) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat");
    WriteFileAtomic(data, Text({kA}));
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kB);
        office.Add(kC);
        office.Delete("2026,2026,12,24,,,[A]");  // the first equal line, as SameText compares
        office.Delete("2026,2026,12,31,,,[none]");  // no such line: no change
        // A modify is one change: the old line goes, the new one comes last.
        const auto replaced = office.Apply({TSyncChange::Replace, kA, kB});
        ASSERT_TRUE(replaced);
        EXPECT_EQ(replaced->Change.Old, kB);
        EXPECT_EQ(replaced->RemovedPosition, 0);
        // One whose old line is gone meanwhile still brings its new line.
        EXPECT_EQ(office.Apply({TSyncChange::Replace, kB, "2026,2026,12,31,,,[none]"})->Change.Kind, TSyncChange::Add);
        EXPECT_EQ(office.ChangesSinceFold(), 5);
        // Gone without a fold, as by kill -9: the data file is still the old one.
    }
    EXPECT_EQ(ReadWholeFile(data), Text({kA}));
    {
        TOfficeSchedule office(data);
        office.Open();  // replays the journal, and folds it
        EXPECT_EQ(office.Store().Text(), Text({kC, kA, kB}));
    }
    EXPECT_EQ(ReadWholeFile(data), Text({kC, kA, kB}));
    // A fold cut off after the data was written: the old journal belongs to
    // the old data and is not replayed over the new one.
    const std::string journal = tmp.File("schedule.dat.journal");
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kA);
    }
    const std::string oldJournal = ReadWholeFile(journal);
    {
        TOfficeSchedule office(data);
        office.Open();
        EXPECT_EQ(office.Store().Text(), Text({kC, kA, kB, kA}));
    }
    WriteFileAtomic(journal, oldJournal);  // as if the new journal never came
    TOfficeSchedule office(data);
    office.Open();
    EXPECT_EQ(office.Store().Text(), Text({kC, kA, kB, kA})) << "no third " << kA;
}

// A data file written by hand (LF line ends, no last line end) still gets
// its journal replayed after a crash.
TEST(OfficeSchedule, AHandWrittenDataFileKeepsItsJournal) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat");
    WriteFileAtomic(data, kA + "\n" + kB);
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kC);
    }
    TOfficeSchedule office(data);
    office.Open();
    EXPECT_EQ(office.Store().Text(), Text({kA, kB, kC}));
}

TEST(OfficeSchedule, ARecordCutOffByACrashIsDropped) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat");
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kA);
    }
    const std::string journal = ReadWholeFile(tmp.File("schedule.dat.journal"));
    WriteFileAtomic(tmp.File("schedule.dat.journal"), journal + "A 2026,2026,12");  // no line end: never synced
    TOfficeSchedule office(data);
    office.Open();
    EXPECT_EQ(office.Store().Text(), Text({kA}));
}

TEST(OfficeSchedule, ImportSeedsOnlyAnEmptySchedule) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat");
    WriteFileAtomic(tmp.File("yotei.dat"), Text({kA, kB}));
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Import(tmp.File("yotei.dat"));
        EXPECT_EQ(office.Store().Count(), 2);
    }
    EXPECT_EQ(ReadWholeFile(data), Text({kA, kB}));
    TOfficeSchedule office(data);
    office.Open();
    try {
        office.Import(tmp.File("yotei.dat"));
        FAIL() << "imported over a schedule that holds lines";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("already holds 2 lines"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(TOfficeSchedule(tmp.File("other.dat")).Import(tmp.File("missing.dat")), Exception);
}

}  // namespace
