// What the calendar feed answers, without the network: versions a calendar
// can ask about (304), the gzip form, one person's calendar, and HTTP's
// dates, codings and entity tags read as calendars and proxies write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/DayRules.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"
#include "server/web/FeedService.h"
#include "tests/TestUtil.h"
#include "tests/server/Gunzip.h"

namespace {

std::string Body(const TFeedAnswer& answer) {
    std::string body;
    for (const auto& part : answer.Body) body += *part;
    EXPECT_EQ(body.size(), answer.BodySize);
    return body;
}

struct Feed {
    Feed() {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back(MakeEntryLine(2026, 1 + i % 12, 1 + i % 28, S(u8"予定") + std::to_string(i)));
        lines.push_back(S(u8"2026,2026,04,01,,,[山田年休]"));
        lines.push_back(S(u8"2026,2026,04,02,,,[山田出張]"));
        lines.push_back(S(u8"2026,2026,04,02,,,[鈴木年休]"));
        Store.Assign(lines);
    }
    TFeedAnswer Get(TFeedRequest request = {}) {
        if (request.Path.empty()) request.Path = kSchedulePath;
        if (!request.Now) request.Now = Now;
        return Service.Answer(request, Store, Generation);
    }
    void Change(std::string line) {
        Store.Add(std::move(line));
        ++Generation;
    }
    TScheduleStore Store;
    uint64_t Generation = 0;
    std::time_t Now = 1767225600;  // 2026-01-01 00:00 UTC
    TFeedService Service{{true, DefaultHolidayLines(), 0xabc, 15}};
};

TEST(FeedService, AnUnchangedScheduleIsNotSentAgain) {
    Feed feed;
    const TFeedAnswer first = feed.Get();
    ASSERT_EQ(first.Status, 200);
    const std::string etag = first.Header("ETag"), modified = first.Header("Last-Modified");
    EXPECT_EQ(etag.substr(0, 3), "W/\"");
    EXPECT_EQ(modified, "Thu, 01 Jan 2026 00:00:00 GMT");
    EXPECT_EQ(first.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(first.Header("Vary"), "Accept-Encoding");
    EXPECT_EQ(first.Header("Content-Length"), std::to_string(first.BodySize));

    // Asked by its tag or its time: 304, no body, the same tag and time.
    for (const auto& [tag, since] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {etag, std::nullopt}, {"\"x\", " + etag, std::nullopt}, {"*", std::nullopt}, {std::nullopt, modified},
             {std::nullopt, "Thursday, 01-Jan-26 00:00:00 GMT"}, {std::nullopt, "Thu Jan  1 00:00:00 2026"},
             {std::nullopt, "Fri, 02 Jan 2026 00:00:00 GMT"}}) {
        TFeedRequest request;
        request.IfNoneMatch = tag;
        request.IfModifiedSince = since;
        request.Now = feed.Now + 100;
        const TFeedAnswer answer = feed.Get(request);
        EXPECT_EQ(answer.Status, 304) << tag.value_or("") << since.value_or("");
        EXPECT_TRUE(answer.Body.empty());
        EXPECT_EQ(answer.Header("Content-Length"), "");
        EXPECT_EQ(answer.Header("ETag"), etag);
        EXPECT_EQ(answer.Header("Last-Modified"), modified);
    }
    // A tag that is not the text's, an earlier time, a time that does not read: the text.
    for (const auto& [tag, since] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {"W/\"other\"", std::nullopt}, {"W/\"other\"", modified}, {std::nullopt, "Wed, 31 Dec 2025 23:59:59 GMT"},
             {std::nullopt, "yesterday"}, {std::nullopt, ""}}) {
        TFeedRequest request;
        request.IfNoneMatch = tag;
        request.IfModifiedSince = since;
        EXPECT_EQ(feed.Get(request).Status, 200) << tag.value_or("") << since.value_or("");
    }

