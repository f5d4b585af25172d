// The synced protocol's lines: what is written reads back the same, and
// nothing else reads as a record.
#include <gtest/gtest.h>

#include "net/SyncProtocol.h"

namespace {

// The name also holds bytes above 0x7F.
const std::string kEntry = "2026,2026,12,24,,,[\x8eR\x93\x63 1 2]";  // spaces and digits in the name

TEST(SyncProtocol, RecordsReadBackAsWritten) {
    // Only Replace fills Old, with the line it replaces; Add and Delete leave it empty.
    const TSyncChange changes[] = {{TSyncChange::Add, kEntry, {}},
                                   {TSyncChange::Delete, kEntry, {}},
                                   {TSyncChange::Replace, "2026,2026,12,25,,,[x]", kEntry}};
    for (const TSyncChange& c : changes) {
        // Each change is written both as a request and as a change record with sequence 42. Both
        // end in a newline, which is cut off before parsing.
        for (const std::string& text : {RequestRecord(c), ChangeRecord(42, c)}) {
            ASSERT_EQ(text.back(), '\n');
            const std::string line = text.substr(0, text.size() - 1);
            // The text is compared with RequestRecord(c) to choose the parser. The other optional
            // stays empty, so exactly one of the two is tried.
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
    // HelloMessage also ends in a newline, cut off here before ParseHello reads back the epoch and
    // the sequence.
    const auto hello = ParseHello(HelloMessage("1f2e", 7).substr(0, HelloMessage("1f2e", 7).size() - 1));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->Epoch, "1f2e");
    EXPECT_EQ(hello->Seq, 7u);
    EXPECT_EQ(ParseRecord("W 5 100000")->Count, 100000u);
    // An L record may carry empty text after its blank.
    EXPECT_EQ(ParseRecord("L ")->Text, "");
    EXPECT_EQ(ParseRecord("Y 5")->Seq, 5u);
    EXPECT_EQ(ParseRecord("X rate")->Text, "rate");
    // The epoch after the version number lands in Text.
    EXPECT_EQ(ParseRecord("HELLO 1 ab")->Text, "ab");
    // The string overload writes every line as an Add. The change overload writes each Kind's
    // letter. Either way "B n" counts the lines that follow.
    EXPECT_EQ(BatchRecord({kEntry, "x"}), "B 2\nA " + kEntry + "\nA x\n");
    EXPECT_EQ(BatchRecord(std::vector<TSyncChange>{{TSyncChange::Delete, kEntry, {}}, {TSyncChange::Add, "x", {}}}),
              "B 2\nD " + kEntry + "\nA x\n");
    EXPECT_EQ(ParseBatchHead("B 2"), 2u);
}

TEST(SyncProtocol, MalformedLinesAreNoRecords) {
    // Each must give no request: bare or unknown tags, a tag run into its payload, and R lines
    // whose number is zero, not a number, past 64 bits, or 3 or 5 before a three-byte tail.
    for (const char* line : {"", "A", "A ", "Q x", "A1 x", "R 5 abc", "R x abc", "R 0 abc", "R 3 abc",
                             "R 99999999999999999999 a"})
        EXPECT_FALSE(ParseRequest(line)) << line;
    // Refused: a non-numeric or negative sequence, a Y with extra or missing fields, a W without a
    // numeric count, a D with nothing after its sequence, and a doubled tag.
    for (const char* line : {"", "A x y", "A -1 x", "Y", "Y 1 2", "W 1", "W 1 x", "HELLO", "HELLO x e", "D 1 ",
                             "AA 1 x"})
        EXPECT_FALSE(ParseRecord(line)) << line;
    for (const char* line : {"B", "B ", "B x", "B -1", "A 2", "BB 2"}) EXPECT_FALSE(ParseBatchHead(line)) << line;
    // An ordinary schedule message does not read as a hello, nor do hellos with an empty,
    // blank-holding or non-numeric field among these.
    for (const char* line : {"3,kuralo-sync,1,,", "3,kuralo-sync,0,,0", "3,kuralo-sync,1,a b,0",
                             "3,kuralo-sync,1,,x", "1,,2026,2026,12,24,,,[a]"})
        EXPECT_FALSE(ParseHello(line)) << line;
}

TEST(SyncProtocol, LinesAreCutWhereverTheReadsEnd) {
    // The splitter holds at most 8 bytes of an unfinished line.
    TLineSplitter split(8);
    EXPECT_EQ(split.Feed("ab"), std::vector<std::string>{});
    // One read can end several lines, an empty one among them. "ef" is held until the next
    // newline.
    EXPECT_EQ(split.Feed("c\nd\n\nef"), (std::vector<std::string>{"abc", "d", ""}));
    EXPECT_EQ(split.Feed("\n"), std::vector<std::string>{"ef"});
    EXPECT_FALSE(split.Overflow);
    // Nine bytes with no newline go past the 8-byte limit.
    split.Feed("123456789");
    EXPECT_TRUE(split.Overflow);
    // After an overflow, Feed returns no lines, even whole ones.
    EXPECT_EQ(split.Feed("\nA x\n"), std::vector<std::string>{}) << "nothing more after an overflow";
}

}  // namespace

namespace {

// Version 2: what is written reads back the same; a log-in that does not
// read is no log-in (it would otherwise be taken for another).
TEST(SyncProtocol, LogInAndHistoryRecordsReadBackAsWritten) {
    // The two offers cover both modes and both values of Secure.
    for (const TLoginOffer offer : {TLoginOffer{TLoginMode::Optional, true}, TLoginOffer{TLoginMode::Required, false}}) {
        const std::string text = LoginRecord(offer.Mode, offer.Secure);
        const auto read = ParseLoginRecord(text.substr(0, text.size() - 1));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->Mode, offer.Mode);
        EXPECT_EQ(read->Secure, offer.Secure);
    }
    // A password may hold blanks and non-ASCII names. A token request has no name.
    const TAuthRequest requests[] = {{TAuthRequest::Password, "yamada", "pass word with blanks"},
                                     {TAuthRequest::Password, "\xe5\xb1\xb1\xe7\x94\xb0", "p"},  // 山田 in UTF-8
                                     {TAuthRequest::Token, {}, std::string(43, 'T')}};
    for (const TAuthRequest& r : requests) {
        const std::string text = AuthRecord(r);
        ASSERT_EQ(text.back(), '\n');
        const auto read = ParseAuthRecord(text.substr(0, text.size() - 1));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->Kind, r.Kind);
        EXPECT_EQ(read->Name, r.Name);
        EXPECT_EQ(read->Secret, r.Secret);
    }
    // The three answers cover success with every flag and a token, a read-only success with no
    // token, and a refusal with a reason and a wait.
    TAuthAnswer ok;
    ok.Ok = true;
    ok.Name = "yamada";
    ok.Member = true;
    ok.Admin = true;
    ok.Token = std::string(43, 'k');
    TAuthAnswer readOnly = ok;
    readOnly.Member = readOnly.Admin = false;
    readOnly.Token.clear();
    TAuthAnswer wait;
    wait.Why = "wait";
    wait.WaitSeconds = 8;
    for (const TAuthAnswer& a : {ok, readOnly, wait}) {
        const std::string text = AuthAnswerRecord(a);
        const auto read = ParseAuthAnswer(text.substr(0, text.size() - 1));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->Ok, a.Ok);
        EXPECT_EQ(read->Name, a.Name);
        EXPECT_EQ(read->Member, a.Member);
        EXPECT_EQ(read->Admin, a.Admin);
        EXPECT_EQ(read->Token, a.Token);
        EXPECT_EQ(read->Why, a.Why);
        EXPECT_EQ(read->WaitSeconds, a.WaitSeconds);
    }
    // Entry lines hold blanks, tabs and any byte but a line break.
    const TSyncHistoryRecord record{7, 1798099200123, "account", "modify", "yamada", "2026,2026,12,24,,,[a b\tc]",
                                    "2026,2026,12,25,,,[\x8eR\x93\x63 9]"};
    // Gives no line when a field would hold a line break; see the broken record below.
    const std::optional<std::string> line = HistoryLineRecord(record);
    ASSERT_TRUE(line);
    // The whole record must compare equal, every field included.
    EXPECT_EQ(ParseHistoryLine(line->substr(0, line->size() - 1)), record);
    EXPECT_EQ(ParseHistoryHead("HISTORY 2"), 2u);
    EXPECT_EQ(ParseHistoryRequest("H 200"), 200u);
    EXPECT_EQ(HelloRecord("e1", 1), "HELLO 1 e1\n");
    EXPECT_EQ(ParseRecord("HELLO 2 e1")->Version, 2);
}

