/*
 * Decides the answer to each calendar request and builds its body without copying whole texts.
 * Three kinds of version are kept: the schedule, rebuilt when the store's generation changes; a
 * bounded set of persons' calendars, rebuilt when the schedule's content has moved; and the
 * holidays, rebuilt when the local year changes. Renew gives a version a new ETag and
 * Last-Modified only when its text really differs, so conditional requests get 304 until it does.
 * Gzip bodies are assembled from per-piece deflate blocks cached by piece, joined under a shared
 * header and a trailer whose CRC is combined from the pieces' own.
 */
#include "server/web/FeedService.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "calendar/DayRules.h"
#include "platform/base/Sjis.h"
#include "schedule/ScheduleStore.h"

namespace {

// Longest name a person's calendar is asked for (UTF-8 bytes): far beyond a
// name, short enough that a request cannot make the feed hold much.
constexpr std::size_t kMostPersonBytes = 120;
// Persons' calendars kept at once; the one unused longest goes first.
constexpr std::size_t kMostPersons = 32;

const char* StatusText(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    // Any status not listed is labelled Error in the status line.
    default: return "Error";
    }
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The parts of a comma-separated header value, each trimmed.
std::vector<std::string_view> ListItems(std::string_view value) {
    std::vector<std::string_view> items;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        // Empty items are skipped: "gzip, , br" gives gzip and br.
        if (!item.empty()) items.push_back(item);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return items;
}

std::shared_ptr<const std::string> Shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

std::string TFeedAnswer::Head() const {
    std::string head = "HTTP/1.1 " + std::to_string(Status) + " " + StatusText(Status) + "\r\n";
    for (const auto& [name, value] : Headers) head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

std::string TFeedAnswer::Header(std::string_view name) const {
    // Names compare case-insensitively; an absent header and an empty value both give an empty
    // string.
    for (const auto& [n, value] : Headers)
        if (Lower(n) == Lower(name)) return value;
    return {};
}

TFeedAnswer PlainAnswer(int status, bool head) {
    TFeedAnswer answer;
    answer.Status = status;
    const std::string body = std::string(StatusText(status)) + "\n";
    if (status == 405) answer.Headers.emplace_back("Allow", "GET, HEAD");
    answer.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    // Content-Length is set even for HEAD, matching what GET would send.
    answer.Headers.emplace_back("Content-Length", std::to_string(body.size()));
    if (!head) {
        answer.Body.push_back(Shared(body));
        answer.BodySize = body.size();
    }
    return answer;
}

std::optional<std::string> FeedTokenOf(std::string_view path) {
    constexpr std::string_view head = "/feed/";
    if (!path.starts_with(head)) return std::nullopt;
    path.remove_prefix(head.size());
    const std::size_t slash = path.find('/');
    // The token is what lies between /feed/ and the next slash. It must be non-empty, and the rest
    // must be exactly kSchedulePath; otherwise there is no token.
    if (slash == std::string_view::npos || slash == 0 || path.substr(slash) != kSchedulePath) return std::nullopt;
    return std::string(path.substr(0, slash));
}

TFeedAnswer PrivateFeedAnswer(bool head) {
    // Built as for HEAD so that PlainAnswer adds no body; its Content-Length is then replaced by
    // this longer text's size.
    TFeedAnswer answer = PlainAnswer(401, true);
    const std::string body = "Unauthorized: this schedule is private. Ask the office's admin for your own address "
                             "(kuralo-server --feed-address NAME).\n";
    for (auto& [name, value] : answer.Headers)
        if (name == "Content-Length") value = std::to_string(body.size());
    if (!head) {
        answer.Body.push_back(Shared(body));
        answer.BodySize = body.size();
    }
    return answer;
}

std::string HttpDate(std::time_t time) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[40];
    // The modulo on each field keeps it within its printed width, so the text always fits the
    // 40-byte buffer.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday % 7], utc.tm_mday % 100,
                  months[utc.tm_mon % 12], (utc.tm_year + 1900) % 10000, utc.tm_hour % 100, utc.tm_min % 100,
                  utc.tm_sec % 100);
    return text;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
    // The three forms: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday,
    // 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Read as
    // words after the weekday: the month by its name, the time by its
    // colons, and of the two numbers the first is the day, the second the year.
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string> words;
    std::string word;
    // A trailing space is added so the last word is flushed by the same rule as the others.
    for (const char c : std::string(text) + " ") {
        if (c == ' ' || c == ',' || c == '-') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // For example, "Sun, 06 Nov 1994 08:49:37 GMT" splits into sun, 06, nov, 1994, 08:49:37 and
    // gmt. Word 0 is skipped as the weekday, which leaves month 10, time 8:49:37, and the numbers
    // 6 and 1994.
    if (words.size() < 5) return std::nullopt;
    int month = -1, hour = -1, minute = -1, second = -1;
    std::vector<int> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        const auto m = std::find(std::begin(months), std::end(months), w);
        int length = 0;
        if (m != std::end(months)) {
            month = static_cast<int>(m - std::begin(months));
        } else if (w.size() == 8 && std::sscanf(w.c_str(), "%2d:%2d:%2d%n", &hour, &minute, &second, &length) == 3 &&
                   length == 8) {
        } else if (w.size() <= 4 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Numbers have at most four digits, so stoi cannot overflow. Any other word shape
            // besides gmt rejects the date.
            numbers.push_back(std::stoi(w));
        } else if (w != "gmt") {
            return std::nullopt;
        }
    }
    if (numbers.size() != 2 || month < 0) return std::nullopt;
    int day = numbers[0], year = numbers[1];
    // Two-digit years: 94 becomes 1994, and 05 becomes 2005.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    // A date without a time word keeps hour at -1 and is refused here; a second of 60 is let
    // through for a leap second.
    if (day < 1 || day > 31 || year < 1970 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 60)
        return std::nullopt;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, unlike mktime.
    return ::timegm(&utc);
}

