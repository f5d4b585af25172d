#pragma once
// What the calendar feed answers, apart from the network: which text a
// request gets, whether the calendar that asks has it already (304), and in
// which form (gzip when it may). The HTTP side (server/web/HttpListener) reads the
// request, asks here, and writes the answer out as the peer takes it.
//
// Each text the feed serves is a version with an id (ETag) and a time
// (Last-Modified), both kept for as long as the text stays the same, so a
// calendar polling an unchanged schedule gets 304 and nothing else. The
// schedule's text is rebuilt only when the schedule changed since the last
// request (TICalendarFeed: only what changed is written); its gzip form is
// kept piece by piece, so a change compresses only the piece it touched.
// Answers hand out the feed's own text in parts, never a copy: a text being
// sent stays whole while a newer one is built.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendar/HolidayCalendar.h"
#include "schedule/Export.h"

class TScheduleStore;

inline constexpr const char* kSchedulePath = "/schedule.ics";
inline constexpr const char* kHolidaysPath = "/holidays.ics";

// A request as the feed reads it.
struct TFeedRequest {
    enum TMethod { Get, Head, Other };
    TMethod Method = Get;
    std::string Path;    // without the query
    std::string Person;  // one person's calendar (?person=, UTF-8); empty: everybody's
    std::string AcceptEncoding;
    std::optional<std::string> IfNoneMatch;
    std::optional<std::string> IfModifiedSince;
    std::time_t Now = 0;
};

struct TFeedAnswer {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    // The body in parts, shared with the feed's text; empty for HEAD and 304.
    std::vector<std::shared_ptr<const std::string>> Body;
    std::size_t BodySize = 0;
    // The status line and the headers, with the empty line that ends them.
    std::string Head() const;
    std::string Header(std::string_view name) const;  // "" when absent
};

// A plain answer for a person who opens the address in a browser: the
// status, its words as the body.
TFeedAnswer PlainAnswer(int status, bool head);

// Once the office has accounts its schedule is private: each account has a
// secret address, /feed/<token>/schedule.ics (kuralo-server --feed-address).
// The token of such a path; nothing for any other path.
std::optional<std::string> FeedTokenOf(std::string_view path);
// The answer to the plain address of a private schedule (401, and how to get one).
TFeedAnswer PrivateFeedAnswer(bool head);

class TFeedService {
public:
    struct TOptions {
        bool Holidays = false;                  // serve kHolidaysPath too
        std::vector<std::string> HolidayLines;  // what the holidays are made of
        uint64_t RunId = 0;                     // makes this run's ids its own
        int RefreshMinutes = 15;                // what the schedule's text asks of its subscribers
    };
    explicit TFeedService(TOptions options);
    ~TFeedService();
    TFeedService(const TFeedService&) = delete;
    TFeedService& operator=(const TFeedService&) = delete;

    // The answer to a request for the schedule as `store` holds it now;
    // `generation` counts the store's changes (the same count: the same
    // schedule, nothing is read again).
    TFeedAnswer Answer(const TFeedRequest& request, const TScheduleStore& store, uint64_t generation);
    // Builds the schedule's text ahead of the first request.
    void Prepare(const TScheduleStore& store, uint64_t generation, std::time_t now);

private:
    struct TVersion {
        std::shared_ptr<const TFeedText> Text;
        std::string ETag;
        std::time_t LastModified = 0;
    };
    struct TPerson {
        TVersion Version;
        uint64_t Of = 0;  // the whole schedule's version it was made from
        uint64_t Used = 0;
    };
    const TVersion& Schedule(const TScheduleStore& store, uint64_t generation, std::time_t now);
    const TVersion& Person(const std::string& person, const TScheduleStore& store, std::time_t now);
    const TVersion& Holidays(std::time_t now);
    // A new version of a text, or the old one when the text is the same.
    void Renew(TVersion& version, std::shared_ptr<const TFeedText> text, std::time_t now);
    std::vector<std::shared_ptr<const std::string>> Gzipped(const TFeedText& text);

    TOptions FOptions;
    THolidayCalendar FHolidayCalendar;  // made once of FOptions.HolidayLines
    TICalendarFeed FFeed;
    bool FBuilt = false;
    uint64_t FGeneration = 0;
    uint64_t FVersions = 0;  // versions made so far, for their ids
    TVersion FSchedule;
    uint64_t FScheduleVersion = 0;
    std::map<std::string, TPerson> FPersons;
    uint64_t FUses = 0;
    TVersion FHolidays;
    int FHolidayYear = 0;
    struct TDeflated;
    std::unordered_map<const TFeedPiece*, std::unique_ptr<TDeflated>> FDeflated;
    struct TZip;
    std::unique_ptr<TZip> FZip;
};

// HTTP's date (RFC 7231: IMF-fixdate), and its reading of all three forms.
std::string HttpDate(std::time_t time);
std::optional<std::time_t> ParseHttpDate(std::string_view text);
// Whether an Accept-Encoding value takes gzip.
bool AcceptsGzip(std::string_view acceptEncoding);
// Whether an If-None-Match value names the entity tag (weak comparison).
bool ETagListMatches(std::string_view ifNoneMatch, std::string_view etag);
