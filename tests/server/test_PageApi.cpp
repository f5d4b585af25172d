// The page's read API apart from the network: a month as the month view
// shows it, read back with Qt's JSON reader; the query's checks; what each
// answer says of itself to a browser.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/DayRules.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"
#include "server/web/PageApi.h"
#include "tests/TestUtil.h"

namespace {

// A fixed today keeps the month's "today" flags and today's band the same on every run; the
// twelfth of December 2026 is the day the tests look for.
const TCivilDate kToday{2026, 12, 12};

// Builds a service with the given rokuyo switch, the default holiday lines and two fixed pages;
// the body of "/" here is what the answer test compares byte for byte, and only these paths plus
// the API's are served.
TPageService Service(bool rokuyo = false) {
    return TPageService({rokuyo,
                         DefaultHolidayLines(),
                         {{"/", "text/html; charset=utf-8", "<!DOCTYPE html><title>x</title>"},
                          {"/page.js", "text/javascript; charset=utf-8", "'use strict';"}}});
}

// Reads the service's JSON with Qt's reader rather than the code under test, so escaping faults
// show as parse errors; on a failure the error and the text are reported and an empty object comes
// back, so later lookups fail instead of crashing.
QJsonObject Parse(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json;
    return document.object();
}

// Today defaults to the fixed date, so the today band and flags match the other checks unless a
// case passes its own.
QJsonObject Month(const TPageService& service, const TScheduleStore& store, int32_t year, int month,
                  TCivilDate today = kToday) {
    return Parse(service.MonthJson(year, month, store, today));
}

// Turns a JSON array of strings into a list for whole-list comparison; a missing key or non-array
// gives an empty list, so an absent field fails the comparison rather than the test run.
QStringList Strings(const QJsonValue& array) {
    QStringList list;
    for (const QJsonValue& v : array.toArray()) list.push_back(v.toString());
    return list;
}

// Days are 1-based in the page but the array is 0-based: Day(december, 24) reads index 23.
QJsonObject Day(const QJsonObject& month, int day) { return month["days"].toArray().at(day - 1).toObject(); }

// The answer's body is a sequence of parts held by pointer; joining them in order gives what goes
// on the wire, which the Content-Length checks compare against.
std::string Body(const TFeedAnswer& answer) {
    std::string body;
    for (const auto& part : answer.Body) body += *part;
    return body;
}

// Sets no Origin or Sec-Fetch-Site, so these requests take the path that the origin checks below
// answer with 200; the method defaults to GET, and Other stands for any method that is neither GET
// nor HEAD.
TFeedAnswer Get(const TPageService& service, const TScheduleStore& store, const std::string& path,
                const std::string& query = "", TFeedRequest::TMethod method = TFeedRequest::Get) {
    TPageRequest request;
    request.Method = method;
    request.Path = path;
    request.Query = query;
    request.Host = "192.168.1.10:8080";
    return service.Answer(request, store, kToday);
}

}  // namespace

