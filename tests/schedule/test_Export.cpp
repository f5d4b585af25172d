// The schedule written out as CSV and iCalendar, and read back.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/TestUtil.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "schedule/Export.h"
#include "schedule/ScheduleStore.h"
#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"

namespace {

// A fixture of every shape: dated entries out of order, equal lines, and
// rules with no single date.
std::vector<std::string> FixtureLines() {
    return {
        S(u8"2001,2001,04,05,,,[山田年休]"),
        S(u8"2000,2000,12,31,,,[大晦日]"),
        S(u8"2001,2001,04,05,,,[山田年休]"),            // an equal line
        S(u8"2004,2004,02,28,,,\"[会議,資料 \"\"A\"\"]\""),  // comma, blank, quotes
        S(u8",,04,05,,,[毎年]"),                         // every year
        S(u8"2001,2001,,05,,,[毎月]"),                   // every month
        S(u8"2001,2001,04,,1,2,[第二日曜]"),             // a weekday rule
        S(u8"2001,2002,04,05,,,[二年]"),                 // two years
        S(u8"2001,2001,02,29,,,[ない日]"),               // no such day
        S(u8"x,x,04,05,,,[読めない]"),
        S(u8"4,5,祝日"),                                 // a short rule
        "",
    };
}

struct TEvent {
    std::string Uid, Start, End, Summary;
    bool operator==(const TEvent&) const = default;
};

std::string DateText(icaltimetype t) { return t.is_date ? icaltime_as_ical_string(t) : "not a date"; }

std::vector<TEvent> ParseEvents(const std::string& ics) {
    std::vector<TEvent> events;
    icalcomponent* calendar = icalparser_parse_string(ics.c_str());
    EXPECT_NE(calendar, nullptr);
    if (!calendar)
        return events;
    EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        events.push_back({icalcomponent_get_uid(e), DateText(icalcomponent_get_dtstart(e)),
                          DateText(icalcomponent_get_dtend(e)), icalcomponent_get_summary(e)});
    icalcomponent_free(calendar);
    return events;
}

std::string ReadBack(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
}

}  // namespace

