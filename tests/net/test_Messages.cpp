/*
 * Checks the comma-separated schedule message protocol. AddMessage, DeleteMessage and DataMessage
 * build lines. ParseMessage reads echoed lines into a TReceivedMessage whose Kind is Add, Delete,
 * Notice, OtherData or Invalid. The status-text helpers turn a name or a parsed message into a
 * Japanese status line. A parameterised suite feeds reads into a TMessageSplitter on either wire
 * side and compares the messages it cuts out and the bytes it still holds.
 */
#include "net/Messages.h"

#include <gtest/gtest.h>

#include "schedule/EntryLine.h"
#include "tests/TestUtil.h"

namespace {

TEST(Messages, Build) {
    const std::string entry = S(u8"2001,2001,04,05,,,[山田年休]");
    // An add puts "1," and an empty position field before the entry; a delete puts "2," and the
    // position, here 3, in the same place.
    EXPECT_EQ(AddMessage(entry), S(u8"1,,2001,2001,04,05,,,[山田年休]"));
    EXPECT_EQ(DeleteMessage(3, entry), S(u8"2,3,2001,2001,04,05,,,[山田年休]"));
    // DataMessage puts one more "1," in front, so an echoed add starts "1,1,,".
    EXPECT_EQ(DataMessage(AddMessage(entry)), S(u8"1,1,,2001,2001,04,05,,,[山田年休]"));
}

TEST(Messages, EchoedAddGivesBackTheEntryLine) {
    for (const std::string& entry : {MakeEntryLine(2001, 4, 5, S(u8"山田年休")), MakeEntryLine(1999, 12, 31, "")}) {
        // Round trip through echo and parse: the entry line comes back unchanged, and a data
        // message carries no name.
        const TReceivedMessage m = ParseMessage(DataMessage(AddMessage(entry)));
        EXPECT_EQ(m.Kind, TMessageKind::Add);
        EXPECT_EQ(m.EntryLine, entry);
        EXPECT_EQ(m.Name, "");
    }
    // Fields 8 and 9 are joined without a comma, and the to-year stands for both years.
    const TReceivedMessage odd = ParseMessage("1,1,,1999,2001,04,05,a,b,[x]");
    // The parse still gives Add although the from-year 1999 differs from the to-year 2001, so the
    // years are not checked against each other.
    EXPECT_EQ(odd.Kind, TMessageKind::Add);
    EXPECT_EQ(odd.EntryLine, "2001,2001,04,05,,ab,[x]");
}

TEST(Messages, EchoedDeleteGivesThePosition) {
    const std::string entry = MakeEntryLine(2001, 4, 5, "a");
    const TReceivedMessage m = ParseMessage(DataMessage(DeleteMessage(2, entry)));
    EXPECT_EQ(m.Kind, TMessageKind::Delete);
    EXPECT_EQ(m.Position, 2);
    // A negative position still parses as a Delete: the position must be a whole integer, since
    // "1,2,5x" is Invalid, but its range is not checked.
    EXPECT_EQ(ParseMessage("1,2,-1").Position, -1);
    EXPECT_EQ(ParseMessage("1,2,-1").Kind, TMessageKind::Delete);
}

TEST(Messages, NoticeAndOtherData) {
    const TReceivedMessage n = ParseMessage(S(u8"0,佐藤"));
    EXPECT_EQ(n.Kind, TMessageKind::Notice);
    EXPECT_EQ(n.Name, S(u8"佐藤"));
    // A first field other than "1" still gives a Notice when a second field follows, even an empty
    // one.
    EXPECT_EQ(ParseMessage("x,,extra").Kind, TMessageKind::Notice);
    // A data message whose inner kind is neither 1 nor 2 is OtherData and carries no name.
    EXPECT_EQ(ParseMessage("1,3").Kind, TMessageKind::OtherData);
    EXPECT_EQ(ParseMessage("1,3").Name, "");
}

TEST(Messages, TooFewFieldsAreIgnored) {
    // Each of these is too short to read: empty text, a lone kind, an echoed add with eight
    // fields, or a delete without a numeric position.
    for (const char* text : {"", "1", "0", "1,1,,2001,2001,04,05,,", "1,2", "1,2,", "1,2,x", "1,2,5x"}) {
        EXPECT_EQ(ParseMessage(text).Kind, TMessageKind::Invalid) << "'" << text << "'";
    }
    // Nine fields: a trailing comma adds none.
    EXPECT_EQ(ParseMessage("1,1,,2001,2001,04,05,,,").Kind, TMessageKind::Invalid);
}

TEST(Messages, StatusTexts) {
    EXPECT_EQ(UpdatedStatusText(S(u8"佐藤")), "予定データが佐藤により更新されました。");
    // The name goes in as it is, so an empty one leaves "がにより" with nothing before it.
    EXPECT_EQ(UpdatedStatusText(""), "予定データがにより更新されました。");
    // After a data message: what changed, never an empty name.
    const std::string entry = MakeEntryLine(2026, 12, 24, S(u8"山田年休"));
    // Add and Delete echoes name the change from the entry line: the year, month and day
    // "2026,12,24" become 2026年12月24日, and the bracketed name follows.
    EXPECT_EQ(UpdatedStatusText(ParseMessage(DataMessage(AddMessage(entry)))),
              "予定データが更新されました（追加: 2026年12月24日[山田年休]）");
    EXPECT_EQ(UpdatedStatusText(ParseMessage(DataMessage(DeleteMessage(3, entry)))),
              "予定データが更新されました（削除: 2026年12月24日[山田年休]）");
    // OtherData and Notice have no entry to show: the first gets the plain sentence, the second
    // the name form.
    EXPECT_EQ(UpdatedStatusText(ParseMessage("1,2,3")), "予定データが更新されました。");
    EXPECT_EQ(UpdatedStatusText(ParseMessage(S(u8"0,佐藤"))), "予定データが佐藤により更新されました。");
    // The address and port are joined by a hyphen.
    EXPECT_EQ(LoginStatusText("127.0.0.1", 1042), "127.0.0.1-1042にログインしました。");
}

// Reads as the network may deliver them: what the splitter answers after all
// of them, and what it still holds.
struct SplitCase {
    const char* name;
    TWireSide side;
    std::vector<std::string> reads;
    std::vector<std::string> messages;
    std::string held;
    // True only when the held bytes are a whole message still waiting for its end to be confirmed;
    // a cut-off start is held with this false.
    bool heldIsWhole = false;
};

class MessageSplitter : public ::testing::TestWithParam<SplitCase> {};

// HeldIsWhole is checked before TakeHeld, and HeldSize is 0 afterwards, so TakeHeld empties the
// splitter.
TEST_P(MessageSplitter, CutsReadsIntoMessages) {
    const SplitCase& c = GetParam();
    TMessageSplitter splitter(c.side);
    std::vector<std::string> messages;
    for (const std::string& read : c.reads)
        for (std::string& m : splitter.Feed(read)) messages.push_back(std::move(m));
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(splitter.HeldIsWhole(), c.heldIsWhole);
    EXPECT_EQ(splitter.TakeHeld(), c.held);
    EXPECT_EQ(splitter.HeldSize(), 0u);
}

const std::string kYamada = S(u8"1,,2001,2001,04,05,,,[山田年休]");
const std::string kSato = S(u8"1,,2027,2027,02,04,,,[佐藤出張]");
const std::string kDelete = S(u8"2,13,2001,2001,04,05,,,[山田年休]");
// Trail bytes 0x5C (表, ソ) and 0x7C (ポ), and a name ending in a digit.
const std::string kTrail = S(u8"1,,2001,2001,04,06,,,[表ソポ|]");
// Has no brackets and ends in a digit, so no "]" can end it. The cases show it is cut when another
// message follows and held when it comes last.
const std::string kDigit = S(u8"1,,2027,2027,02,04,,,高橋3");
// ゾ is 0x83 0x5D: its trail byte is the code of "]".
const std::string kZo = S(u8"1,,2001,2001,04,07,,,[ゾ");

// On the client side, text that is not a message passes on glued to the next message. A comma
// after "]" does not cut a name. On the echo side, notices and plain client messages come through
// whole. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Reads, MessageSplitter,
    ::testing::Values(
        SplitCase{"OneMessage", TWireSide::ClientMessages, {kYamada}, {kYamada}, ""},
        SplitCase{"TwoAdds", TWireSide::ClientMessages, {kYamada + kSato}, {kYamada, kSato}, ""},
        SplitCase{"AddAndDelete", TWireSide::ClientMessages, {kSato + kDelete + kYamada},
                  {kSato, kDelete, kYamada}, ""},
        SplitCase{"CutOverTwoReads", TWireSide::ClientMessages, {kYamada.substr(0, 12), kYamada.substr(12)},
                  {kYamada}, ""},
        SplitCase{"CutInsideTheName", TWireSide::ClientMessages,
                  {kYamada + kSato.substr(0, kSato.size() - 3), kSato.substr(kSato.size() - 3)},
                  {kYamada, kSato}, ""},
        SplitCase{"NameEndingInADigit", TWireSide::ClientMessages, {kDigit + kYamada + kDigit + kDelete},
                  {kDigit, kYamada, kDigit, kDelete}, ""},
        SplitCase{"TrailBytes", TWireSide::ClientMessages, {kTrail + kTrail + kDelete}, {kTrail, kTrail, kDelete}, ""},
        SplitCase{"NameWithoutBracketWaits", TWireSide::ClientMessages, {kYamada + kDigit}, {kYamada}, kDigit, true},
        SplitCase{"TrailByteLikeABracketWaits", TWireSide::ClientMessages, {kZo}, {}, kZo, true},
        SplitCase{"CutOffStart", TWireSide::ClientMessages, {kYamada + "1,,2001,20"}, {kYamada}, "1,,2001,20"},
        SplitCase{"ANameWithACommaIsNotCut", TWireSide::ClientMessages, {"1,,2001,2001,04,05,,,[a]b,c"},
                  {"1,,2001,2001,04,05,,,[a]b,c"}, ""},
        SplitCase{"ABackslashInTheName", TWireSide::ClientMessages, {"1,,2001,2001,04,05,,,[a\\b]" + kYamada},
                  {"1,,2001,2001,04,05,,,[a\\b]", kYamada}, ""},
        SplitCase{"NotAMessage", TWireSide::ClientMessages, {"hello, world" + kYamada}, {"hello, world" + kYamada}, ""},
        SplitCase{"TwoEchoes", TWireSide::Echoes, {"1," + kYamada + "1," + kDelete}, {"1," + kYamada, "1," + kDelete},
                  ""},
        SplitCase{"EchoOfANameEndingInADigit", TWireSide::Echoes, {"1," + kDigit + "1," + kSato},
                  {"1," + kDigit, "1," + kSato}, ""},
        SplitCase{"EchoCutOverTwoReads", TWireSide::Echoes,
                  {"1," + kTrail + ("1," + kSato).substr(0, 20), ("1," + kSato).substr(20)},
                  {"1," + kTrail, "1," + kSato}, ""},
        SplitCase{"NoticeAsItCame", TWireSide::Echoes, {S(u8"0,佐藤")}, {S(u8"0,佐藤")}, ""},
        SplitCase{"AClientMessageIsNoEcho", TWireSide::Echoes, {kYamada}, {kYamada}, ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