    // A change that does not touch the text (a rule of every year) keeps the version.
    feed.Change(S(u8",,05,01,,,メーデー"));
    TFeedRequest again;
    again.IfNoneMatch = etag;
    EXPECT_EQ(feed.Get(again).Status, 304);
    // One that does: a new tag, and a later time even within the same second,
    // so that a calendar asking by time is not told nothing changed.
    feed.Change(S(u8"2026,2026,05,01,,,[新しい]"));
    const TFeedAnswer changed = feed.Get(again);
    EXPECT_EQ(changed.Status, 200);
    EXPECT_NE(changed.Header("ETag"), etag);
    EXPECT_EQ(changed.Header("Last-Modified"), "Thu, 01 Jan 2026 00:00:01 GMT");
    EXPECT_NE(Body(changed).find("[新しい]"), std::string::npos);
    TFeedRequest since;
    since.IfModifiedSince = modified;
    EXPECT_EQ(feed.Get(since).Status, 200);

    // HEAD: the head of a GET, no body.
    TFeedRequest head;
    head.Method = TFeedRequest::Head;
    const TFeedAnswer headAnswer = feed.Get(head);
    EXPECT_EQ(headAnswer.Status, 200);
    EXPECT_TRUE(headAnswer.Body.empty());
    EXPECT_EQ(headAnswer.Header("Content-Length"), std::to_string(changed.BodySize));
}

TEST(FeedService, GzipWhenAskedIsTheSameTextAfterEveryChange) {
    Feed feed;
    TFeedRequest gzip;
    gzip.AcceptEncoding = "deflate, gzip;q=0.8";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string plain = Body(feed.Get());
        const TFeedAnswer zipped = feed.Get(gzip);
        EXPECT_EQ(zipped.Header("Content-Encoding"), "gzip");
        EXPECT_EQ(zipped.Header("Content-Length"), std::to_string(zipped.BodySize));
        EXPECT_LT(zipped.BodySize * 4, plain.size());
        EXPECT_EQ(Gunzip(Body(zipped)), plain);
        // Both forms are one version: a calendar asking with either tag gets 304.
        EXPECT_EQ(zipped.Header("ETag"), feed.Get().Header("ETag"));
        feed.Change(MakeEntryLine(2026, 3, 1 + round, S(u8"追加") + std::to_string(round)));
    }
    TFeedRequest refused;
    refused.AcceptEncoding = "gzip;q=0, identity";
    EXPECT_EQ(feed.Get(refused).Header("Content-Encoding"), "");
}

TEST(FeedService, APersonsCalendarHasTheirEventsAndItsOwnVersion) {
    Feed feed;
    TFeedRequest yamada;
    yamada.Person = "山田";
    const TFeedAnswer answer = feed.Get(yamada);
    ASSERT_EQ(answer.Status, 200);
    const std::string body = Body(answer);
    EXPECT_NE(body.find("X-WR-CALNAME:くらろん！ 予定（山田）\r\n"), std::string::npos);
    EXPECT_NE(body.find("[山田年休]"), std::string::npos);
    EXPECT_NE(body.find("[山田出張]"), std::string::npos);
    EXPECT_EQ(body.find("[鈴木年休]"), std::string::npos);
    EXPECT_EQ(body.find("[予定"), std::string::npos);
    EXPECT_NE(answer.Header("ETag"), feed.Get().Header("ETag"));
    // Someone else's change leaves the person's version as it was.
    yamada.IfNoneMatch = answer.Header("ETag");
    feed.Change(S(u8"2026,2026,06,01,,,[鈴木出張]"));
    EXPECT_EQ(feed.Get(yamada).Status, 304);
    feed.Change(S(u8"2026,2026,06,02,,,[山田外出]"));
    EXPECT_EQ(feed.Get(yamada).Status, 200);
    // A name no entry can hold is an empty calendar; one far too long, refused.
    TFeedRequest nobody;
    nobody.Person = "🎂";
    EXPECT_EQ(Body(feed.Get(nobody)).find("BEGIN:VEVENT"), std::string::npos);
    TFeedRequest huge;
    huge.Person = std::string(4000, 'x');
    EXPECT_EQ(feed.Get(huge).Status, 400);
    // Many names one after another: the feed keeps some, answers all.
    for (int i = 0; i < 100; ++i) {
        TFeedRequest other;
        other.Person = "p" + std::to_string(i);
        EXPECT_EQ(feed.Get(other).Status, 200);
    }
}

