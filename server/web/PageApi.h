#pragma once
// The office's page in a browser, apart from the network: which of its
// files a path names, and the read API that answers one month as JSON,
// each day as the month view shows it (its kind, holiday names, rokuyo,
// whether it is today, its entries) with the month's list lines.
//
// Every answer carries a strict Content-Security-Policy and nosniff; the
// API's answers are never stored by a browser, so a page never shows an
// entry that is gone. The API refuses what a page of another site sends.
// The HTTP side (the page's routes, PageHandler and PageApiHandler) reads
// the request, asks here, and writes the answer out as TFeedAnswer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/HolidayCalendar.h"
#include "net/SyncProtocol.h"
#include "platform/base/DayNumber.h"
#include "server/web/FeedService.h"

class TScheduleStore;

// The months the page shows: the Gregorian calendar as Japan keeps it,
// up to the last year an entry may have.
inline constexpr int32_t kPageFirstYear = 1873;
inline constexpr int32_t kPageLastYear = 9999;

inline constexpr const char* kMonthApiPath = "/api/month";

// y and m of /api/month's query, or Error (Japanese, for the page) when
// one is missing, given twice, not a plain number or out of range. Neither
// given: Current, the month of today (the server's), with no round trip for
// the page's first view.
struct TMonthQuery {
    int32_t Year = 0;
    int Month = 0;
    bool Current = false;
    std::string Error;
};
TMonthQuery ParseMonthQuery(std::string_view query);

// A text as a JSON string, quotes included; the text is UTF-8. Markup
// characters are escaped as well, so no answer reads as HTML.
std::string JsonString(std::string_view utf8);

// A request as the page reads it.
struct TPageRequest {
    TFeedRequest::TMethod Method = TFeedRequest::Get;
    std::string Path;   // without the query
    std::string Query;  // after '?', as sent
    std::string Host;
    std::string Origin;         // empty: none sent
    std::string SecFetchSite;   // empty: none sent
};

// One of the page's own files.
struct TPageFile {
    std::string Path;  // "/page.js"; "/" for the page itself
    std::string ContentType;
    std::string Body;
};

// An answer of the API: JSON (UTF-8), never stored by a browser, with the
// page's security headers; a refusal is {"error": message}.
TFeedAnswer PageJsonAnswer(int status, std::string json, bool head = false);
TFeedAnswer PageJsonError(int status, std::string_view message, bool head = false);

// A request that a page of another site made the browser send: the browser
// says so (Sec-Fetch-Site), or its Origin is not this address. A write must
// also name its origin (RequireOrigin): every browser sends one with a POST.
bool FromAnotherSite(const TPageRequest& request, bool requireOrigin = false);

// The most days one add from the page covers (one entry a day).
inline constexpr int kMostPageSpanDays = 31;

// A change asked for from the page, its fields as the page sent them (UTF-8).
// Add: Person, Text, From and To (dates as 2026-12-24; To empty: From alone).
// Modify: Line (the list line, as list[].line names it), Person, Text, Date.
// Delete: Line.
struct TPageEditRequest {
    enum TAction { Add, Modify, Delete };
    TAction Action = Add;
    std::string Person, Text, From, To, Date, Line;
};
// The changes for the schedule, or why the entry dialog would refuse them
// (Error, Japanese, its own words where it has them).
struct TPageEdit {
    std::vector<TSyncChange> Changes;
    std::string Error;
};
TPageEdit MakePageEdit(const TPageEditRequest& request);

// The names the office writes entries under, for the page's person field:
// the text before a shortcut word of an entry ("[山田年休]": 山田), the most
// used first, at most `most` of them (UTF-8). Shortcuts: code page 932.
std::vector<std::string> PeopleOf(const TScheduleStore& store, const std::vector<std::string>& shortcuts,
                                  std::size_t most);

class TPageService {
public:
    struct TOptions {
        bool Rokuyo = false;                    // print each day's rokuyo
        std::vector<std::string> HolidayLines;  // what the holidays are made of
        std::vector<TPageFile> Files;
    };
    explicit TPageService(TOptions options);

    // Whether the path is the page's (one of its files, or under /api/).
    bool Serves(std::string_view path) const;
    TFeedAnswer Answer(const TPageRequest& request, const TScheduleStore& store, TCivilDate today) const;
    // The API's body for one month (year and month in range).
    std::string MonthJson(int32_t year, int month, const TScheduleStore& store, TCivilDate today) const;

private:
    TOptions FOptions;
    THolidayCalendar FHolidays;
};