// December 2026 has no national holiday (the Emperor's Birthday moved to
// February in 2020): only its weekends are marked. January 2027 has two.
TEST(PageApi, MonthsShowTheirDaysAsTheCalendarsMarkThem) {
    // The lines hold a duplicate, an every-year rule with empty years, a weekday rule, one line of
    // November and one of January 2027, so one store shows what belongs to a month and what does
    // not.
    TScheduleStore store;
    store.Assign({S(u8"2026,2026,12,24,,,[山田年休]"), S(u8"2026,2026,12,05,,,[会議]"),
                  S(u8"2026,2026,12,24,,,[山田年休]"), S(u8",,12,25,,,[クリスマス]"),
                  S(u8"2026,2026,12,,2,1,[第一月曜]"), S(u8"2026,2026,12,12,,,[鈴木出張]"),
                  S(u8"2026,2026,11,30,,,[先月]"), S(u8"2027,2027,01,11,,,[田中年休]")});
    const TPageService service = Service();

    const QJsonObject december = Month(service, store, 2026, 12);
    EXPECT_EQ(december["year"].toInt(), 2026);
    EXPECT_EQ(december["month"].toInt(), 12);
    EXPECT_FALSE(december["rokuyo"].toBool());
    // One object per day of the month, 31 for December, with nothing from the months around it.
    const QJsonArray days = december["days"].toArray();
    ASSERT_EQ(days.size(), 31);
    for (int d = 1; d <= 31; ++d) {
        const QJsonObject day = Day(december, d);
        // Weekday 0 is Sunday: for day 6, (2 + 6 - 1) % 7 = 0, a Sunday; for day 5 it is 6, a
        // Saturday.
        const int weekday = (2 + d - 1) % 7;  // 1 December 2026 is a Tuesday
        EXPECT_EQ(day["day"].toInt(), d);
        EXPECT_EQ(day["weekday"].toInt(), weekday) << d;
        // With no holiday in December, only the weekday decides the kind.
        const char* kind = weekday == 0 ? "sunday" : weekday == 6 ? "saturday" : "weekday";
        EXPECT_EQ(day["kind"].toString().toStdString(), kind) << d;
        EXPECT_TRUE(day["holidays"].toArray().isEmpty()) << d;
        EXPECT_EQ(day["today"].toBool(), d == 12) << d;
        // With rokuyo off the key is left out rather than sent empty.
        EXPECT_FALSE(day.contains("rokuyo"));
    }
    // Both copies of the duplicate line are shown: the store and the page keep duplicates.
    EXPECT_EQ(Strings(Day(december, 24)["entries"]), QStringList({"[山田年休]", "[山田年休]"}));
    EXPECT_EQ(Strings(Day(december, 25)["entries"]), QStringList({"[クリスマス]"}));  // every year's rule
    EXPECT_EQ(Strings(Day(december, 7)["entries"]), QStringList({"[第一月曜]"}));    // the first Monday
    EXPECT_TRUE(Day(december, 8)["entries"].toArray().isEmpty());
    // The today band carries the date in year-month-day form with dashes and today's entries only.
    EXPECT_EQ(december["today"].toObject()["date"].toString(), "2026-12-12");
    EXPECT_EQ(Strings(december["today"].toObject()["entries"]), QStringList({"[鈴木出張]"}));

    // The list: the month's list lines by day; the weekday rule's line has
    // no day of its own and comes last; other months' and every year's
    // lines are not the month's.
    QStringList lines, texts;
    // The weekday rule's line has a null day, counted as 0 here so it can be compared with the
    // dated lines.
    std::vector<int> listDays;
    for (const QJsonValue& v : december["list"].toArray()) {
        lines.push_back(v["line"].toString());
        texts.push_back(v["text"].toString());
        listDays.push_back(v["day"].isNull() ? 0 : v["day"].toInt());
    }
    // A list line is the year, month and day with their kanji followed by the text; the weekday
    // rule has an empty day, so 日 follows the month directly; the duplicate stays and the
    // November, January and every-year lines are absent.
    EXPECT_EQ(lines, QStringList({"2026年12月05日[会議]", "2026年12月12日[鈴木出張]", "2026年12月24日[山田年休]",
                                  "2026年12月24日[山田年休]", "2026年12月日[第一月曜]"}));
    EXPECT_EQ(texts, QStringList({"[会議]", "[鈴木出張]", "[山田年休]", "[山田年休]", "[第一月曜]"}));
    EXPECT_EQ(listDays, (std::vector<int>{5, 12, 24, 24, 0}));

    // January 2027 has holidays, so the kind and holiday names can be checked where December has
    // none.
    const QJsonObject january = Month(service, store, 2027, 1);
    EXPECT_EQ(Day(january, 1)["kind"].toString(), "holiday");
    EXPECT_EQ(Strings(Day(january, 1)["holidays"]), QStringList({"元日"}));
    EXPECT_EQ(Day(january, 11)["kind"].toString(), "holiday");  // the second Monday
    EXPECT_EQ(Strings(Day(january, 11)["holidays"]), QStringList({"成人の日"}));
    EXPECT_EQ(Strings(Day(january, 11)["entries"]), QStringList({"[田中年休]"}));
    EXPECT_EQ(Day(january, 4)["kind"].toString(), "weekday");
    // Sunday the third stays "sunday": a Sunday without a holiday is not made a holiday.
    EXPECT_EQ(Day(january, 3)["kind"].toString(), "sunday");
    // Today belongs to December, so no January day is flagged.
    EXPECT_FALSE(Day(january, 12)["today"].toBool());
    // Today's band is today's, whatever month is shown.
    EXPECT_EQ(Strings(january["today"].toObject()["entries"]), QStringList({"[鈴木出張]"}));

    // A substitute day and a day between two holidays are holidays on the page
    // too (May 2026: 3 May is a Sunday, 6 May its substitute).
    const QJsonObject may = Month(service, store, 2026, 5);
    // The Sunday holiday itself is "holiday", not "sunday": a holiday outranks the weekday.
    EXPECT_EQ(Day(may, 3)["kind"].toString(), "holiday");
    EXPECT_EQ(Strings(Day(may, 6)["holidays"]), QStringList({"振替休日"}));
    EXPECT_EQ(Day(may, 6)["kind"].toString(), "holiday");
}