TEST(Export, OnlyDatedEntriesInListOrder) {
    const auto entries = DatedEntries(FixtureLines());
    ASSERT_EQ(entries.size(), 4u);
    // List order compares the list lines: 2000年… before 2001年… before 2004年….
    EXPECT_EQ(entries[0].Content, "[大晦日]");
    EXPECT_EQ(entries[1].Content, "[山田年休]");
    EXPECT_EQ(entries[2].Content, "[山田年休]");
    EXPECT_EQ(entries[3].Content, "[会議,資料 \"A\"]");
    EXPECT_EQ((std::vector<int>{entries[1].Occurrence, entries[2].Occurrence}), (std::vector<int>{0, 1}));
    EXPECT_EQ((std::vector<int>{entries[3].Year, entries[3].Month, entries[3].Day}),
              (std::vector<int>{2004, 2, 28}));
    // The store gives the same order as its lines.
    TScheduleStore store;
    store.Assign(FixtureLines());
    const auto fromStore = DatedEntries(store);
    ASSERT_EQ(fromStore.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(fromStore[i].Line, entries[i].Line);
}

TEST(Export, CsvIsUtf8WithMarkAndQuotesWhatNeedsIt) {
    EXPECT_EQ(ScheduleCsv(DatedEntries(FixtureLines())),
              "\xEF\xBB\xBF"
              "日付,内容\r\n"
              "2000/12/31,[大晦日]\r\n"
              "2001/04/05,[山田年休]\r\n"
              "2001/04/05,[山田年休]\r\n"
              "2004/02/28,\"[会議,資料 \"\"A\"\"]\"\r\n");
    // Line breaks are quoted too; a year below 1000 keeps four digits.
    TDatedEntry e;
    e.Year = 987, e.Month = 1, e.Day = 2, e.Content = "a\r\nb\nc";
    EXPECT_EQ(ScheduleCsv({e}), "\xEF\xBB\xBF日付,内容\r\n0987/01/02,\"a\r\nb\nc\"\r\n");
    EXPECT_EQ(ScheduleCsv({}), "\xEF\xBB\xBF日付,内容\r\n");
    // What a spreadsheet would run as a formula is made plain text.
    for (const char* formula : {"=HYPERLINK(\"x\")", "+1", "-1", "@SUM(A1)"}) {
        e.Content = formula;
        const std::string csv = ScheduleCsv({e});
        const std::string first(1, formula[0]);
        EXPECT_TRUE(csv.find(",'" + first) != std::string::npos || csv.find(",\"'" + first) != std::string::npos)
            << csv;
        EXPECT_EQ(csv.find("," + first), std::string::npos) << csv;
        EXPECT_EQ(csv.find(",\"" + first), std::string::npos) << csv;
    }
}

TEST(Export, ICalendarReadsBackAsTheSameAllDayEvents) {
    auto lines = FixtureLines();
    lines.push_back(S(u8"2003,2003,12,01,,,[とても長い予定の説明がここに続きます。折り返しても文字が壊れないこと;セミコロン\\も]"));
    const auto entries = DatedEntries(lines);
    const std::string ics = ScheduleICalendar(entries, 1000000000);
    const auto events = ParseEvents(ics);
    ASSERT_EQ(events.size(), entries.size());
    const std::vector<std::pair<std::string, std::string>> days = {
        {"20001231", "20010101"}, {"20010405", "20010406"}, {"20010405", "20010406"},
        {"20031201", "20031202"}, {"20040228", "20040229"}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].Summary, entries[i].Content);
        EXPECT_EQ(events[i].Start, days[i].first);
        EXPECT_EQ(events[i].End, days[i].second);
        EXPECT_EQ(events[i].Uid, EntryUid(entries[i].Line, entries[i].Occurrence));
    }
    // Equal lines are two events; each line keeps its id in a later export.
    EXPECT_NE(events[1].Uid, events[2].Uid);
    lines.insert(lines.begin(), S(u8"1999,1999,01,01,,,[新しい]"));
    const auto later = ParseEvents(ScheduleICalendar(DatedEntries(lines), 2000000000));
    ASSERT_EQ(later.size(), events.size() + 1);
    EXPECT_EQ(std::vector<TEvent>(later.begin() + 1, later.end()), events);
    // Written as dates, with standard line ends and folded lines.
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:20010405\r\n"), std::string::npos) << ics;
    EXPECT_NE(ics.find("DTEND;VALUE=DATE:20010406\r\n"), std::string::npos) << ics;
    EXPECT_NE(ics.find("VERSION:2.0\r\n"), std::string::npos);
    EXPECT_NE(ics.find("PRODID:"), std::string::npos);
    for (const std::string& line : SplitLines(ics))
        EXPECT_LE(line.size(), 75u) << line;
}

TEST(Export, FileExportWritesOrRaises) {
    TempFolder tmp;
    const std::string yotei = tmp.File("yotei.dat");
    std::string text;
    for (const auto& line : FixtureLines())
        text += line + "\r\n";
    WriteFileAtomic(yotei, text);
    ExportScheduleFile(yotei, tmp.File("a.csv"), TExportFormat::Csv, 0);
    EXPECT_EQ(ReadBack(tmp.File("a.csv")), ScheduleCsv(DatedEntries(FixtureLines())));
    ExportScheduleFile(yotei, tmp.File("a.ics"), TExportFormat::ICalendar, 0);
    EXPECT_EQ(ParseEvents(ReadBack(tmp.File("a.ics"))).size(), 4u);
    // A missing schedule is an empty one.
    ExportScheduleFile(tmp.File("none.dat"), tmp.File("a.csv"), TExportFormat::Csv, 0);
    EXPECT_EQ(ReadBack(tmp.File("a.csv")), "\xEF\xBB\xBF日付,内容\r\n");
    EXPECT_THROW(ExportScheduleFile(yotei, tmp.File("no/such/folder.csv"), TExportFormat::Csv, 0),
                 EFCreateError);
}