TEST(FeedService, PathsMethodsAndTheHolidays) {
    Feed feed;
    TFeedRequest request;
    for (const char* path : {"/", "/schedule.ics/x", "/../schedule.dat", "/SCHEDULE.ICS"}) {
        request.Path = path;
        EXPECT_EQ(feed.Get(request).Status, 404) << path;
    }
    request.Path = kSchedulePath;
    request.Method = TFeedRequest::Other;
    const TFeedAnswer post = feed.Get(request);
    EXPECT_EQ(post.Status, 405);
    EXPECT_EQ(post.Header("Allow"), "GET, HEAD");
    request.Method = TFeedRequest::Get;
    request.Path = kHolidaysPath;
    const TFeedAnswer holidays = feed.Get(request);
    ASSERT_EQ(holidays.Status, 200);
    EXPECT_NE(Body(holidays).find("SUMMARY:元日"), std::string::npos);
    EXPECT_NE(Body(holidays).find("DTSTART;VALUE=DATE:20290101"), std::string::npos);  // three years ahead
    request.IfNoneMatch = holidays.Header("ETag");
    EXPECT_EQ(feed.Get(request).Status, 304);
    request.Now = feed.Now + 366 * 86400;  // a new year: new holidays
    EXPECT_EQ(feed.Get(request).Status, 200);
}

TEST(FeedService, HttpDatesCodingsAndTags) {
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"})
        EXPECT_EQ(ParseHttpDate(text), std::optional<std::time_t>(784111777)) << text;
    for (const char* text : {"", "now", "Sun, 06 Nov 1994", "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT",
                             "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT 12"})
        EXPECT_EQ(ParseHttpDate(text), std::nullopt) << text;

    struct Coding {
        const char* Value;
        bool Gzip;
    };
    for (const Coding& c : {Coding{"gzip", true}, Coding{"gzip, deflate, br", true}, Coding{"x-gzip", true},
                            Coding{"GZIP;q=0.5", true}, Coding{"*", true}, Coding{"", false}, Coding{"identity", false},
                            Coding{"gzip;q=0", false}, Coding{"*;q=0", false}, Coding{"*, gzip;q=0", false},
                            Coding{"br", false}})
        EXPECT_EQ(AcceptsGzip(c.Value), c.Gzip) << c.Value;

    EXPECT_TRUE(ETagListMatches("W/\"1\"", "W/\"1\""));
    EXPECT_TRUE(ETagListMatches("\"1\"", "W/\"1\""));  // weak comparison
    EXPECT_TRUE(ETagListMatches("\"0\" , W/\"1\"", "W/\"1\""));
    EXPECT_TRUE(ETagListMatches("*", "W/\"1\""));
    EXPECT_FALSE(ETagListMatches("W/\"10\"", "W/\"1\""));
    EXPECT_FALSE(ETagListMatches("", "W/\"1\""));
}

}  // namespace

namespace {

// Once there are accounts the schedule is at each account's secret address
// alone: the token is taken from that path only.
TEST(FeedService, ASecretAddressNamesItsTokenAndNothingElseDoes) {
    const std::string token(43, 'a');
    struct Case { std::string Path; std::optional<std::string> Token; };
    const Case cases[] = {{"/feed/" + token + "/schedule.ics", token},
                          {"/feed/x/schedule.ics", "x"},
                          {"/schedule.ics", std::nullopt},
                          {"/feed//schedule.ics", std::nullopt},
                          {"/feed/" + token, std::nullopt},
                          {"/feed/" + token + "/holidays.ics", std::nullopt},
                          {"/feed/" + token + "/schedule.ics/x", std::nullopt},
                          {"/feed/a/b/schedule.ics", std::nullopt},
                          {"/feeds/" + token + "/schedule.ics", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(FeedTokenOf(c.Path), c.Token) << c.Path;
    const TFeedAnswer refused = PrivateFeedAnswer(false);
    EXPECT_EQ(refused.Status, 401);
    EXPECT_EQ(refused.Head().rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u);
    ASSERT_EQ(refused.Body.size(), 1u);
    EXPECT_NE(refused.Body[0]->find("--feed-address"), std::string::npos);
    EXPECT_EQ(refused.Header("Content-Length"), std::to_string(refused.Body[0]->size()));
    EXPECT_TRUE(PrivateFeedAnswer(true).Body.empty());
}

}  // namespace