TEST(PageApi, RokuyoOnlyWhenTheOfficeTurnsItOn) {
    TScheduleStore store;
    // Year 2000 lies inside the lunisolar table the test relies on, so the first three days can be
    // checked by name.
    const QJsonObject on = Month(Service(true), store, 2000, 1);
    EXPECT_TRUE(on["rokuyo"].toBool());
    // The lunisolar table's dates: 2000-01-01 is 大安, and the cycle steps on.
    EXPECT_EQ(Day(on, 1)["rokuyo"].toString(), "大安");
    EXPECT_EQ(Day(on, 2)["rokuyo"].toString(), "赤口");
    EXPECT_EQ(Day(on, 3)["rokuyo"].toString(), "先勝");
    // Turned off, the day objects carry no rokuyo key at all.
    const QJsonObject off = Month(Service(false), store, 2000, 1);
    EXPECT_FALSE(Day(off, 1).contains("rokuyo"));
}

// The month's list lines come from a search in the sorted list: none of
// the months around it, however many there are, and a hand-written line
// without its zeros ("2026,2026,4,5") is the month's too. Lines without a
// day of the month come last, in the list's order.
TEST(PageApi, AMonthsListHoldsItsLinesAlone) {
    // 3 years × 12 months × 3 days gives 108 lines whose text carries the month number, so a line
    // leaking in from a neighbouring month would show as, say, [予定3] or [予定5].
    std::vector<std::string> lines;
    for (int year = 2025; year <= 2027; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 15, 28})
                lines.push_back(MakeEntryLine(year, month, day, S(u8"予定") + std::to_string(month)));
    lines.push_back(S(u8"2026,2026,4,5,,,[手書き]"));
    lines.push_back(S(u8"2026,2026,4,,,,[毎日]"));  // every day of the month
    // April has no 31st: the line is listed without a day, as 0 below, and appears on no day of
    // the grid.
    lines.push_back(S(u8"2026,2026,4,31,,,[ない日]"));
    TScheduleStore store;
    store.Assign(lines);
    const QJsonObject april = Month(Service(), store, 2026, 4);
    QStringList listed;
    for (const QJsonValue& v : april["list"].toArray())
        listed.push_back(QString::number(v["day"].toInt()) + ":" + v["text"].toString());
    // Dated lines come by day, the hand-written 5 among them; the two lines without a day come
    // last, and a null day reads as 0 through toInt.
    EXPECT_EQ(listed, QStringList({"1:[予定4]", "5:[手書き]", "15:[予定4]", "28:[予定4]", "0:[ない日]", "0:[毎日]"}));
    // The every-day line shows on each day after that day's own entries.
    EXPECT_EQ(Strings(Day(april, 5)["entries"]), QStringList({"[手書き]", "[毎日]"}));
    EXPECT_EQ(Strings(Day(april, 15)["entries"]), QStringList({"[予定4]", "[毎日]"}));

    // An empty store gives an empty list, not a missing one.
    TScheduleStore empty;
    EXPECT_TRUE(Month(Service(), empty, 2026, 4)["list"].toArray().isEmpty());
}

