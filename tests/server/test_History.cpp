// The history of changes: every record back as it was written, durable,
// whole after a crash, and damage reported where it is.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/History.h"
#include "tests/TestUtil.h"

namespace {

// Times are milliseconds since the epoch, and the tests step one day as 86'400'000.
const int64_t kDec24 = 1'798'070'400'000;  // 2026-12-24 00:00 UTC
const std::string kA = "2026,2026,12,24,,,[a]", kB = "2026,2026,12,25,,,[b]";

// Appends n adds of kA to a history, the ith by who(i) at time(i).
void AppendAdds(const std::string& file, int n, const std::function<TWho(int)>& who,
                const std::function<int64_t(int)>& time) {
    // All n records go to one Append call, so they are written as one batch.
    THistory history(file);
    history.Open();
    std::vector<THistoryRecord> records;
    for (int i = 0; i < n; ++i) records.push_back(HistoryRecordOf({TSyncChange::Add, kA, {}}, who(i), time(i)));
    history.Append(records);
}

TEST(History, RecordsComeBackAsWrittenAndOutliveAReopen) {
    TempFolder tmp;
    const std::string file = THistory::FileFor(tmp.File("schedule.dat"));
    // Entry lines are the schedule's bytes: code page 932 (ソ ends in the
    // byte of a backslash), and whatever a damaged line may hold.
    const std::string sjis = S(u8"2026,2026,12,24,,,[山田ソ年休]");
    // The explicit length 33 keeps the NUL and the bytes after it, which a C string would cut off,
    // and stops one byte short of the closing bracket.
    const std::string odd = std::string("2026,2026,12,26,,,[a\tb\\t\\c\0d\x1b[31m]", 33);
    std::vector<THistoryRecord> written = {
        HistoryRecordOf({TSyncChange::Add, sjis, {}}, {TWho::Account, "yamada"}, kDec24 + 1),
        HistoryRecordOf({TSyncChange::Replace, kB, sjis}, {TWho::Account, "山田"}, kDec24 + 2),
        HistoryRecordOf({TSyncChange::Delete, odd, {}}, {TWho::OlderClient, "192.168.1.7"}, kDec24 + 3),
        HistoryRecordOf({TSyncChange::Add, kA, {}}, {TWho::Client, "192.168.1.8"}, -1),
    };
    {
        THistory history(file);
        history.Open();
        history.Append(written);
        // Append writes each record's number back into the caller's vector, counting from 1 in a
        // new file.
        EXPECT_EQ(written[3].Number, 4u);
    }
    // A Replace is stored as a Modify whose Old is the replaced line and whose New is the line
    // that replaces it.
    EXPECT_EQ(written[1].Op, THistoryOp::Modify);
    EXPECT_EQ(written[1].Old, sjis);
    EXPECT_EQ(written[1].New, kB);
    // Read is static and works on the file without an opened history.
    const THistory::TRead read = THistory::Read(file);
    EXPECT_EQ(read.Records, written);
    EXPECT_TRUE(read.Damage.empty());
    // Numbers go on after a restart; one record is one line.
    THistory history(file);
    history.Open();
    // The count is taken from the file, so numbering resumes at 5.
    EXPECT_EQ(history.LastNumber(), 4u);
    std::vector<THistoryRecord> more = {HistoryRecordOf({TSyncChange::Add, kB, {}}, {TWho::Account, "x"}, kDec24)};
    history.Append(more);
    EXPECT_EQ(more[0].Number, 5u);
    // Five records give six lines because the file has one line before the records, just as the
    // damage test finds record 2 on the file's third line.
    EXPECT_EQ(SplitLines(ReadWholeFile(file)).size(), 6u);
    EXPECT_EQ(TWho({TWho::OlderClient, "192.168.1.7"}).Text(), "older client at 192.168.1.7");
    EXPECT_EQ(HistoryOpText(THistoryOp::Modify), "修正");
}

TEST(History, ReadsBySinceWhoAndTheLastFew) {
    TempFolder tmp;
    const std::string file = tmp.File("schedule.dat.history");
    AppendAdds(
        file, 6, [](int day) { return day % 2 ? TWho{TWho::Account, "yamada"} : TWho{TWho::OlderClient, "10.0.0.5"}; },
        [](int day) { return kDec24 + day * 86'400'000; });
    auto numbers = [&](const THistoryFilter& filter) {
        std::vector<uint64_t> n;
        for (const THistoryRecord& r : THistory::Read(file, filter).Records) n.push_back(r.Number);
        return n;
    };
    EXPECT_EQ(numbers({}), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
    // The since time is inclusive: record i+1 is at day i, so day 2 onward gives records 3 to 6.
    EXPECT_EQ(numbers({kDec24 + 2 * 86'400'000, "", 0}), (std::vector<uint64_t>{3, 4, 5, 6}));
    // Odd days went to the account, which makes records 2, 4 and 6; INT64_MIN sets no lower bound
    // on time.
    EXPECT_EQ(numbers({INT64_MIN, "yamada", 0}), (std::vector<uint64_t>{2, 4, 6}));
    EXPECT_EQ(numbers({INT64_MIN, "10.0.0.5", 0}), (std::vector<uint64_t>{1, 3, 5}));
    // The last field keeps only the newest matches: from day 1 the account has 2, 4 and 6, and the
    // last one is record 6.
    EXPECT_EQ(numbers({kDec24 + 86'400'000, "yamada", 1}), (std::vector<uint64_t>{6}));
    EXPECT_EQ(numbers({INT64_MIN, "suzuki", 0}), std::vector<uint64_t>{});
}

TEST(History, ATornLastRecordIsCutAndDamageIsReportedWithItsLine) {
    TempFolder tmp;
    const std::string file = tmp.File("schedule.dat.history");
    AppendAdds(file, 4, [](int) { return TWho{TWho::Account, "yamada"}; }, [](int i) { return kDec24 + i; });
    std::vector<std::string> lines = SplitLines(ReadWholeFile(file));
    // Line 3 (record 2) changed by hand: its check no longer holds. A last
    // record cut off by a crash follows the whole ones.
    const std::size_t at = lines[2].find("[a]");
    // Changing one byte of the entry keeps the line well formed but breaks its check value.
    lines[2].replace(at, 3, "[z]");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The tail has no newline and stops inside the who field, like an append cut short.
    WriteFileAtomic(file, text + "5\t2026-12-24T00:00:00.004Z\taccount\tyam", 0600);

    const THistory::TRead read = THistory::Read(file);
    // Only the edited line counts as damage; the torn tail is not reported.
    ASSERT_EQ(read.Damage.size(), 1u);
    EXPECT_NE(read.Damage[0].find(file + " の 3 行目"), std::string::npos) << read.Damage[0];
    EXPECT_NE(read.Damage[0].find("検査値"), std::string::npos) << read.Damage[0];
    // Records 1, 3 and 4 remain, so the last one read is number 4.
    ASSERT_EQ(read.Records.size(), 3u) << "the lines after the damage are still read";
    EXPECT_EQ(read.Records[2].Number, 4u);

    THistory history(file);
    history.Open();
    // Open reports the same damage Read found, and its last number ignores the torn fifth record.
    EXPECT_EQ(history.Damage(), read.Damage);
    EXPECT_EQ(history.LastNumber(), 4u);
    EXPECT_EQ(ReadWholeFile(file), text) << "the torn record is cut away, the damaged line kept";
    std::vector<THistoryRecord> next = {HistoryRecordOf({TSyncChange::Delete, kA, {}}, {TWho::Account, "x"}, kDec24)};
    history.Append(next);
    // The new record, numbered 5, follows the cut and reads back equal.
    EXPECT_EQ(THistory::Read(file).Records.back(), next[0]);

    // A file that is no history is not written to.
    WriteFileAtomic(tmp.File("other.history"), "2026,2026,12,24,,,[a]\r\n");
    THistory other(tmp.File("other.history"));
    EXPECT_THROW(other.Open(), Exception);
    EXPECT_EQ(ReadWholeFile(tmp.File("other.history")), "2026,2026,12,24,,,[a]\r\n");
}

// Killed in the middle of appending (kill -9, a power cut): every record
// the file holds is whole, numbered in order, and appending goes on.
TEST(History, AppendsKilledMidwayLeaveOnlyWholeRecords) {
    TempFolder tmp;
    const std::string file = tmp.File("schedule.dat.history");
    // Each record is about a kilobyte, so a batch of three spans several kilobytes and a kill can
    // land partway through its write.
    const std::string big = "2026,2026,12,24,,,[" + std::string(900, 'x') + "]";
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // The child appends batches of three forever and never returns; only SIGKILL ends it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            THistory history(file);
            history.Open();
            for (int i = 0;; ++i) {
                std::vector<THistoryRecord> r(3, HistoryRecordOf({TSyncChange::Add, big, {}}, {TWho::Account, "k"}, i));
                history.Append(r);
                // After batch 20*round+5 the child signals the parent once and keeps appending, so
                // the kill lands at no fixed point.
                if (i == 20 * round + 5) [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char c = 0;
        // Blocks until the child has written that batch, so every round adds records.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        THistory history(file);
        history.Open();
        EXPECT_TRUE(history.Damage().empty()) << history.Damage().front();
        const std::vector<THistoryRecord> records = THistory::Read(file).Records;
        // Every round reopens the same file, so numbers must run 1, 2, 3 and onward unbroken
        // across all rounds.
        for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].Number, i + 1);
        EXPECT_EQ(records.size() % 3, 0u) << "a batch is synced as one write";
    }
}

// A full disk (here: a file size limit) in the middle of a record: the
// part written is cut off again, and the history takes records afterwards.
TEST(History, AFullDiskAppendsNothingAndLeavesTheFileWhole) {
    TempFolder tmp;
    const std::string file = tmp.File("schedule.dat.history");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        THistory history(file);
        history.Open();
        std::vector<THistoryRecord> one = {HistoryRecordOf({TSyncChange::Add, kA, {}}, {TWho::Account, "k"}, 0)};
        history.Append(one);
        struct stat st {};
        ::stat(file.c_str(), &st);
        // Soft and hard limits of the current size plus 200 bytes mean the next record of over
        // 1000 bytes cannot fit while a short one can.
        const rlimit limit{static_cast<rlim_t>(st.st_size + 200), static_cast<rlim_t>(st.st_size + 200)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<THistoryRecord> big = {HistoryRecordOf(
            {TSyncChange::Add, "2026,2026,12,24,,,[" + std::string(1000, 'x') + "]", {}}, {TWho::Account, "k"}, 0)};
        bool refused = false;
        try {
            // The failing Append must throw and leave the record unnumbered.
            history.Append(big);
        } catch (const Exception&) {
            refused = true;
        }
        std::vector<THistoryRecord> small = {HistoryRecordOf({TSyncChange::Add, kB, {}}, {TWho::Account, "k"}, 0)};
        // After the failure numbering goes on at 2, since the big record took no number.
        history.Append(small);
        ::_exit(refused && big[0].Number == 0 && small[0].Number == 2 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit status 0 means the child saw the refusal, the big record unnumbered and the small one
    // numbered 2; 3 means one of these failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const THistory::TRead read = THistory::Read(file);
    EXPECT_TRUE(read.Damage.empty());
    // Only the first record and the small one are in the file, so nothing of the big record
    // remains as a record.
    ASSERT_EQ(read.Records.size(), 2u);
    EXPECT_EQ(read.Records[1].New, kB);
}

}  // namespace