TEST(Export, CommandLineWritesWithoutAWindowAndFailsClearly) {
    // The program reads yotei.dat beside itself: a copy in a folder of its own.
    TempFolder tmp;
    const QString program = QString::fromStdString(tmp.File("kuralo"));
    ASSERT_TRUE(QFile::copy(QString(KURALO_PROGRAM_DIR) + "/kuralo", program));
    std::string text;
    for (const auto& line : FixtureLines())
        text += line + "\r\n";
    WriteFileAtomic(tmp.File("yotei.dat"), text);
    struct TRun {
        int Code;
        std::string Errors;
    };
    const auto run = [&](const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return TRun{process.exitCode(), process.readAllStandardError().toStdString()};
    };
    const std::string csv = tmp.File("out.csv"), ics = tmp.File("out.ics");
    EXPECT_EQ(run({"--export-csv", QString::fromStdString(csv)}).Code, 0);
    EXPECT_EQ(ReadBack(csv), ScheduleCsv(DatedEntries(FixtureLines())));
    EXPECT_EQ(run({"--export-ics", QString::fromStdString(ics)}).Code, 0);
    EXPECT_EQ(ParseEvents(ReadBack(ics)), ParseEvents(ScheduleICalendar(DatedEntries(FixtureLines()), 0)));

    const TRun unwritable = run({"--export-ics", QString::fromStdString(tmp.File("no/such/out.ics"))});
    EXPECT_NE(unwritable.Code, 0);
    EXPECT_NE(unwritable.Errors.find("no/such/out.ics"), std::string::npos) << unwritable.Errors;
    const TRun noName = run({"--export-csv"});
    EXPECT_NE(noName.Code, 0);
    EXPECT_NE(noName.Errors.find("--export-csv"), std::string::npos) << noName.Errors;
}

TEST(Export, HolidaysAreTheDaysTheCalendarsMark) {
    const THolidayCalendar law(DefaultHolidayLines());
    const auto entries = HolidayEntries(law, 2026, 2026);
    std::map<std::string, std::string> byDate;  // yyyymmdd: name
    for (const TDatedEntry& e : entries) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", static_cast<int>(e.Year), e.Month, e.Day);
        EXPECT_TRUE(byDate.emplace(date, e.Content).second) << "twice: " << date;
    }
    // Named days, the computed equinox, a substitute and a day between two holidays.
    const std::map<std::string, std::string> expected = {
        {"20260101", "元日"},         {"20260112", "成人の日"},     {"20260211", "建国記念の日"},
        {"20260223", "天皇誕生日"},   {"20260320", "春分の日"},     {"20260429", "昭和の日"},
        {"20260503", "憲法記念日"},   {"20260504", "みどりの日"},   {"20260505", "こどもの日"},
        {"20260506", "振替休日"},     {"20260720", "海の日"},       {"20260811", "山の日"},
        {"20260921", "敬老の日"},     {"20260922", "国民の休日"},   {"20260923", "秋分の日"},
        {"20261012", "スポーツの日"}, {"20261103", "文化の日"},     {"20261123", "勤労感謝の日"},
    };
    EXPECT_EQ(byDate, expected);
    // Overlapping rules give one event with both names; ids differ from the
    // schedule's and stay the same for the same day and name.
    auto lines = DefaultHolidayLines();
    lines.push_back(S(u8"2026,2026,11,23,,,創立記念日"));
    const auto both = HolidayEntries(THolidayCalendar(lines), 2026, 2026);
    const auto day = std::find_if(both.begin(), both.end(), [](const TDatedEntry& e) { return e.Month == 11 && e.Day == 23; });
    ASSERT_NE(day, both.end());
    EXPECT_EQ(day->Content, "勤労感謝の日・創立記念日");
    const std::string ics = ScheduleICalendar(entries, 0, {"祝日", "holidays.kuralo"});
    EXPECT_NE(ics.find("X-WR-CALNAME:祝日\r\n"), std::string::npos) << ics;
    const auto events = ParseEvents(ics);
    ASSERT_EQ(events.size(), entries.size());
    EXPECT_EQ(events.back().Uid, EntryUid(entries.back().Line, 0, "holidays.kuralo"));
    EXPECT_EQ(events.back().Uid.substr(events.back().Uid.find('@')), "@holidays.kuralo");
    EXPECT_EQ(ParseEvents(ScheduleICalendar(HolidayEntries(law, 2026, 2026), 99, {"祝日", "holidays.kuralo"})),
              events);
}