// Whatever an entry holds reaches the page as the same characters in a JSON
// string that no HTML reader takes for markup.
TEST(PageApi, HostileTextStaysText) {
    TScheduleStore store;
    // The entries hold markup, a closing script tag, a quoted field with a doubled quote, a
    // backslash, an entity and a tab, and two bytes that are not UTF-8.
    store.Assign({S(u8"2026,2026,12,10,,,\"[<img src=x onerror=alert(1)>]\""),
                  S(u8"2026,2026,12,10,,,[</script><script>alert(2)</script>]"),
                  S(u8"2026,2026,12,10,,,\"[a\"\"b\\c&amp;\t改行]\""),
                  std::string("2026,2026,12,10,,,[\xFF\xFE]")});
    const std::string json = Service().MonthJson(2026, 12, store, kToday);
    // The raw JSON holds none of these characters at all; they must go out as escapes, so no HTML
    // reader can take the text for markup or an entity.
    EXPECT_EQ(json.find_first_of("<>&\t"), std::string::npos) << json;
    const QJsonObject december = Parse(json);
    // Read back, each entry is the same characters: the doubled quote is one quote, the entity is
    // left as written, and the bytes that are not text come back as replacement characters.
    EXPECT_EQ(Strings(Day(december, 10)["entries"]),
              QStringList({"[<img src=x onerror=alert(1)>]", "[</script><script>alert(2)</script>]",
                           "[a\"b\\c&amp;\t改行]", QString::fromUtf8("[\uFFFD\uFFFD]")}));
    // U+2028 and U+2029 are escaped as well, since JavaScript before ES2019 takes them for line
    // ends inside a string.
    EXPECT_EQ(QString::fromStdString(JsonString("\u2028\u2029")), "\"\\u2028\\u2029\"");
    EXPECT_EQ(JsonString(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

struct QueryCase {
    const char* name;
    const char* query;
    const char* error;  // nullptr: good, the month is year/month
    int year, month;
    // Lets gtest print a failing case by its name instead of its bytes.
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
};

class PageApiQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PageApiQuery, IsCheckedBeforeAnythingIsBuilt) {
    const QueryCase& c = GetParam();
    TScheduleStore store;
    const TPageService service = Service();
    // Every answer, good or refused, is JSON that is never stored by the browser.
    const TFeedAnswer answer = Get(service, store, "/api/month", c.query);
    EXPECT_EQ(answer.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
    const QJsonObject body = Parse(Body(answer));
    // A refusal is a 400 whose error text holds the case's words; a good query answers the month
    // it names.
    if (c.error) {
        EXPECT_EQ(answer.Status, 400);
        EXPECT_NE(body["error"].toString().toStdString().find(c.error), std::string::npos)
            << body["error"].toString().toStdString();
    } else {
        EXPECT_EQ(answer.Status, 200);
        EXPECT_EQ(body["year"].toInt(), c.year);
        EXPECT_EQ(body["month"].toInt(), c.month);
    }
}

// Each case's name becomes its test name, so names must stay unique; other keys such as "_" are
// ignored, an empty query means today's month, years run from 1873 to 9999, and a sign, a
// percent-encoded digit, a second key or an overlong query is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageApiQuery,
    ::testing::Values(
        QueryCase{"Month", "y=2026&m=12", nullptr, 2026, 12},
        QueryCase{"ZeroPaddedMonthAndOtherKeys", "_=17&m=04&y=2027", nullptr, 2027, 4},
        QueryCase{"NoneIsToday", "", nullptr, 2026, 12},
        QueryCase{"FirstYear", "y=1873&m=1", nullptr, 1873, 1},
        QueryCase{"LastYear", "y=9999&m=12", nullptr, 9999, 12},
        QueryCase{"YearMissing", "m=12", "年（y）と月（m）を指定してください", 0, 0},
        QueryCase{"MonthEmpty", "y=2026&m=", "月（m）は1から12まで", 0, 0},
        QueryCase{"MonthZero", "y=2026&m=0", "月（m）は1から12まで", 0, 0},
        QueryCase{"MonthThirteen", "y=2026&m=13", "月（m）は1から12まで", 0, 0},
        QueryCase{"MonthWithText", "y=2026&m=1x", "月（m）は1から12まで", 0, 0},
        QueryCase{"MonthTwice", "y=2026&m=1&m=2", "月（m）が2回", 0, 0},
        QueryCase{"YearBeforeTheCalendar", "y=1582&m=10", "年（y）は1873から9999まで", 0, 0},
        QueryCase{"YearTooLong", "y=20260&m=1", "年（y）は1873から9999まで", 0, 0},
        QueryCase{"YearSigned", "y=+2026&m=1", "年（y）は1873から9999まで", 0, 0},
        QueryCase{"YearNegative", "y=-2026&m=1", "年（y）は1873から9999まで", 0, 0},
        QueryCase{"YearEncoded", "y=%32%30%32%36&m=1", "年（y）は1873から9999まで", 0, 0},
        QueryCase{"YearTwice", "y=2026&y=2027&m=1", "年（y）が2回", 0, 0},
        QueryCase{"Overlong", "y=2026&m=1&pad=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                              "xxxxxxxxxxxxxxxxx", "長すぎます", 0, 0}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Every answer keeps a browser strict (no inline script or style, no
// sniffing, no frame); the API's answers are never stored; only GET and
// HEAD; a request another site's page made is refused.
TEST(PageApi, AnswersSayWhatABrowserMayDoWithThem) {
    TScheduleStore store;
    store.Assign({S(u8"2026,2026,12,24,,,[山田年休]")});
    const TPageService service = Service();
    // Paths are served only when they match whole: "/page.js/x" is not "/page.js".
    EXPECT_TRUE(service.Serves("/"));
    EXPECT_TRUE(service.Serves("/page.js"));
    EXPECT_TRUE(service.Serves("/api/login"));
    EXPECT_FALSE(service.Serves("/schedule.ics"));
    EXPECT_FALSE(service.Serves("/page.js/x"));

    const TFeedAnswer page = Get(service, store, "/");
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Body(page), "<!DOCTYPE html><title>x</title>");
    // The fixed page and an API answer alike carry the strict policy, nosniff and a Content-Length
    // equal to the joined body.
    for (const TFeedAnswer& answer : {page, Get(service, store, "/api/month", "y=2026&m=12")}) {
        const std::string csp = answer.Header("Content-Security-Policy");
        EXPECT_NE(csp.find("default-src 'self'"), std::string::npos);
        EXPECT_NE(csp.find("script-src 'self'"), std::string::npos);
        EXPECT_NE(csp.find("style-src 'self'"), std::string::npos);
        EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
        // No source list may contain an "unsafe" keyword, which would let inline script or style
        // back in.
        EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;
        EXPECT_EQ(answer.Header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer.Header("Content-Length"), std::to_string(Body(answer).size()));
    }
    // The page may be kept but checked again; the API's answers, above, are never stored.
    EXPECT_EQ(page.Header("Cache-Control"), "no-cache");

    // HEAD sends no body but the same Content-Length as the GET it stands for.
    const TFeedAnswer head = Get(service, store, "/api/month", "y=2026&m=12", TFeedRequest::Head);
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_EQ(head.Header("Content-Length"), Get(service, store, "/api/month", "y=2026&m=12").Header("Content-Length"));

    // Any other method is refused with 405 on the page and on the API alike, naming the two it
    // allows; the query makes no difference.
    for (const char* path : {"/", "/api/month"}) {
        const TFeedAnswer post = Get(service, store, path, "y=2026&m=12", TFeedRequest::Other);
        EXPECT_EQ(post.Status, 405) << path;
        EXPECT_EQ(post.Header("Allow"), "GET, HEAD") << path;
    }
    // An unknown API path answers 404 with a JSON error, like the query errors.
    const TFeedAnswer missing = Get(service, store, "/api/entries");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_FALSE(Parse(Body(missing))["error"].toString().isEmpty());

    struct Site { const char* origin; const char* fetchSite; int status; };
    // An Origin counts only when it is exactly the scheme and the request's Host: one that merely
    // starts with it is refused, as are "null", another site, and a Sec-Fetch-Site of same-site or
    // cross-site.
    for (const Site& s : {Site{"", "same-origin", 200}, Site{"", "none", 200}, Site{"http://192.168.1.10:8080", "", 200},
                          Site{"", "cross-site", 403}, Site{"", "same-site", 403},
                          Site{"http://evil.example", "", 403}, Site{"null", "", 403},
                          Site{"http://192.168.1.10:8080.evil.example", "", 403}}) {
        TPageRequest request;
        request.Path = "/api/month";
        request.Query = "y=2026&m=12";
        request.Host = "192.168.1.10:8080";
        request.Origin = s.origin;
        request.SecFetchSite = s.fetchSite;
        const TFeedAnswer answer = service.Answer(request, store, kToday);
        EXPECT_EQ(answer.Status, s.status) << s.origin << " " << s.fetchSite;
        if (s.status == 403) {
            // A refused answer carries none of the schedule's text.
            EXPECT_EQ(Body(answer).find("山田"), std::string::npos);
        }
    }
}

// Changes from the page: the entry dialog's conversions and refusals, in its
// words; one entry a day over a span; a modify and a delete name the entry
// by its list line, as the page shows it.
struct EditCase {
    const char* name;
    TPageEditRequest request;
    const char* error;              // nullptr: made
    std::vector<std::string> lines;  // made: each change's line (UTF-8)
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class PageEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(PageEdit, FollowsTheEntryDialogsRules) {
    const EditCase& c = GetParam();
    // The request becomes either a list of changes or an error, never both.
    const TPageEdit edit = MakePageEdit(c.request);
    if (c.error) {
        EXPECT_NE(edit.Error.find(c.error), std::string::npos) << edit.Error;
        EXPECT_TRUE(edit.Changes.empty());
        return;
    }
    ASSERT_EQ(edit.Error, "");
    ASSERT_EQ(edit.Changes.size(), c.lines.size());
    // Changes hold their lines as Sjis makes them, so the cases, written in UTF-8, are converted
    // before comparing.
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(edit.Changes[i].Line, Sjis(c.lines[i]));
    // Add never sets Action, so the cases it builds rely on the request's default being an add;
    // every change of one edit has the same kind.
    const TSyncChange::TKind kind = c.request.Action == TPageEditRequest::Add      ? TSyncChange::Add
                                    : c.request.Action == TPageEditRequest::Delete ? TSyncChange::Delete
                                                                                   : TSyncChange::Replace;
    for (const TSyncChange& change : edit.Changes) EXPECT_EQ(change.Kind, kind);
    // The modify names its entry by the page's list line; the change's old line is the store line
    // that list line stands for.
    if (kind == TSyncChange::Replace) {
        EXPECT_EQ(edit.Changes[0].Old, S(u8"2026,2026,12,24,,,[山田年休]"));
    }
}

namespace {
// An empty To makes a one-day entry from From alone.
TPageEditRequest Add(std::string person, std::string text, std::string from, std::string to = {}) {
    TPageEditRequest r;
    r.Person = std::move(person);
    r.Text = std::move(text);
    r.From = std::move(from);
    r.To = std::move(to);
    return r;
}
// A modify takes one Date rather than a span, so From stays empty.
TPageEditRequest Modify(std::string line, std::string person, std::string text, std::string date) {
    TPageEditRequest r = Add(std::move(person), std::move(text), {});
    r.Action = TPageEditRequest::Modify;
    r.Line = std::move(line);
    r.Date = std::move(date);
    return r;
}
TPageEditRequest Delete(std::string line) {
    TPageEditRequest r;
    r.Action = TPageEditRequest::Delete;
    r.Line = std::move(line);
    return r;
}
// u8 literals are char8_t in C++20; the cast makes them std::string for the request fields.
const std::string kListLine = reinterpret_cast<const char*>(u8"2026年12月24日[山田年休]");
std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }
}  // namespace

// Person and text join inside the brackets; a comma becomes a full-width comma, and a blank, a
// line break or a NUL a full-width blank; a span gives one line a day, up to 31 days, so 1
// December to 1 January, 32 days, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageEdit,
    ::testing::Values(
        EditCase{"OneDay", Add(U(u8"山田"), U(u8"年休"), "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[山田年休]")}},
        EditCase{"ASpanAcrossTheYear", Add(U(u8"鈴木"), U(u8"出張"), "2026-12-31", "2027-01-02"), nullptr,
                 {U(u8"2026,2026,12,31,,,[鈴木出張]"), U(u8"2027,2027,01,01,,,[鈴木出張]"),
                  U(u8"2027,2027,01,02,,,[鈴木出張]")}},
        EditCase{"NoPerson", Add("", U(u8"全体会議"), "2026-12-01"), nullptr, {U(u8"2026,2026,12,01,,,[全体会議]")}},
        EditCase{"FullWidthBlankIsText", Add(U(u8"山田"), U(u8"午後　来客"), "2026-12-01"), nullptr,
                 {U(u8"2026,2026,12,01,,,[山田午後　来客]")}},
        EditCase{"ThirtyOneDays", Add("a", "b", "2026-12-01", "2026-12-31"), nullptr,
                 [] {
                     std::vector<std::string> lines;
                     for (int d = 1; d <= 31; ++d)
                         lines.push_back("2026,2026,12," + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",,,[ab]");
                     return lines;
                 }()},
        EditCase{"NoContent", Add(U(u8"山田"), "", "2026-12-24"), "内容が記述されてませんよ？", {}},
        EditCase{"Comma", Add(U(u8"山田"), "a,b", "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[山田a，b]")}},
        EditCase{"CommaInThePerson", Add("a,", "b", "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[a，b]")}},
        EditCase{"HalfWidthBlank", Add(U(u8"山田"), "a b", "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[山田a　b]")}},
        EditCase{"LineBreak", Add(U(u8"山田"), "a\nb", "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[山田a　b]")}},
        EditCase{"NulByte", Add(U(u8"山田"), std::string("a\0b", 3), "2026-12-24"), nullptr,
                 {U(u8"2026,2026,12,24,,,[山田a　b]")}},
        EditCase{"TooLong", Add("", std::string(254, 'x'), "2026-12-24"), "内容が長すぎます。", {}},
        EditCase{"NotInShiftJis", Add(U(u8"山田"), U(u8"出張😀"), "2026-12-24"),
                 "「😀」は予定に使えない文字です。", {}},
        EditCase{"NotUtf8", Add(U(u8"山田"), "\xff\xfe", "2026-12-24"), "は予定に使えない文字です。", {}},
        EditCase{"SpanTooLong", Add("a", "b", "2026-12-01", "2027-01-01"), "31日まで", {}},
        EditCase{"SpanBackwards", Add("a", "b", "2026-12-02", "2026-12-01"), "終了日が開始日より前", {}},
        EditCase{"NoSuchDay", Add("a", "b", "2026-02-30"), "開始の日付が正しくありません", {}},
        EditCase{"DateOfAnotherShape", Add("a", "b", "2026/12/24"), "開始の日付が正しくありません", {}},
        EditCase{"YearBeyondTheLast", Add("a", "b", "2026-12-01", "10000-01-01"), "終了の日付が正しくありません", {}},
        EditCase{"Modify", Modify(kListLine, U(u8"佐藤"), U(u8"年休"), "2026-12-25"), nullptr,
                 {U(u8"2026,2026,12,25,,,[佐藤年休]")}},
        EditCase{"ModifyWithoutADate", Modify(kListLine, "", "x", ""), "予定の日付が正しくありません", {}},
        EditCase{"ModifyToAComma", Modify(kListLine, "", "x,y", "2026-12-24"), nullptr, {U(u8"2026,2026,12,24,,,[x，y]")}},
        EditCase{"ModifyNoLine", Modify("", "", "x", "2026-12-24"), "変更する予定の指定", {}},
        EditCase{"Delete", Delete(kListLine), nullptr, {U(u8"2026,2026,12,24,,,[山田年休]")}},
        EditCase{"DeleteAShortLine", Delete("2026"), "変更する予定の指定", {}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The names offered in the page's person field: what comes before a
// shortcut word, the most used first; an entry without one names nobody.
TEST(PageApi, PeopleAreTheNamesBeforeTheShortcutWords) {
    TScheduleStore store;
    // 鈴木 appears before two shortcut words and 山田 before one; [全体会議] holds no shortcut word, and
    // [年休] has nothing before its shortcut, so neither names anybody.
    store.Assign({S(u8"2026,2026,12,01,,,[山田年休]"), S(u8"2026,2026,12,02,,,[鈴木出張]"),
                  S(u8"2026,2026,12,03,,,[鈴木午後半休]"), S(u8"2026,2026,12,04,,,[全体会議]"),
                  S(u8"2026,2026,12,05,,,[年休]"), S(u8"0,0,00,00,,,[毎日の朝礼]")});
    const std::vector<std::string> shortcuts{S(u8"年休"), S(u8"午後半休"), S(u8"出張")};
    // Names come most used first, with at most the given number returned.
    EXPECT_EQ(PeopleOf(store, shortcuts, 10), (std::vector<std::string>{U(u8"鈴木"), U(u8"山田")}));
    // With a limit of one only the most used name is kept.
    EXPECT_EQ(PeopleOf(store, shortcuts, 1), (std::vector<std::string>{U(u8"鈴木")}));
}
