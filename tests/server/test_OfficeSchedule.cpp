// The office's schedule as the server keeps it: every change durable before
// it is passed on, back after a crash, never applied twice.
#include <gtest/gtest.h>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/sync/OfficeSchedule.h"
#include "tests/TestUtil.h"
#include "tests/platform/FsyncSpy.h"
#include "tests/server/FileSizeLimit.h"

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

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
    // A fold cut off after the data was written: the old journal is not
    // replayed over the new data. What a power cut there leaves is read off
    // the disk when the fold syncs the data file's new name into its folder;
    // the next sync of the folder makes the new journal last.
    const std::string journal = tmp.File("schedule.dat.journal");
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kA);
    }
    std::vector<std::pair<std::string, std::string>> atFolderSyncs;  // the data, the journal
    {
        TOfficeSchedule office(data);
        WatchFsync([&](int fd) {
            if (IsFolderDescriptor(fd)) atFolderSyncs.emplace_back(ReadWholeFile(data), ReadWholeFile(journal));
        });
        office.Open();
        WatchFsync({});
        EXPECT_EQ(office.Store().Text(), Text({kC, kA, kB, kA}));
    }
    ASSERT_EQ(atFolderSyncs.size(), 2u);
    EXPECT_EQ(atFolderSyncs[0].first, Text({kC, kA, kB, kA}));
    EXPECT_EQ(atFolderSyncs[1].second, ReadWholeFile(journal));
    WriteFileAtomic(journal, atFolderSyncs[0].second);  // as if the new journal never came
    TOfficeSchedule office(data);
    office.Open();
    EXPECT_EQ(office.Store().Text(), Text({kC, kA, kB, kA})) << "no third " << kA;
}

// Changes of one group are made in order: a delete finds a line an add
// before it brought, on the way in and after a crash alike.
TEST(OfficeSchedule, AGroupOfChangesIsMadeInOrder) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat");
    {
        TOfficeSchedule office(data);
        office.Open();
        const auto made = office.ApplyAll({{TSyncChange::Add, kA, {}}, {TSyncChange::Add, kB, {}},
                                           {TSyncChange::Delete, kA, {}}, {TSyncChange::Delete, kC, {}}});
        ASSERT_EQ(made.size(), 4u);
        EXPECT_TRUE(made[2]) << "the add before it brought the line";
        EXPECT_FALSE(made[3]);
        EXPECT_EQ(office.Store().Text(), Text({kB}));
        EXPECT_EQ(office.ChangesSinceFold(), 3);
    }
    TOfficeSchedule office(data);
    office.Open();
    EXPECT_EQ(office.Store().Text(), Text({kB}));
}

// A fold the disk cannot take (the data file's rewrite does not fit, or the
// new journal cannot replace the old one) keeps every change in the journal,
// which takes new ones; a crash then loses nothing and doubles nothing.
TEST(OfficeSchedule, AFoldThatFailsKeepsEveryChange) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> breakDisk, mendDisk;
    };
    const Case cases[] = {
        {"the data file does not fit",
         [](const std::string&) { FileSizeLimit::Set(4096); }, [](const std::string&) { FileSizeLimit::Lift(); }},
        {"the journal cannot be replaced",
         [](const std::string& folder) { ::chmod((folder + "/schedule.dat.journal").c_str(), 0444); },
         [](const std::string& folder) { ::chmod((folder + "/schedule.dat.journal").c_str(), 0644); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string data = tmp.File("schedule.dat");
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) lines.push_back("2026,2026,12,24,,,[" + std::to_string(i) + "]");
        WriteFileAtomic(data, Text(lines));
        {
            TOfficeSchedule office(data);
            office.Open();
            office.Add(kA);
            c.breakDisk(tmp.Path());
            EXPECT_THROW(office.Fold(), Exception);
            office.Add(kB);  // the journal goes on
            c.mendDisk(tmp.Path());
            // Gone, as by kill -9, with the fold not done.
        }
        lines.push_back(kA);
        lines.push_back(kB);
        {
            TOfficeSchedule office(data);
            office.Open();
            EXPECT_EQ(office.Store().Text(), Text(lines));
            office.Add(kC);
            c.breakDisk(tmp.Path());
            EXPECT_THROW(office.Fold(), Exception);
            c.mendDisk(tmp.Path());
            office.Fold();  // tried again later, it works
            EXPECT_EQ(office.ChangesSinceFold(), 0);
        }
        lines.push_back(kC);
        EXPECT_EQ(ReadWholeFile(data), Text(lines));
    }
}