TEST(Export, AFeedKeepsEachEntrysEventAcrossChanges) {
    TScheduleStore store;
    store.Assign(FixtureLines());
    TICalendarFeed feed({"予定", "kuralo"});
    // The first build is the export's text.
    const std::string first = feed.Build(store, 1000000000);
    EXPECT_EQ(first, ScheduleICalendar(DatedEntries(store), 1000000000, {"予定", "kuralo"}));

    // Later builds: the entries that stay keep their events, stamp and all;
    // a new one (here an equal line, a new occurrence) comes with the new
    // stamp; a removed one goes. The order is the list's.
    store.Add(S(u8"2001,2001,04,05,,,[山田年休]"));
    store.Add(S(u8"1999,1999,01,01,,,[新しい]"));
    store.RemoveEntryLine(S(u8"2000,2000,12,31,,,[大晦日]"));
    const std::string second = feed.Build(store, 2000000000);
    const auto entries = DatedEntries(store);
    ASSERT_EQ(entries.size(), 5u);
    std::string expected = ScheduleICalendar({}, 0, {"予定", "kuralo"});
    std::string events;
    for (const TDatedEntry& e : entries) {
        const bool isNew = e.Content == "[新しい]" || e.Occurrence == 2;
        const std::string one = ScheduleICalendar({e}, isNew ? 2000000000 : 1000000000, {"予定", "kuralo"});
        events += one.substr(one.find("BEGIN:VEVENT"), one.rfind("END:VCALENDAR") - one.find("BEGIN:VEVENT"));
    }
    expected.insert(expected.rfind("END:VCALENDAR"), events);
    EXPECT_EQ(second, expected);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), std::count(expected.begin(), expected.end(), '\n'));
    EXPECT_EQ(second.find("[大晦日]"), std::string::npos);
    // Nothing changed: the same text.
    EXPECT_EQ(feed.Build(store, 3000000000), second);
}

// Every date goes out as a date that calendar programs read, from the year 1
// on; a date they cannot take is left out of that file alone.
TEST(Export, EveryDateIsADateOrLeftOut) {
    const std::vector<std::string> lines = {S(u8"1,1,01,01,,,[最初の日]"), S(u8"999,999,12,31,,,[九九九年]"),
                                            S(u8"3000,3000,12,31,,,[最後の日]"), S(u8"3001,3001,01,01,,,[先すぎる]"),
                                            S(u8"2026,2026,02,28,,,[月末]")};
    const std::string ics = ScheduleICalendar(DatedEntries(lines), 1000000000);
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:00010101\r\nDTEND;VALUE=DATE:00010102\r\n"), std::string::npos) << ics;
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:09991231\r\nDTEND;VALUE=DATE:10000101\r\n"), std::string::npos) << ics;
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:30001231\r\nSUMMARY"), std::string::npos) << ics;
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:20260228\r\nDTEND;VALUE=DATE:20260301\r\n"), std::string::npos) << ics;
    EXPECT_EQ(ics.find("[先すぎる]"), std::string::npos);
    EXPECT_EQ(ics.find("DTSTART:"), std::string::npos);
    const auto events = ParseEvents(ics);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Start, "00010101");
    EXPECT_EQ(events[0].End, "00010102");
    // The feed writes the same.
    TScheduleStore store;
    store.Assign(lines);
    EXPECT_EQ(TICalendarFeed({}).Build(store, 1000000000), ics);
}

// An entry goes out as its line holds it, also a text with a blank that was
// never quoted (which the calendars cut there).
TEST(Export, AnEntryGoesOutWithTheWholeTextItsLineHolds) {
    const std::vector<std::string> lines = {S(u8"2026,2026,01,12,,,[ﾀﾅｶ ｶﾀｶﾅ]"), S(u8"2026,2026,01,13,,,[a b,c]  "),
                                            S(u8"2026,2026,1,14,,,  [前に空白]"),
                                            std::string("2026,2026,01,15,,,[NUL") + '\0' + "after]"};
    std::map<int, std::string> byDay;
    for (const TDatedEntry& e : DatedEntries(lines)) byDay[e.Day] = e.Content;
    EXPECT_EQ(byDay, (std::map<int, std::string>{{12, "[ﾀﾅｶ ｶﾀｶﾅ]"}, {13, "[a b,c]"}, {14, "[前に空白]"}, {15, "[NUL"}}));
    const auto entries = DatedEntries(lines);
    EXPECT_NE(ScheduleCsv(entries).find("2026/01/12,[ﾀﾅｶ ｶﾀｶﾅ]\r\n"), std::string::npos);
    std::map<std::string, std::string> summaries;
    for (const TEvent& e : ParseEvents(ScheduleICalendar(entries, 0))) summaries[e.Start] = e.Summary;
    EXPECT_EQ(summaries["20260112"], "[ﾀﾅｶ ｶﾀｶﾅ]");
    EXPECT_EQ(summaries["20260113"], "[a b,c]");
}

