// The synced protocol's lines: what is written reads back the same, and
// nothing else reads as a record.
#include <gtest/gtest.h>

#include "net/SyncProtocol.h"

namespace {

const std::string kEntry = "2026,2026,12,24,,,[\x8eR\x93\x63 1 2]";  // spaces and digits in the name

TEST(SyncProtocol, RecordsReadBackAsWritten) {
    const TSyncChange changes[] = {{TSyncChange::Add, kEntry, {}},
                                   {TSyncChange::Delete, kEntry, {}},
                                   {TSyncChange::Replace, "2026,2026,12,25,,,[x]", kEntry}};
    for (const TSyncChange& c : changes) {
        for (const std::string& text : {RequestRecord(c), ChangeRecord(42, c)}) {
            ASSERT_EQ(text.back(), '\n');
            const std::string line = text.substr(0, text.size() - 1);
            const std::optional<TSyncChange> request = text == RequestRecord(c) ? ParseRequest(line) : std::nullopt;
            const std::optional<TSyncRecord> record = text == RequestRecord(c) ? std::nullopt : ParseRecord(line);
            const TSyncChange got = request ? *request : record ? record->Change : TSyncChange{};
            ASSERT_TRUE(request || record) << line;
            if (record) {
                EXPECT_EQ(record->Kind, TSyncRecord::Changed);
                EXPECT_EQ(record->Seq, 42u);
            }
            EXPECT_EQ(got.Kind, c.Kind);
            EXPECT_EQ(got.Line, c.Line);
            EXPECT_EQ(got.Old, c.Old);
        }
    }
    const auto hello = ParseHello(HelloMessage("1f2e", 7).substr(0, HelloMessage("1f2e", 7).size() - 1));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->Epoch, "1f2e");
    EXPECT_EQ(hello->Seq, 7u);
    EXPECT_EQ(ParseRecord("W 5 100000")->Count, 100000u);
    EXPECT_EQ(ParseRecord("L ")->Text, "");
    EXPECT_EQ(ParseRecord("Y 5")->Seq, 5u);
    EXPECT_EQ(ParseRecord("X rate")->Text, "rate");
    EXPECT_EQ(ParseRecord("HELLO 1 ab")->Text, "ab");
    EXPECT_EQ(BatchRecord({kEntry, "x"}), "B 2\nA " + kEntry + "\nA x\n");
    EXPECT_EQ(BatchRecord(std::vector<TSyncChange>{{TSyncChange::Delete, kEntry, {}}, {TSyncChange::Add, "x", {}}}),
              "B 2\nD " + kEntry + "\nA x\n");
    EXPECT_EQ(ParseBatchHead("B 2"), 2u);
}

TEST(SyncProtocol, MalformedLinesAreNoRecords) {
    for (const char* line : {"", "A", "A ", "Q x", "A1 x", "R 5 abc", "R x abc", "R 0 abc", "R 3 abc",
                             "R 99999999999999999999 a"})
        EXPECT_FALSE(ParseRequest(line)) << line;
    for (const char* line : {"", "A x y", "A -1 x", "Y", "Y 1 2", "W 1", "W 1 x", "HELLO", "HELLO x e", "D 1 ",
                             "AA 1 x"})
        EXPECT_FALSE(ParseRecord(line)) << line;
    for (const char* line : {"B", "B ", "B x", "B -1", "A 2", "BB 2"}) EXPECT_FALSE(ParseBatchHead(line)) << line;
    for (const char* line : {"3,kuralo-sync,1,,", "3,kuralo-sync,0,,0", "3,kuralo-sync,1,a b,0",
                             "3,kuralo-sync,1,,x", "1,,2026,2026,12,24,,,[a]"})
        EXPECT_FALSE(ParseHello(line)) << line;
}

TEST(SyncProtocol, LinesAreCutWhereverTheReadsEnd) {
    TLineSplitter split(8);
    EXPECT_EQ(split.Feed("ab"), std::vector<std::string>{});
    EXPECT_EQ(split.Feed("c\nd\n\nef"), (std::vector<std::string>{"abc", "d", ""}));
    EXPECT_EQ(split.Feed("\n"), std::vector<std::string>{"ef"});
    EXPECT_FALSE(split.Overflow);
    split.Feed("123456789");
    EXPECT_TRUE(split.Overflow);
    EXPECT_EQ(split.Feed("\nA x\n"), std::vector<std::string>{}) << "nothing more after an overflow";
}

}  // namespace
