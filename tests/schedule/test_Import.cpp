// iCalendar files read as entry lines: which events come in, as which lines,
// and which are left out and why; our own export read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "schedule/EntryLine.h"
#include "schedule/Export.h"
#include "schedule/Import.h"
#include "schedule/ScheduleStore.h"
#include "tests/TestUtil.h"

namespace {

// Wraps the given events in one VCALENDAR with CRLF line ends. The events text goes in verbatim,
// so it must already end in CRLF. An empty string gives a calendar that has no events.
std::string Calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Each call takes a fresh UID from a function-static counter, so no two events built in one run
// share a UID, across every case. The counter is never reset, so a UID depends on how many events
// were built before. The properties must carry their own CRLF ends.
std::string Event(const std::string& properties) {
    static int uid = 0;
    return "BEGIN:VEVENT\r\nUID:e" + std::to_string(++uid) + "@test\r\nDTSTAMP:20260101T000000Z\r\n" + properties +
           "END:VEVENT\r\n";
}

// Writes a date-valued DTSTART, and writes DTEND only when end is non-empty. Neither date is
// checked here, so cases can pass impossible days such as 20260230 or a thirteen-digit end to see
// how the import treats them.
std::string AllDay(const std::string& start, const std::string& summary, const std::string& end = "") {
    return Event("DTSTART;VALUE=DATE:" + start + "\r\n" + (end.empty() ? "" : "DTEND;VALUE=DATE:" + end + "\r\n") +
                 "SUMMARY:" + summary + "\r\n");
}

// Keeps plan order, so comparing with a case's Added checks the order of the lines as well as
// their content.
std::vector<std::string> Lines(const TImportPlan& plan) {
    std::vector<std::string> lines;
    for (const TImportEntry& e : plan.Entries) lines.push_back(e.Line);
    return lines;
}

// Keeps the reasons in plan order, matched against a case's Skipped in the same order as the
// events appear in the file.
std::vector<TImportSkip> Reasons(const TImportPlan& plan) {
    std::vector<TImportSkip> reasons;
    for (const TImportSkipped& s : plan.Skipped) reasons.push_back(s.Reason);
    return reasons;
}

// One PlanImport call: Events goes inside a single calendar and Store is the schedule it is
// planned against. Name becomes the test's name suffix through the generator at INSTANTIATE, so it
// must stay a valid gtest name and be unique.
struct ParseCase {
    const char* Name;
    std::string Events;                   // inside the VCALENDAR
    std::vector<std::string> Store;       // what the schedule holds already (code page 932)
    std::vector<std::string> Added;       // the entry lines planned (code page 932)
    std::vector<TImportSkip> Skipped;     // why the others are left out
};

// 253 characters is the longest text the cases accept. With k253 the line is planned, and with one
// more character the same event is skipped as TooLong.
const std::string k253(253, 'a');

std::vector<ParseCase> ParseCases() {
    using K = TImportSkip;
    // DTEND on a date is exclusive: 20261224 to 20261225 is one day. A missing end, or an end
    // equal to the start, also gives one day. A DURATION of P2D from 20280228 covers 28 and 29
    // February, because 2028 is a leap year. Years 1000 through 9999 are accepted, while 0999 and
    // spans running past 9999 are OutOfRange. Several events in one case are skipped in file
    // order, for example the two Unreadable reasons in NoSuchDay.
    return {
        {"AllDayOneDay", AllDay("20261224", "山田年休", "20261225"), {}, {S(u8"2026,2026,12,24,,,[山田年休]")}, {}},
        {"NoEndIsOneDay", AllDay("20260105", "会議"), {}, {S(u8"2026,2026,01,05,,,[会議]")}, {}},
        {"EndOnTheStartDayIsOneDay", AllDay("20260105", "会議", "20260105"), {}, {S(u8"2026,2026,01,05,,,[会議]")}, {}},
        {"OurExportsBracketsComeOff", AllDay("20010405", "[山田年休]", "20010406"), {},
         {S(u8"2001,2001,04,05,,,[山田年休]")}, {}},
        {"Timed", Event("DTSTART:20261224T100000Z\r\nDTEND:20261224T110000Z\r\nSUMMARY:会議\r\n"), {}, {},
         {K::NotAllDay}},
        {"TimedInAZone", Event("DTSTART;TZID=Asia/Tokyo:20261224T100000\r\nSUMMARY:会議\r\n"), {}, {}, {K::NotAllDay}},
        {"MultiDayAcrossTheYear", AllDay("20261230", "冬休み", "20270102"), {},
         {S(u8"2026,2026,12,30,,,[冬休み]"), S(u8"2026,2026,12,31,,,[冬休み]"), S(u8"2027,2027,01,01,,,[冬休み]")}, {}},
        {"DurationInDays", Event("DTSTART;VALUE=DATE:20280228\r\nDURATION:P2D\r\nSUMMARY:出張\r\n"), {},
         {S(u8"2028,2028,02,28,,,[出張]"), S(u8"2028,2028,02,29,,,[出張]")}, {}},
        {"ThirtyOneDaysStillPerDay", AllDay("20260101", "x", "20260201"), {},
         [] {
             // The span from 20260101 to 20260201 covers 31 days and still gives one line per day.
             // The expected lines are built with MakeEntryLine, so they follow the entry dialog's
             // own format. LongerSpanIsATerm adds one more day, 32 in all, and gets LongSpan
             // instead, so 31 days is the limit.
             std::vector<std::string> v;
             for (int d = 1; d <= 31; ++d) v.push_back(MakeEntryLine(2026, 1, d, "x"));
             return v;
         }(),
         {}},
        {"LongerSpanIsATerm", AllDay("20260101", "x", "20260202"), {}, {}, {K::LongSpan}},
        {"Recurring", Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:元日\r\n"), {}, {},
         {K::Recurring}},
        {"RecurrenceInstance",
         Event("DTSTART;VALUE=DATE:20260102\r\nRECURRENCE-ID;VALUE=DATE:20260101\r\nSUMMARY:元日\r\n"), {}, {},
         {K::Recurring}},
        {"NoSuchDay", AllDay("20260230", "x") + AllDay("20261345", "y"), {}, {}, {K::Unreadable, K::Unreadable}},
        {"NoStart", Event("SUMMARY:x\r\n"), {}, {}, {K::Unreadable}},
        {"EndBeforeStart", AllDay("20260110", "x", "20260105"), {}, {}, {K::Unreadable}},
        {"TimedEndOfADay", Event("DTSTART;VALUE=DATE:20260110\r\nDTEND:20260110T120000Z\r\nSUMMARY:x\r\n"), {}, {},
         {K::Unreadable}},
        {"YearsTheListCannotHold", AllDay("09991231", "x") + Event("DTSTART;VALUE=DATE:99991230\r\nDURATION:P3D\r\nSUMMARY:y\r\n"), {}, {},
         {K::OutOfRange, K::OutOfRange}},
        {"FirstAndLastYears", AllDay("10000101", "x") + AllDay("99991231", "y"), {},
         {"1000,1000,01,01,,,[x]", "9999,9999,12,31,,,[y]"}, {}},
        // Blanks would end the text field and line breaks the file line; a
        // comma would split the line: the full-width forms stand in.
        {"LineBreaksBlanksAndCommas", AllDay("20260105", "  会議\\n本社 \\N 3F\\, A\t B,C  "), {},
         {S(u8"2026,2026,01,05,,,[会議　本社　3F，　A　B，C]")}, {}},
        {"NotInCodePage932", AllDay("20260105", "誕生日🎂") + AllDay("20260106", "München"), {}, {},
         {K::NotCp932, K::NotCp932}},
        {"WaveDashAndFullWidthForms", AllDay("20260105", "10時〜12時 ＡＢＣ"), {},
         {S(u8"2026,2026,01,05,,,[10時～12時　ＡＢＣ]")}, {}},
        {"EmptyText", AllDay("20260105", "") + AllDay("20260106", "[]") + AllDay("20260107", " \\n "), {}, {},
         {K::NoText, K::NoText, K::NoText}},
        {"LengthAsTheEntryDialogAllows", AllDay("20260105", k253) + AllDay("20260106", k253 + "b"), {},
         {"2026,2026,01,05,,,[" + k253 + "]"}, {K::TooLong}},
        {"TooLongForTheWireToo", AllDay("20260105", std::string(2000, 'a')), {}, {}, {K::TooLong}},
        // Equal lines count: what the schedule holds is not added again, what
        // the file has more often is.
        {"AlreadyInTheSchedule", AllDay("20261224", "山田年休") + AllDay("20261224", "山田年休"),
         {S(u8"2026,2026,12,24,,,[山田年休]")}, {S(u8"2026,2026,12,24,,,[山田年休]")}, {K::Duplicate}},
        {"DuplicateComparesAsTheListDoes", AllDay("20261224", "abc"), {"2026,2026,12,24,,,[ABC]"}, {},
         {K::Duplicate}},
        {"OneDayOfASpanHeld", AllDay("20261224", "休", "20261226"), {S(u8"2026,2026,12,25,,,[休]")},
         {S(u8"2026,2026,12,24,,,[休]")}, {K::Duplicate}},
        {"TodosAreNoEvents",
         "BEGIN:VTODO\r\nUID:t\r\nDTSTART;VALUE=DATE:20260105\r\nSUMMARY:x\r\nEND:VTODO\r\n", {}, {}, {}},
        // Whole days written as times: midnight to a later midnight in the
        // zone the event is written in.
        {"MidnightToMidnightInItsZone",
         Event("DTSTART;TZID=Tokyo Standard Time:20260112T000000\r\nDTEND;TZID=Tokyo Standard Time:20260114T000000\r\n"
               "SUMMARY:休\r\n"),
         {}, {S(u8"2026,2026,01,12,,,[休]"), S(u8"2026,2026,01,13,,,[休]")}, {}},
        {"MidnightToMidnightInUtc", Event("DTSTART:20260112T000000Z\r\nDTEND:20260113T000000Z\r\nSUMMARY:x\r\n"), {},
         {"2026,2026,01,12,,,[x]"}, {}},
        {"MidnightForWholeDays", Event("DTSTART:20260112T000000\r\nDURATION:P1D\r\nSUMMARY:x\r\n"), {},
         {"2026,2026,01,12,,,[x]"}, {}},
        {"MidnightToNoon", Event("DTSTART:20260112T000000\r\nDTEND:20260112T120000\r\nSUMMARY:x\r\n"), {}, {},
         {K::NotAllDay}},
        {"MidnightsOfTwoZones",
         Event("DTSTART;TZID=Asia/Tokyo:20260112T000000\r\nDTEND;TZID=Europe/Berlin:20260113T000000\r\nSUMMARY:x\r\n"),
         {}, {}, {K::NotAllDay}},
        {"AMomentAtMidnight", Event("DTSTART:20260112T000000\r\nSUMMARY:x\r\n"), {}, {}, {K::NotAllDay}},
        {"Cancelled", Event("DTSTART;VALUE=DATE:20260112\r\nSTATUS:CANCELLED\r\nSUMMARY:x\r\n"), {}, {},
         {K::Cancelled}},
        // What the parser drops as broken still counts.
        {"ABrokenRuleStillRepeats", Event("DTSTART;VALUE=DATE:20260112\r\nRRULE:FREQ=DAILY;INTERVAL=0\r\nSUMMARY:x\r\n"),
         {}, {}, {K::Recurring}},
        {"ANineDigitEndYear", AllDay("20260112", "x", "1234567890101"), {}, {}, {K::Unreadable}},
        // Held already, however the schedule's line is written.
        {"HeldWithoutZeros", AllDay("20260106", "x"), {"2026,2026,1,6,,,[x]"}, {}, {K::Duplicate}},
        {"HeldWithoutBrackets", AllDay("20260107", "メーデー"), {S(u8"2026,2026,01,07,,,メーデー")}, {},
         {K::Duplicate}},
        {"HeldQuotedWithABlankAndAComma", AllDay("20260108", "[会議\\,資料 A]"),
         {S(u8"2026,2026,01,08,,,\"[会議,資料 A]\"")}, {}, {K::Duplicate}},
        {"HeldUnderTheOtherCodeOfOneCharacter", AllDay("20260113", "髙橋研修"),
         {"2026,2026,01,13,,,[\xEE\xE0" + S(u8"橋研修]")}, {}, {K::Duplicate}},
        {"HeldInTheFullWidthFormsTheImportWrites", AllDay("20260110", "田中 外出,本社"),
         {S(u8"2026,2026,01,10,,,[田中　外出，本社]")}, {}, {K::Duplicate}},
        {"TheSameTextOnAnotherDayIsNew", AllDay("20260106", "x"), {"2026,2026,01,05,,,[x]"},
         {"2026,2026,01,06,,,[x]"}, {}},
    };
}

class ImportParse : public ::testing::TestWithParam<ParseCase> {};

// Besides the expected lines and reasons, each planned entry must survive a round trip through the
// list-line functions unchanged.
TEST_P(ImportParse, PlansTheEntryDialogsLinesAndSaysWhatIsLeftOut) {
    const ParseCase& c = GetParam();
    // PlanImport only plans against the given store lines, and the ImportFile cases call
    // PlanImportFile with an empty store. ImportScheduleFile, in the last test, is the one that
    // writes.
    const TImportPlan plan = PlanImport(Calendar(c.Events), c.Store);
    EXPECT_EQ(Lines(plan), c.Added);
    EXPECT_EQ(Reasons(plan), c.Skipped);
    // Every planned line is one the entry dialog could have made: it reads
    // back as its date and text, and its list line finds it again.
    for (const TImportEntry& e : plan.Entries) {
        SCOPED_TRACE(e.Line);
        // ASSERT_TRUE returns from the whole test, so the first entry with no list line ends the
        // loop, and later entries go unchecked.
        const auto list = ListLineOf(e.Line);
        ASSERT_TRUE(list);
        EXPECT_EQ(EntryLineOfListLine(*list), e.Line);
        const TCivilDate date = ListLineDate(*list);
        // The date parts are compared as vectors, so a failure prints all three fields together.
        EXPECT_EQ((std::vector<int>{date.Year, date.Month, date.Day}), (std::vector<int>{e.Year, e.Month, e.Day}));
        EXPECT_EQ(CheckEntryText(ListLineContent(*list)), TEntryTextFault::None);
        // The planned UTF-8 Text must equal the list content converted back. This ties e.Text to
        // e.Line, so the preview shows exactly what is written.
        EXPECT_EQ(SjisToUtf8(ListLineContent(*list)), e.Text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportParse, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each of these inputs is refused with EConvertError instead of yielding a partial plan: a NUL
// inside a value, a file past kImportMostBytes, plain text, an empty string, and a VEVENT with no
// VCALENDAR around it.
TEST(Import, WhatIsNoCalendarIsRefusedWhole) {
    const std::string good = Calendar(AllDay("20260105", "x"));
    std::string nul = good;
    // "SUMMARY:x" is nine characters long, so the NUL and the y land inside the summary value,
    // right after the x.
    nul.insert(nul.find("SUMMARY:x") + 9, std::string(1, '\0') + "y");
    std::string huge = Calendar(AllDay("20260105", "x"));
    // kImportMostBytes filler bytes plus the calendar's own bytes put the text over the limit by
    // exactly the calendar's size, while the text still parses as a calendar.
    huge.insert(huge.find("END:VCALENDAR"), std::string(kImportMostBytes, 'X'));
    // Only the first 40 characters are printed on failure, because one of these texts is
    // kImportMostBytes long.
    for (const std::string& text : {nul, huge, std::string("hello\r\n"), std::string(), std::string("BEGIN:VEVENT\r\n")}) {
        EXPECT_THROW(PlanImport(text, {}), EConvertError) << text.substr(0, 40);
    }
    // A byte-order mark, LF line ends, folded lines, and two calendars in one file.
    const std::string folded = "\xEF\xBB\xBF" "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20260105\n"
                               "SUMMARY:山田\n 年休\nEND:VEVENT\nEND:VCALENDAR\n" + Calendar(AllDay("20260106", "x"));
    // The folded SUMMARY continues on a line that begins with a blank. It joins its previous line
    // without that blank, giving 山田年休. The second calendar follows the first, and its event is
    // planned after the first calendar's event.
    EXPECT_EQ(Lines(PlanImport(folded, {})),
              (std::vector<std::string>{S(u8"2026,2026,01,05,,,[山田年休]"), "2026,2026,01,06,,,[x]"}));
}

// Each text must throw EConvertError with a message that contains the fragment in Says. A text
// that plans without throwing fails through ADD_FAILURE, and any other exception type escapes and
// fails the test.
TEST(Import, AFileReadWrongIsRefusedWhole) {
    struct Case {
        std::string Text;
        const char* Says;
    };
    const Case cases[] = {
        // Shift_JIS that names no character set: not even its plain ASCII event comes in.
        {ReadWholeFile(KURALO_TEST_DATA "/ical/shift_jis.ics"), "UTF-8 として読めません"},
        {ReadWholeFile(KURALO_TEST_DATA "/ical/truncated.ics"), "途中で切れています"},
        {Calendar(Event("DTSTART;VALUE=DATE:20260105\r\nSUMMARY;CHARSET=EUC-JP:x\r\n")), "EUC-JP"},
        {Calendar(Event("DTSTART;VALUE=DATE:20260105\r\nSUMMARY;CHARSET=SHIFT_JIS:x\r\n") +
                  Event("DTSTART;VALUE=DATE:20260106\r\nSUMMARY;CHARSET=UTF-8:y\r\n")),
         "食い違って"},
        {Calendar("END:VEVENT\r\n"), "END:VEVENT"},
    };
    for (const Case& c : cases) {
        try {
            PlanImport(c.Text, {});
            ADD_FAILURE() << "read: " << c.Text.substr(0, 60);
        } catch (const EConvertError& e) {
            // The fragment is matched as a substring, so the wording around it can change without
            // breaking the case.
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
    }
    // Read by its byte-order mark: UTF-16, either order.
    const std::u16string text = u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260105\r\n"
                                u"SUMMARY:髙橋 年休\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The byte-order mark chooses the order: FF FE starts little-endian and FE FF starts
    // big-endian. Every code unit is then written as two bytes, low byte first in little and high
    // byte first in big. For example, u'B' (0x0042) becomes 42 00 in little and 00 42 in big.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (const char16_t c : text) {
        little += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        big += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    // Both orders must give the same single line. The blank in the summary comes in as a
    // full-width blank.
    for (const std::string& utf16 : {little, big})
        EXPECT_EQ(Lines(PlanImport(utf16, {})), std::vector<std::string>{S(u8"2026,2026,01,05,,,[髙橋　年休]")});
}

// Files as other programs write them: what comes in, and each event left out
// with its reason, its date and text, and what in the file shows why.
struct FileCase {
    const char* Name;
    // The name of a file in the test data's ical folder. The test joins it to that folder's path.
    const char* File;
    std::vector<std::string> Added;    // entry lines (code page 932)
    // Each skipped line shows the date as YYYY/MM/DD, or ----/--/-- where no date could be read.
    // After the date comes the text, then the reason in parentheses. Where the reason can point to
    // the cause, it also quotes the property or component from the file.
    std::vector<std::string> Skipped;  // as the preview lists them (UTF-8)
};

class ImportFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImportFile, TakesWhatItCanAndNamesTheRest) {
    const FileCase& c = GetParam();
    // The store is empty here, so no case can be skipped as Duplicate. Only the content of each
    // file decides what comes in.
    const TImportPlan plan = PlanImportFile(std::string(KURALO_TEST_DATA "/ical/") + c.File, {});
    EXPECT_EQ(Lines(plan), c.Added);
    std::vector<std::string> skipped;
    // ImportSkippedText formats each skip the way the preview lists it, so these expectations
    // double as checks on the preview's text.
    for (const TImportSkipped& s : plan.Skipped) skipped.push_back(ImportSkippedText(s));
    EXPECT_EQ(skipped, c.Skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Producers, ImportFile,
    ::testing::Values(
        FileCase{"OutlookWholeDaysInItsZone", "outlook-allday.ics",
                 {S(u8"2026,2026,01,12,,,[山田　年休]"), S(u8"2026,2026,01,28,,,[鈴木　出張（大阪）]"),
                  S(u8"2026,2026,01,29,,,[鈴木　出張（大阪）]")},
                 {"2026/01/14 定例会議（終日の予定ではない）"}},
        FileCase{"ShiftJisThatSaysSo", "shift_jis-charset.ics",
                 {S(u8"2026,2026,01,20,,,[佐藤　午前半休]"), "2026,2026,01,21,,,[Tanaka" + S(u8"　") + "off]",
                  S(u8"2026,2026,01,22,,,[髙橋　研修]")},
                 {}},
        FileCase{"GoogleCancelled", "google-cancelled.ics", {S(u8"2026,2026,02,09,,,[伊藤　年休]")},
                 {"2026/02/10 伊藤 出張（取り消された予定）"}},
        FileCase{"ThunderbirdCancellation", "method-cancel.ics", {}, {"2026/03/05 渡辺 休み（取り消された予定）"}},
        FileCase{"DamagedUtf8", "broken-utf8.ics",
                 {S(u8"2026,2026,05,01,,,[小林　年休]"), S(u8"2026,2026,05,03,,,[加藤　在宅勤務]")},
                 {"2026/05/02 小林 \xEF\xBF\xBD\xD1\x92\xEF\xBF\xBD（UTF-8 でない文字がある）"}},
        FileCase{"DamagedEvents", "damaged-events.ics", {S(u8"2026,2026,06,05,,,[吉田　年休]")},
                 {"2026/06/02 毎週の会議（繰り返しの予定: RRULE:FREQ=WEEKLY;INTERVAL=0）",
                  "2026/06/03 長すぎる年（日付を読めない: DTEND:1234567890101）",
                  "----/--/-- ない日付（日付を読めない: DTSTART:20260631）",
                  "2026/06/01 下書きの予定（カレンダーの外の部品の中にある: X-EXAMPLE-DRAFTS）"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Lines the entry dialog makes, exported and read back: the same lines, and
// into the schedule they came from, nothing.
TEST(Import, OurExportReadsBackAsTheSameLines) {
    const std::vector<std::string> lines = {
        S(u8"2001,2001,04,05,,,[山田年休]"),
        S(u8"2001,2001,04,05,,,[山田年休]"),  // an equal line
        S(u8"1000,1000,01,01,,,[最初]"),
        S(u8"3000,3000,12,31,,,[最後]"),
        S(u8"2024,2024,02,29,,,[鈴木　午前半休（Ａ社）～15時]"),
        S(u8"2026,2026,12,24,,,[a;b\\c:\"d\"]"),
        MakeEntryLine(2026, 7, 7, std::string(253, 'z')),
    };
    // The expected lines come from these dated entries, not from lines itself. The round trip is
    // therefore checked against the form in which the export holds each entry.
    const auto exported = DatedEntries(lines);
    // Beyond 3000 libical writes no date: such an entry stays out of the file
    // rather than going in as a broken one.
    auto withLater = exported;
    // Only withLater gets the 3001 entry. The exported entries used for the expected lines leave
    // it out, so it must not come back from the file.
    withLater.push_back(DatedEntries({S(u8"3001,3001,01,01,,,[先]")}).front());
    const std::string ics = ScheduleICalendar(withLater, 1000000000);
    // No run of eight zeros in the file means the 3001 entry did not go in with a zeroed date. The
    // comparison of lines below confirms that it is absent.
    EXPECT_EQ(ics.find("00000000"), std::string::npos) << ics;
    const TImportPlan plan = PlanImport(ics, {});
    EXPECT_TRUE(plan.Skipped.empty());
    std::vector<std::string> expected;
    for (const TDatedEntry& e : exported) expected.push_back(e.Line);
    EXPECT_EQ(Lines(plan), expected);
    // The equal pair is both in the store and twice in the file, and each file copy matches one
    // store copy. So all seven events count as Duplicate and nothing is planned.
    const TImportPlan again = PlanImport(ics, lines);
    EXPECT_TRUE(again.Entries.empty());
    EXPECT_EQ(again.Count(TImportSkip::Duplicate), static_cast<int>(lines.size()));
}

// An office's schedule of every shape, exported and imported into itself:
// every event is one it holds, however its line is written.
TEST(Import, OurExportIntoTheScheduleItCameFromAddsNothing) {
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(KURALO_TEST_DATA "/ical/own-schedule.dat"));
    const auto exported = DatedEntries(lines);
    // The count is asserted first, so a wrong number of dated entries stops the test before the
    // duplicate count below is compared against 13.
    ASSERT_EQ(exported.size(), 13u);
    const std::string ics = ScheduleICalendar(exported, 1000000000);
    const TImportPlan again = PlanImport(ics, lines);
    EXPECT_EQ(Lines(again), std::vector<std::string>{});
    // Every one of the 13 exported events is found in the schedule, however that schedule wrote
    // its line.
    EXPECT_EQ(again.Count(TImportSkip::Duplicate), 13);
    // Into an empty schedule every event comes in, and then it too is held.
    const TImportPlan fresh = PlanImport(ics, {});
    EXPECT_EQ(fresh.Entries.size(), 13u);
    EXPECT_TRUE(fresh.Skipped.empty());
    // The planned lines, used as the store, hold every event again. So an import followed by the
    // same import adds nothing.
    EXPECT_TRUE(PlanImport(ics, Lines(fresh)).Entries.empty());
}

TEST(Import, FileImportAddsInOneWriteAndNotTwice) {
    TempFolder tmp;
    const std::string yotei = tmp.File("yotei.dat"), ics = tmp.File("in.ics");
    // The schedule starts with a line without year fields and one dated line. The file brings one
    // event already held, one new event, and one timed event.
    WriteFileAtomic(yotei, S(u8",,5,1,,,メーデー\r\n2026,2026,12,24,,,[山田年休]\r\n"));
    WriteFileAtomic(ics, Calendar(AllDay("20261224", "山田年休") + AllDay("20261225", "鈴木年休") +
                                  Event("DTSTART:20261226T090000\r\nSUMMARY:x\r\n")));
    const TImportPlan plan = ImportScheduleFile(ics, yotei);
    // Only 鈴木年休 is planned. The held event is Duplicate and the timed one is NotAllDay, in file
    // order.
    EXPECT_EQ(plan.Entries.size(), 1u);
    EXPECT_EQ(Reasons(plan), (std::vector<TImportSkip>{TImportSkip::Duplicate, TImportSkip::NotAllDay}));
    const std::string after = S(u8",,5,1,,,メーデー\r\n2026,2026,12,24,,,[山田年休]\r\n2026,2026,12,25,,,[鈴木年休]\r\n");
    // The new line is appended after the existing lines, and the existing lines stay exactly as
    // they were, including the one without year fields.
    EXPECT_EQ(ReadWholeFile(yotei), after);
    // A second import of the same file finds every event already held and leaves the file byte for
    // byte the same.
    EXPECT_TRUE(ImportScheduleFile(ics, yotei).Entries.empty());
    EXPECT_EQ(ReadWholeFile(yotei), after);
    // A file that cannot be opened throws EFOpenError before anything is written, so the schedule
    // file stays unchanged.
    EXPECT_THROW(ImportScheduleFile(tmp.File("missing.ics"), yotei), EFOpenError);
    EXPECT_EQ(ReadWholeFile(yotei), after);
}

}  // namespace