// An absence makes its person busy in free/busy views; a holiday does not
// make anyone busy. A feed asks to be fetched again; a file does not.
TEST(Export, AbsencesAreBusyAndFeedsSayWhenToComeBack) {
    const auto entries = DatedEntries({S(u8"2026,2026,01,12,,,[山田年休]")});
    const std::string file = ScheduleICalendar(entries, 0);
    EXPECT_NE(file.find("TRANSP:OPAQUE\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("TRANSPARENT"), std::string::npos);
    EXPECT_EQ(file.find("REFRESH-INTERVAL"), std::string::npos);
    const std::string holidays =
        ScheduleICalendar(HolidayEntries(THolidayCalendar(DefaultHolidayLines()), 2026, 2026), 0, {"祝日", "holidays.kuralo", false, 1440});
    EXPECT_NE(holidays.find("TRANSP:TRANSPARENT\r\n"), std::string::npos);
    EXPECT_EQ(holidays.find("TRANSP:OPAQUE"), std::string::npos);
    EXPECT_NE(holidays.find("REFRESH-INTERVAL;VALUE=DURATION:P1D\r\nX-PUBLISHED-TTL:P1D\r\n"), std::string::npos);
    TScheduleStore store;
    store.Assign({S(u8"2026,2026,01,12,,,[山田年休]")});
    const std::string feed = TICalendarFeed({"予定", "kuralo", true, 15}).Build(store, 0);
    EXPECT_NE(feed.find("REFRESH-INTERVAL;VALUE=DURATION:PT15M\r\nX-PUBLISHED-TTL:PT15M\r\n"), std::string::npos);
}

namespace {

// Where two long texts part, with a little of each around it; empty when equal.
std::string Difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at > 200 ? at - 200 : 0;
    return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
           ":\n" + a.substr(from, 400) + "\n----\n" + b.substr(from, 400);
}

// The text a feed must give after each build: every entry's event as a whole
// export writes it, with the stamp of the build that first saw the entry.
class FeedReference {
public:
    std::string After(const TScheduleStore& store, std::time_t now, const TCalendarHead& head) {
        std::map<std::pair<std::string, int>, std::time_t> stamps;
        std::string events;
        for (const TDatedEntry& e : DatedEntries(store)) {
            const auto key = std::make_pair(e.Line, e.Occurrence);
            const auto seen = FStamps.find(key);
            const std::time_t stamp = seen == FStamps.end() ? now : seen->second;
            stamps[key] = stamp;
            const std::string one = ScheduleICalendar({e}, stamp, head);
            if (one.find("BEGIN:VEVENT") == std::string::npos) continue;
            events += one.substr(one.find("BEGIN:VEVENT"), one.rfind("END:VCALENDAR") - one.find("BEGIN:VEVENT"));
        }
        FStamps = std::move(stamps);
        std::string text = ScheduleICalendar({}, 0, head);
        return text.insert(text.rfind("END:VCALENDAR"), events);
    }

private:
    std::map<std::pair<std::string, int>, std::time_t> FStamps;
};

}  // namespace

// Many changes of every kind between builds, small and large: each build is
// what a whole build with each entry's first stamp would be, and a small
// change leaves all but the piece it touches shared with the build before.
TEST(Export, AFeedFollowsEveryChangeAsAWholeBuildWould) {
    std::mt19937 random(25);
    auto line = [&](int i) {
        const int day = 1 + i % 28, month = 1 + i / 28 % 12;
        switch (random() % 8) {
        case 0: return S(u8"2026,2026,") + std::to_string(month) + "," + std::to_string(day) + ",,,[ひと" + std::to_string(i % 7) + "]";
        case 1: return S(u8",,05,01,,,毎年");  // no single date
        case 2: return std::string("2026,2026,01,05,,,[Abc]");
        case 3: return std::string("2026,2026,01,05,,,[aBC]");  // the same list line, other bytes
        case 4: return S(u8"3001,3001,01,01,,,[先]");  // not written
        default: return MakeEntryLine(2020 + i % 9, month, day, S(u8"予定") + std::to_string(i % 500));
        }
    };
    TScheduleStore store;
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back(line(i));
    store.Assign(lines);
    const TCalendarHead head{"予定", "kuralo", true, 15};
    TICalendarFeed feed(head);
    FeedReference reference;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::time_t now = 1000000000 + round * 60;
        const auto text = feed.Update(store, now);
        ASSERT_EQ(Difference(text->Joined(), reference.After(store, now, head)), "");
        EXPECT_EQ(text->Size, text->Joined().size());
        // The next round's changes: a few here and there, or many at once.
        const int count = round % 7 == 3 ? 300 : 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < count; ++k) {
            const int what = static_cast<int>(random() % 20);
            if (what < 8 || store.Count() == 0) {
                store.Add(line(static_cast<int>(random() % 5000)));
            } else if (what < 13) {
                store.Delete(static_cast<int>(random() % static_cast<unsigned>(store.Count())));
            } else if (what < 19) {
                store.Replace(static_cast<int>(random() % static_cast<unsigned>(store.Count())),
                              line(static_cast<int>(random() % 5000)));
            } else {
                // A run of the list gone at once.
                const int from = static_cast<int>(random() % static_cast<unsigned>(store.ListCount()));
                for (int n = 0; n < 40 && from < store.ListCount(); ++n) store.RemoveListPosition(from);
            }
        }
    }
}