TEST(SyncProtocol, MalformedLogInsAndHistoryAreNone) {
    for (const char* line : {"AUTH", "AUTH ", "AUTH P", "AUTH P yamada", "AUTH P  pass", "AUTH T", "AUTH T a b",
                             "AUTH X yamada pass", "AUTHP yamada pass"})
        EXPECT_FALSE(ParseAuthRecord(line)) << line;
    // The explicit length 19 keeps the NUL byte inside the password, and the parse refuses it, as
    // it refuses a carriage return.
    EXPECT_FALSE(ParseAuthRecord(std::string("AUTH P yamada pa\0ss", 19)));
    EXPECT_FALSE(ParseAuthRecord("AUTH P yamada pa\rss"));
    // Each of these OK and NO answers is incomplete or has a malformed field, so none reads.
    for (const char* line : {"OK", "OK yamada", "OK yamada admin -", "OK yamada member x", "NO", "NO wait", "NO wait x"})
        EXPECT_FALSE(ParseAuthAnswer(line)) << line;
    // A wait past a day (19 digits would not even fit a signed number) is a
    // day's wait, never a negative one.
    constexpr int64_t kDay = 24 * 60 * 60;
    // 9223372036854775808 is one past the largest int64. Like 86401 and the 19-digit value, it is
    // clamped to a day (86400) rather than wrapping to a negative wait.
    for (const auto& [line, seconds] : {std::pair{"NO wait 9999999999999999999", kDay},
                                        std::pair{"NO wait 9223372036854775808", kDay},
                                        std::pair{"NO wait 86401", kDay},
                                        std::pair{"NO wait 86400", int64_t{86400}}}) {
        const auto answer = ParseAuthAnswer(line);
        ASSERT_TRUE(answer) << line;
        EXPECT_EQ(answer->WaitSeconds, seconds) << line;
    }
    for (const char* line : {"LOGIN", "LOGIN optional", "LOGIN maybe secure", "LOGIN required safe"})
        EXPECT_FALSE(ParseLoginRecord(line)) << line;
    // A count of 0 or 1001 is refused for H, and 1001 for HISTORY, while 200 and 2 read above.
    for (const char* line : {"H", "H 0", "H 1001", "H x", "HISTORY", "HISTORY 1001"})
        EXPECT_FALSE(ParseHistoryRequest(line) || ParseHistoryHead(line)) << line;
    // A bare tag, a line whose trailing numbers do not fit the text after them, or a non-numeric
    // first field must not read.
    for (const char* line : {"h", "h 1 2 account add 0", "h 1 2 account add 5 0 abc", "h 1 2 account add 2 2 abc",
                             "h x 2 account add 0 0 "})
        EXPECT_FALSE(ParseHistoryLine(line)) << line;
    // Kind and Op are set and the other fields keep their defaults; only New's line break makes
    // the record unwritable.
    TSyncHistoryRecord broken;
    broken.Kind = "account";
    broken.Op = "add";
    broken.New = "a\nb";
    EXPECT_FALSE(HistoryLineRecord(broken)) << "a line break would cut the record";
}

}  // namespace