// A journal written for another version of the data file (the data restored
// from a backup, or cut by a crash) is never thrown away: the start stops and
// says so, and goes on only when told, keeping the journal aside.
TEST(OfficeSchedule, AJournalOfAnotherDataFileIsNeverDiscarded) {
    struct Case { const char* name; TJournalMismatch mismatch; std::vector<std::string> after; };
    const Case cases[] = {
        {"refused", TJournalMismatch::Refuse, {}},
        {"replayed", TJournalMismatch::Replay, {kA, kB, kC}},
        {"from the data alone", TJournalMismatch::StartFromData, {kA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string data = tmp.File("schedule.dat"), journal = tmp.File("schedule.dat.journal");
        WriteFileAtomic(data, Text({kA, kC}));
        {
            TOfficeSchedule office(data);
            office.Open();
            office.Add(kB);
            office.Delete(kC);
            office.Add(kC);
        }
        // An older copy of the data comes back.
        WriteFileAtomic(data, Text({kA}));
        const std::string written = ReadWholeFile(journal);
        TOfficeSchedule office(data);
        if (c.mismatch == TJournalMismatch::Refuse) {
            try {
                office.Open(c.mismatch);
                FAIL() << "started over a journal of another data file";
            } catch (const EJournalMismatch& e) {
                EXPECT_NE(e.Message().find("does not belong to the data file " + data), std::string::npos) << e.Message();
                EXPECT_EQ(e.Journal, journal);
            }
            EXPECT_EQ(ReadWholeFile(journal), written);
            EXPECT_EQ(ReadWholeFile(data), Text({kA}));
            continue;
        }
        const std::vector<std::string> notes = office.Open(c.mismatch);
        EXPECT_EQ(office.Store().Text(), Text(c.after));
        EXPECT_EQ(ReadWholeFile(data), Text(c.after));
        std::string aside;
        for (const std::string& name : FilesIn(tmp.Path()))
            if (name.starts_with("schedule.dat.journal.unmatched-")) aside = tmp.File(name);
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(ReadWholeFile(aside), written);
        ASSERT_FALSE(notes.empty());
        EXPECT_NE(notes[0].find("kept as " + aside), std::string::npos) << notes[0];
    }
}

// A change in the middle of the journal that does not read is a change that
// was made and passed on: the start stops and names the line, touching nothing.
TEST(OfficeSchedule, ARecordInTheMiddleThatDoesNotReadStopsTheStart) {
    TempFolder tmp;
    const std::string data = tmp.File("schedule.dat"), journal = tmp.File("schedule.dat.journal");
    {
        TOfficeSchedule office(data);
        office.Open();
        office.Add(kA);
        office.Add(kB);
    }
    struct Case { const char* name; std::string damage; std::string line; };
    const std::string good = ReadWholeFile(journal);
    const Case cases[] = {
        {"a record in the middle", "R 999 " + kA + "\n", "line 3"},
        {"a whole last record", "", "line 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = good;
        if (c.damage.empty()) damaged += "Z nothing\n";
        else damaged.insert(damaged.find('\n', damaged.find('\n') + 1) + 1, c.damage);
        WriteFileAtomic(journal, damaged);
        TOfficeSchedule office(data);
        try {
            office.Open();
            FAIL() << "started over a damaged journal";
        } catch (const EJournalMismatch&) {
            FAIL() << "taken for a journal of another data file";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("the journal " + journal + " is damaged at " + c.line), std::string::npos)
                << e.Message();
        }
        EXPECT_EQ(ReadWholeFile(journal), damaged);
    }
}

TEST(OfficeSchedule, ADataFileThatIsAFolderIsNamedSo) {
    TempFolder tmp;
    ASSERT_TRUE(ForceDirectories(tmp.File("schedule.dat")));
    TOfficeSchedule office(tmp.File("schedule.dat"));
    try {
        office.Open();
        FAIL() << "opened a folder as the schedule";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(tmp.File("schedule.dat") + " is a folder, not a file"), std::string::npos)
            << e.Message();
    }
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