bool AcceptsGzip(std::string_view acceptEncoding) {
    // gzip (or x-gzip) with a weight above zero, or * when gzip is not named.
    std::optional<bool> named, any;
    for (const std::string_view item : ListItems(acceptEncoding)) {
        const std::size_t semicolon = item.find(';');
        const std::string coding = Lower(Trim(item.substr(0, semicolon)));
        bool weighted = true;
        if (semicolon != std::string_view::npos) {
            const std::string parameter = Lower(Trim(item.substr(semicolon + 1)));
            if (parameter.rfind("q=", 0) == 0) weighted = std::strtod(parameter.c_str() + 2, nullptr) > 0;
        }
        // The last gzip item wins. For example, "gzip;q=0, *" gives false, while "br, *;q=0.5"
        // gives true. A parameter that does not start with q= leaves the weight on, and an empty
        // header gives false.
        if (coding == "gzip" || coding == "x-gzip") named = weighted;
        else if (coding == "*") any = weighted;
    }
    return named ? *named : any.value_or(false);
}

bool ETagListMatches(std::string_view ifNoneMatch, std::string_view etag) {
    auto opaque = [](std::string_view tag) {
        // This is a weak comparison: the W/ prefix is dropped on both sides before comparing, and
        // * matches any tag.
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        return tag;
    };
    for (const std::string_view item : ListItems(ifNoneMatch))
        if (item == "*" || opaque(item) == opaque(etag)) return true;
    return false;
}

// A piece in gzip's form: deflate blocks that end byte-aligned and not
// last, so that the pieces of a text join into one stream.
struct TFeedService::TDeflated {
    // Cache entries are keyed by the piece's address, so this field tells whether the live piece
    // at that address is the one the blocks came from.
    std::weak_ptr<const TFeedPiece> Piece;  // whether the piece still lives
    std::shared_ptr<const std::string> Blocks;
    uLong Crc = 0;
    std::size_t Size = 0;
};

