/*
 * Tests the normalising and checking of a typed person and content before they become an entry.
 * Half-width blanks, commas and control characters are turned into full-width ones. Then the first
 * broken rule is reported, with its message, its field and the byte range to mark in the
 * normalised text. CheckTypedEntry takes UTF-8 and marks UTF-8 byte ranges. CheckEntry takes held
 * code page 932 bytes and counts in them. The length limit is counted in code page 932 bytes in
 * both cases.
 */
#include "schedule/EntryRules.h"

#include <gtest/gtest.h>

#include "platform/base/Sjis.h"
#include "tests/TestUtil.h"

namespace {

// Gives the UTF-8 bytes of a u8 literal unchanged, so expectations here are UTF-8 and not held
// bytes.
std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

const std::string kTooLong = U(u8"内容が長すぎます。選ばれた部分を削ってください"
                               u8"（人と内容を合わせて、半角で 253 文字、全角で 126 文字まで）。");

// One case: person and content as typed (UTF-8), and what the rules answer.
struct RuleCase {
    const char* name;
    std::string person, content;
    std::string wantPerson, wantContent;  // the normalised text
    // Left empty when no fault is expected. The fields after it are then not checked.
    std::optional<TEntryRule> rule;
    std::string message;
    TEntryField field = TEntryField::Content;
    std::size_t from = 0, length = 0;  // bytes of the normalised text
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class EntryRules : public ::testing::TestWithParam<RuleCase> {};

}  // namespace

TEST_P(EntryRules, TypedTextAnswersTheNormalisedTextOrTheFirstRuleBroken) {
    const RuleCase& c = GetParam();
    const TEntryCheck check = CheckTypedEntry(c.person, c.content);
    EXPECT_EQ(check.Person, c.wantPerson);
    EXPECT_EQ(check.Content, c.wantContent);
    // Stops the case when presence differs, so Fault is never dereferenced while empty.
    ASSERT_EQ(check.Fault.has_value(), c.rule.has_value());
    if (!c.rule) return;
    EXPECT_EQ(check.Fault->Rule, *c.rule);
    EXPECT_EQ(check.Fault->Message, c.message);
    EXPECT_EQ(check.Fault->Field, c.field);
    EXPECT_EQ(check.Fault->From, c.from);
    EXPECT_EQ(check.Fault->Length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryRules,
    ::testing::Values(
        RuleCase{"Plain", U(u8"山田"), U(u8"年休"), U(u8"山田"), U(u8"年休"), {}, ""},
        RuleCase{"NoPerson", "", U(u8"全体会議"), "", U(u8"全体会議"), {}, ""},
        RuleCase{"HalfWidthBlankAndComma", U(u8"山 田"), "meeting, room A", U(u8"山　田"),
                 U(u8"meeting，　room　A"), {}, ""},
        RuleCase{"ControlCharacters", "", std::string("a\tb\r\nc\x7F" "d\0e", 10), "", U(u8"a　b　　c　d　e"), {}, ""},
        RuleCase{"FullWidthStaysAsItIs", "", U(u8"午後　来客，会議"), "", U(u8"午後　来客，会議"), {}, ""},
        RuleCase{"NoContent", U(u8"山田"), "", U(u8"山田"), "", TEntryRule::NoContent, U(u8"内容が記述されてませんよ？"),
                 TEntryField::Content, 0, 0},
        RuleCase{"NoContentComesFirst", U(u8"한"), "", U(u8"한"), "", TEntryRule::NoContent,
                 U(u8"内容が記述されてませんよ？"), TEntryField::Content, 0, 0},
        RuleCase{"NotInShiftJis", U(u8"山田"), U(u8"年休 😀と"), U(u8"山田"), U(u8"年休　😀と"), TEntryRule::NotInShiftJis,
                 U(u8"「😀」は予定に使えない文字です。ほかの文字に書き換えてください。"), TEntryField::Content, 9, 4},
        RuleCase{"NotInShiftJisInThePerson", U(u8"한"), U(u8"年休😀"), U(u8"한"), U(u8"年休😀"), TEntryRule::NotInShiftJis,
                 U(u8"「한」は予定に使えない文字です。ほかの文字に書き換えてください。"), TEntryField::Person, 0, 3},
        RuleCase{"NotUtf8IsNamedAsAReplacement", "", "x\xff", "", "x\xff", TEntryRule::NotInShiftJis,
                 U(u8"「\uFFFD」は予定に使えない文字です。ほかの文字に書き換えてください。"), TEntryField::Content, 1, 1},
        RuleCase{"Longest", U(u8"山田"), std::string(249, 'x'), U(u8"山田"), std::string(249, 'x'), {}, ""},
        RuleCase{"OneByteTooLong", U(u8"山田"), std::string(250, 'x'), U(u8"山田"), std::string(250, 'x'),
                 TEntryRule::TooLong, kTooLong, TEntryField::Content, 249, 1},
        // A blank made full-width takes two bytes: the length counts after it.
        RuleCase{"TooLongOnceNormalised", "", std::string(252, 'x') + " ", "", std::string(252, 'x') + U(u8"　"),
                 TEntryRule::TooLong, kTooLong, TEntryField::Content, 252, 3},
        RuleCase{"TooLongInFullWidth", U(u8"山田"), [] {
                     std::string s;
                     for (int i = 0; i < 130; ++i) s += U(u8"あ");
                     return s;
                 }(),
                 U(u8"山田"),
                 [] {
                     std::string s;
                     for (int i = 0; i < 130; ++i) s += U(u8"あ");
                     return s;
                 }(),
                 TEntryRule::TooLong, kTooLong, TEntryField::Content, 124 * 3, 6 * 3},
        // A name that alone leaves no room for any content is cut itself.
        RuleCase{"ANameTooLongAlone", std::string(253, 'n'), "x", std::string(253, 'n'), "x", TEntryRule::TooLong,
                 kTooLong, TEntryField::Person, 252, 1}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// The same rules on the bytes the program holds: commas and blanks made
// full-width in code page 932, never a trail byte that looks like one.
TEST(EntryRulesOnHeldText, NormalisesCodePage932AndCountsItsBytes) {
    // 表 and ソ are double-byte in code page 932. Their bytes stay as they are, while the real comma
    // becomes ，.
    const TEntryCheck check = CheckEntry(Sjis(u8"山 田"), Sjis(u8"ア表,ソ"));
    EXPECT_EQ(check.Person, Sjis(u8"山　田"));
    EXPECT_EQ(check.Content, Sjis(u8"ア表，ソ"));
    EXPECT_FALSE(check.Fault);

    const TEntryCheck empty = CheckEntry(Sjis(u8"山田"), "");
    ASSERT_TRUE(empty.Fault);
    EXPECT_EQ(empty.Fault->Rule, TEntryRule::NoContent);

    std::string full;
    for (int i = 0; i < 130; ++i) full += Sjis(u8"あ");
    const TEntryCheck tooLong = CheckEntry(Sjis(u8"山田"), full);
    ASSERT_TRUE(tooLong.Fault);
    EXPECT_EQ(tooLong.Fault->Rule, TEntryRule::TooLong);
    EXPECT_EQ(tooLong.Fault->Message, kTooLong);
    // Counted in held bytes: 253−4 leaves 249, so 124 あ fit in 248 bytes. The remaining 6 are 12
    // bytes.
    EXPECT_EQ(tooLong.Fault->From, 248u);
    EXPECT_EQ(tooLong.Fault->Length, 12u);
}