// A change touches the piece its entry is in (two, where it splits one),
// and leaves every other piece of the text as it was, shared.
TEST(Export, AFeedRewritesOnlyThePieceAChangeTouches) {
    TScheduleStore store;
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(MakeEntryLine(2020 + i % 9, 1 + i / 28 % 12, 1 + i % 28, S(u8"予定") + std::to_string(i)));
    store.Assign(lines);
    TICalendarFeed feed({});
    auto last = feed.Update(store, 0);
    EXPECT_GT(last->Pieces.size(), 40u);
    auto newPieces = [&](const std::shared_ptr<const TFeedText>& text) {
        std::set<const TFeedPiece*> before;
        for (const auto& p : last->Pieces) before.insert(p.get());
        int fresh = 0;
        for (const auto& p : text->Pieces) fresh += before.count(p.get()) == 0;
        last = text;
        return fresh;
    };
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        store.Add(MakeEntryLine(2021, 1 + n % 12, 1 + n, S(u8"新しい予定")));
        EXPECT_LE(newPieces(feed.Update(store, n)), 2);
        store.Delete(n * 97);
        EXPECT_LE(newPieces(feed.Update(store, n)), 2);
        EXPECT_EQ(newPieces(feed.Update(store, n)), 0);
    }
}

// One person's calendar: the events whose text begins with the name, after
// its bracket, letters of either case; a name is whole characters.
TEST(Export, APersonsFeedHoldsThatPersonsEvents) {
    TScheduleStore store;
    store.Assign({S(u8"2026,2026,01,12,,,[山田年休]"), S(u8"2026,2026,01,13,,,[山田太郎出張]"),
                  S(u8"2026,2026,01,14,,,[鈴木年休]"), S(u8"2026,2026,01,15,,,山田メモ"),
                  "2026,2026,01,16,,,[TANAKA off]", S(u8",,05,01,,,[山田毎年]"), S(u8"2026,2026,01,17,,,[Ｔａｎａｋａ休]")});
    TICalendarFeed feed({"予定", "kuralo"});
    const std::string whole = feed.Build(store, 1000000000);
    auto summaries = [&](const std::string& name) {
        std::vector<std::string> found;
        const auto text = feed.PersonFeed(store, S(reinterpret_cast<const char8_t*>(name.c_str())), {"山田", "kuralo"});
        for (const TEvent& e : ParseEvents(text->Joined())) found.push_back(e.Summary);
        return found;
    };
    EXPECT_EQ(summaries("山田"), (std::vector<std::string>{"[山田年休]", "[山田太郎出張]", "山田メモ"}));
    EXPECT_EQ(summaries("山田太郎"), std::vector<std::string>{"[山田太郎出張]"});
    EXPECT_EQ(summaries("tanaka"), std::vector<std::string>{"[TANAKA off]"});
    EXPECT_EQ(summaries("ｔａｎａｋａ"), std::vector<std::string>{"[Ｔａｎａｋａ休]"});
    EXPECT_EQ(summaries("佐藤"), std::vector<std::string>{});
    EXPECT_EQ(summaries(""), std::vector<std::string>{});
    // Its events are the whole feed's, byte for byte.
    const std::string own = feed.PersonFeed(store, S(u8"鈴木"), {"鈴木", "kuralo"})->Joined();
    const std::string event = own.substr(own.find("BEGIN:VEVENT"), own.find("END:VEVENT") + 12 - own.find("BEGIN:VEVENT"));
    EXPECT_NE(whole.find(event), std::string::npos);
    EXPECT_NE(own.find("X-WR-CALNAME:鈴木\r\n"), std::string::npos);
}