struct TFeedService::TZip {
    z_stream Stream{};
    bool Ready = false;
    // Negative window bits give raw deflate with no zlib wrapper; Gzipped writes the gzip framing
    // itself.
    TZip() { Ready = deflateInit2(&Stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~TZip() {
        if (Ready) deflateEnd(&Stream);
    }
    // The blocks of one text, kept at their own size (the room to write
    // them in is this object's, used again).
    std::string Blocks(const std::string& text) {
        deflateReset(&Stream);
        // The room is sized from deflateBound plus a margin so that one deflate call takes the
        // whole text; the result is cut to what was written.
        Room.resize(deflateBound(&Stream, static_cast<uLong>(text.size())) + 16);
        Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        Stream.avail_in = static_cast<uInt>(text.size());
        Stream.next_out = reinterpret_cast<Bytef*>(Room.data());
        Stream.avail_out = static_cast<uInt>(Room.size());
        // A sync flush ends on a byte boundary without a final block, which is what lets the
        // pieces be joined into one stream.
        deflate(&Stream, Z_SYNC_FLUSH);
        return std::string(Room.data(), Room.size() - Stream.avail_out);
    }
    std::string Room;
};

TFeedService::TFeedService(TOptions options)
    : FOptions(std::move(options)),
      FHolidayCalendar(FOptions.HolidayLines),
      FFeed(TCalendarHead{"くらろん！ 予定", "kuralo", true, FOptions.RefreshMinutes}),
      FZip(std::make_unique<TZip>()) {}

TFeedService::~TFeedService() = default;

void TFeedService::Renew(TVersion& version, std::shared_ptr<const TFeedText> text, std::time_t now) {
    if (version.Text) {
        const auto& a = version.Text->Pieces;
        const auto& b = text->Pieces;
        bool same = version.Text->Size == text->Size && a.size() == b.size();
        // Pieces are equal when they are the same object or hold the same text; an equal text
        // keeps its ETag and Last-Modified.
        for (std::size_t i = 0; same && i < a.size(); ++i) same = a[i] == b[i] || a[i]->Text == b[i]->Text;
        if (same) return;
    }
    char etag[64];
    // RunId makes the tags of different runs differ even when the counter gives the same number.
    // The Last-Modified step below turns a version stamped 1000 and renewed at now 1000 into 1001.
    std::snprintf(etag, sizeof etag, "W/\"%016llx-%llu\"", static_cast<unsigned long long>(FOptions.RunId),
                  static_cast<unsigned long long>(++FVersions));
    version.ETag = etag;
    // Later than the version before, by a second at least: a calendar that
    // asks "changed since" with the old time must not be told no.
    version.LastModified = version.Text ? std::max(now, version.LastModified + 1) : now;
    version.Text = std::move(text);
}

const TFeedService::TVersion& TFeedService::Schedule(const TScheduleStore& store, uint64_t generation,
                                                    std::time_t now) {
    if (!FBuilt || generation != FGeneration) {
        const std::string before = FSchedule.ETag;
        Renew(FSchedule, FFeed.Update(store, now), now);
        // FScheduleVersion moves only when the content changed, so persons' calendars are not
        // rebuilt for a generation that left the text as it was.
        if (FSchedule.ETag != before) ++FScheduleVersion;
        FBuilt = true;
        FGeneration = generation;
        // Pieces no text holds any more take their gzip form with them.
        for (auto at = FDeflated.begin(); at != FDeflated.end();)
            at = at->second->Piece.expired() ? FDeflated.erase(at) : std::next(at);
    }
    return FSchedule;
}

const TFeedService::TVersion& TFeedService::Person(const std::string& person, const TScheduleStore& store,
                                                  std::time_t now) {
    auto at = FPersons.find(person);
    if (at == FPersons.end()) {
        // When the set is full at 32, the entry with the smallest use stamp, the one asked for
        // longest ago, is dropped.
        if (FPersons.size() >= kMostPersons)
            FPersons.erase(std::min_element(FPersons.begin(), FPersons.end(), [](const auto& a, const auto& b) {
                return a.second.Used < b.second.Used;
            }));
        at = FPersons.emplace(person, TPerson{}).first;
    }
    TPerson& p = at->second;
    p.Used = ++FUses;
    // The calendar is rebuilt when never built or when the schedule's content has changed since
    // its last build; otherwise the kept version, with its ETag, is served.
    if (!p.Version.Text || p.Of != FScheduleVersion) {
        // A name code page 932 cannot hold is nobody's: an empty calendar.
        const std::string name = SjisExact(person).value_or(std::string());
        Renew(p.Version, FFeed.PersonFeed(store, name, {"くらろん！ 予定（" + person + "）", "kuralo", true,
                                                        FOptions.RefreshMinutes}),
              now);
        p.Of = FScheduleVersion;
    }
    return p.Version;
}

const TFeedService::TVersion& TFeedService::Holidays(std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    // Rebuilt once the local year turns, since the range of years it covers moves with the year.
    if (!FHolidays.Text || year != FHolidayYear) {
        // Last year to three years ahead, as the calendars mark them.
        auto piece = std::make_shared<TFeedPiece>();
        piece->Text = ScheduleICalendar(HolidayEntries(FHolidayCalendar, year - 1, year + 3), now,
                                        {"祝日", "holidays.kuralo", false, 24 * 60});
        auto text = std::make_shared<TFeedText>();
        text->Size = piece->Text.size();
        text->Pieces.push_back(std::move(piece));
        Renew(FHolidays, std::move(text), now);
        FHolidayYear = year;
    }
    return FHolidays;
}

std::vector<std::shared_ptr<const std::string>> TFeedService::Gzipped(const TFeedText& text) {
    std::vector<std::shared_ptr<const std::string>> parts;
    parts.reserve(text.Pieces.size() + 2);
    // The fixed gzip header is built once and shared by every gzip answer.
    static const auto header = Shared(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
    parts.push_back(header);
    uLong crc = crc32(0, nullptr, 0);
    for (const auto& piece : text.Pieces) {
        auto& deflated = FDeflated[piece.get()];
        // A cached entry is used only if its weak pointer still locks to this very piece; a new
        // piece at a reused address is deflated again.
        if (!deflated || deflated->Piece.lock() != piece) {
            deflated = std::make_unique<TDeflated>();
            deflated->Piece = piece;
            deflated->Blocks = Shared(FZip->Blocks(piece->Text));
            deflated->Crc = crc32(0, reinterpret_cast<const Bytef*>(piece->Text.data()),
                                  static_cast<uInt>(piece->Text.size()));
            deflated->Size = piece->Text.size();
        }
        // For example, with pieces A then B, the running CRC of A is combined with B's own CRC and
        // B's length. That gives the CRC of A followed by B without reading A again.
        crc = crc32_combine(crc, deflated->Crc, static_cast<z_off_t>(deflated->Size));
        parts.push_back(deflated->Blocks);
    }
    // The last block (empty), then the check and the length, least byte first.
    std::string end("\x03\x00", 2);
    // gzip's trailer holds the length modulo 2^32, which this cast gives.
    const auto size = static_cast<uint32_t>(text.Size);
    for (const uint32_t value : {static_cast<uint32_t>(crc), size})
        for (int shift = 0; shift < 32; shift += 8) end += static_cast<char>((value >> shift) & 0xFF);
    parts.push_back(Shared(std::move(end)));
    return parts;
}

void TFeedService::Prepare(const TScheduleStore& store, uint64_t generation, std::time_t now) {
    Schedule(store, generation, now);
}

TFeedAnswer TFeedService::Answer(const TFeedRequest& request, const TScheduleStore& store, uint64_t generation) {
    const bool head = request.Method == TFeedRequest::Head;
    const bool schedule = request.Path == kSchedulePath;
    // The path is checked before the method, so an unknown path gets 404 whatever the method; the
    // holidays path gets 404 when holidays are off.
    if (!schedule && !(FOptions.Holidays && request.Path == kHolidaysPath)) return PlainAnswer(404, head);
    if (request.Method == TFeedRequest::Other) return PlainAnswer(405, false);
    // Person names over 120 bytes are refused before any calendar is built or cached for them.
    if (request.Person.size() > kMostPersonBytes) return PlainAnswer(400, head);

    const TVersion* version = &Holidays(request.Now);
    if (schedule) {
        version = &Schedule(store, generation, request.Now);
        // A person query matters only on the schedule path; on the holidays path it is ignored.
        if (!request.Person.empty()) version = &Person(request.Person, store, request.Now);
    }
    TFeedAnswer answer;
    const bool gzip = AcceptsGzip(request.AcceptEncoding);
    // If-None-Match, when present, decides alone. If-Modified-Since is used only without it, and a
    // date that does not parse gives a full answer. For example, Last-Modified 1000 and a date
    // reading as 1000 give 304.
    const bool notModified =
        request.IfNoneMatch ? ETagListMatches(*request.IfNoneMatch, version->ETag)
                            : request.IfModifiedSince && ParseHttpDate(*request.IfModifiedSince) &&
                                  version->LastModified <= *ParseHttpDate(*request.IfModifiedSince);
    answer.Status = notModified ? 304 : 200;
    if (!notModified) {
        answer.Headers.emplace_back("Content-Type", "text/calendar; charset=utf-8");
        if (gzip) {
            answer.Body = Gzipped(*version->Text);
            answer.Headers.emplace_back("Content-Encoding", "gzip");
        } else {
            for (const auto& piece : version->Text->Pieces)
                answer.Body.emplace_back(piece, &piece->Text);  // shares the piece, copies nothing
        }
        for (const auto& part : answer.Body) answer.BodySize += part->size();
        // The length is computed before HEAD clears the body, so HEAD reports the length GET would
        // send; a 304 has neither Content-Type nor Content-Length.
        answer.Headers.emplace_back("Content-Length", std::to_string(answer.BodySize));
    }
    answer.Headers.emplace_back("ETag", version->ETag);
    answer.Headers.emplace_back("Last-Modified", HttpDate(version->LastModified));
    // Calendars come back for the schedule as it is now: each time they ask
    // whether it changed.
    answer.Headers.emplace_back("Cache-Control", "no-cache");
    // The body differs by Accept-Encoding, so caches must keep the two forms apart.
    answer.Headers.emplace_back("Vary", "Accept-Encoding");
    if (head || notModified) {
        answer.Body.clear();
        answer.BodySize = 0;
    }
    return answer;
}
