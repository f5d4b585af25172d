/*
 * Serves the page's files and its month API, and turns the page's edit requests into schedule
 * changes. Requests reach TPageService::Answer, which sends /api/ paths through ParseMonthQuery
 * and MonthJson and all other paths to the files in the options. MakePageEdit turns a delete,
 * modify or add request into TSyncChange entries, checking dates with ParseIsoDate and building
 * lines with EntryLineFor. Store text is code page 932 and becomes UTF-8 only when written into
 * JSON through JsonString. PageAnswer and AddSecurityHeaders put the same security headers on
 * answers built here and elsewhere.
 */
#include "server/web/PageApi.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>

#include "calendar/DayRules.h"
#include "calendar/OldDates.h"
#include "platform/base/DayNumber.h"
#include "net/Messages.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryRules.h"
#include "schedule/ScheduleStore.h"
#include "server/sync/ServerRules.h"

namespace {

// Far beyond "y=2026&m=12" and a cache-buster, short enough to refuse a
// query that is no month.
constexpr std::size_t kMostQueryBytes = 256;

// Scripts, styles, images and requests only from the page's own address;
// nothing inline, no plugin, no frame around it, no form sent elsewhere.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "font-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// A plain decimal number of at most `digits` digits, no sign or blank.
std::optional<int> Digits(std::string_view text, std::size_t digits) {
    // The size check comes first, so at most `digits` digits reach from_chars and a four-digit
    // value cannot overflow an int. For example, "07" gives 7, while "7a", "-5" and "" give
    // nothing.
    if (text.empty() || text.size() > digits) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    return value;
}

// Pads one digit with a zero: 4 gives "04", and 12 stays "12".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string IsoDate(int32_t y, int m, int d) {
    std::string year = std::to_string(y);
    // Years below four digits are padded, so 987 gives "0987-..."; longer years stay as they are.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

// Names (code page 932) as a JSON array of UTF-8 strings; empty names show
// nothing in a view and are left out.
void AppendNames(std::string& json, const std::vector<std::string>& names) {
    // The `first` flag places commas only between names actually written, so {"", "a"} gives ["a"]
    // with no leading comma.
    json += '[';
    bool first = true;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (!first) json += ',';
        first = false;
        json += JsonString(SjisToUtf8(name));
    }
    json += ']';
}

std::vector<std::string> EntriesOf(const TScheduleStore& store, int32_t y, int m, int d) {
    std::vector<std::string> names;
    // The day's names come from the store's rules, still in code page 932; AppendNames converts
    // them.
    store.Rules().AppendNames(y, static_cast<uint8_t>(m), static_cast<uint8_t>(d), names);
    return names;
}

struct TListed {
    int Day = 0;  // 0: its day does not read as one of the month's
    int Position = 0;
    std::string Text;  // the line's text field
};

// The list lines of a month: those that begin with its year and month as
// the list writes them ("2026年04月"), and for a hand-written line without
// the zero ("2026年4月") too. In the order of their days, lines of one day
// in the list's order.
std::vector<TListed> MonthListLines(const TScheduleStore& store, int32_t y, int m) {
    // For y=2026, m=4 the prefixes are "2026年04月" and "2026年4月"; for m=12 only "2026年12月", since
    // the two forms would be the same.
    const std::string year = std::to_string(y) + Sjis(u8"年"), of = Sjis(u8"月");
    std::vector<std::string> prefixes{year + TwoDigits(m) + of};
    if (m < 10) prefixes.push_back(year + std::to_string(m) + of);
    const int days = DaysInMonth(y, static_cast<uint8_t>(m));
    std::vector<TListed> listed;
    // The list is in CompareText order: the lines that begin with a prefix
    // of digits and kanji follow one another from its place.
    for (const std::string& prefix : prefixes) {
        // Starts at the first list position not below the prefix and stops at the first line
        // without it; the list's sort order keeps all lines with one prefix together.
        for (int p = store.ListLowerBound(prefix); p < store.ListCount(); ++p) {
            if (!store.ListLine(p).starts_with(prefix)) break;
            const std::vector<std::string> fields = CommaTextSplit(store.ListedEntry(p).Line);
            // Field 3 is read as the day and field 6 as the text; a day outside 1..days, such as
            // "31" in April, or a line with too few fields is kept with day 0.
            const std::optional<int> day = fields.size() > 3 ? Digits(fields[3], 2) : std::nullopt;
            listed.push_back({day && *day >= 1 && *day <= days ? *day : 0, p, fields.size() > 6 ? fields[6] : ""});
        }
    }
    // Day 0 sorts as 99, so unreadable days go last. The sort is stable, so lines of one day keep
    // list order, and zero-padded lines come before hand-written lines of the same day.
    std::stable_sort(listed.begin(), listed.end(), [](const TListed& a, const TListed& b) {
        return (a.Day == 0 ? 99 : a.Day) < (b.Day == 0 ? 99 : b.Day);
    });
    return listed;
}

std::shared_ptr<const std::string> Shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Content-Length is the body's size even for HEAD, so HEAD reports the length a GET would send;
// the body itself is attached only when `head` is false.
TFeedAnswer PageAnswer(int status, std::string contentType, std::string body, bool head, bool api) {
    TFeedAnswer answer;
    answer.Status = status;
    if (status == 405) answer.Headers.emplace_back("Allow", "GET, HEAD");
    answer.Headers.emplace_back("Content-Type", std::move(contentType));
    answer.Headers.emplace_back("Content-Length", std::to_string(body.size()));
    // The page's files are asked again each time (small, and a new server
    // may bring new ones); what the API answers is never kept.
    answer.Headers.emplace_back("Cache-Control", api ? "no-store" : "no-cache");
    answer.Headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
    answer.Headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.Headers.emplace_back("X-Frame-Options", "DENY");
    answer.Headers.emplace_back("Referrer-Policy", "no-referrer");
    if (!head) {
        answer.BodySize = body.size();
        answer.Body.push_back(Shared(std::move(body)));
    }
    return answer;
}

TFeedAnswer JsonAnswer(int status, std::string json, bool head) {
    return PageAnswer(status, "application/json; charset=utf-8", std::move(json), head, true);
}

// The message goes through JsonString, so it cannot break the {"error": ...} object.
TFeedAnswer JsonError(int status, std::string_view message, bool head) {
    return JsonAnswer(status, "{\"error\":" + JsonString(message) + "}", head);
}

// A date as the page sends it: 2026-12-24, in the months the page shows.
std::optional<TCivilDate> ParseIsoDate(std::string_view text) {
    // "2026-12-24" passes the shape check; each part must be plain digits, the year must be in the
    // page's range, and the date must exist, so "2026-02-30" is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::optional<int> y = Digits(text.substr(0, 4), 4), m = Digits(text.substr(5, 2), 2),
                             d = Digits(text.substr(8, 2), 2);
    if (!y || !m || !d || *y < kPageFirstYear || *y > kPageLastYear ||
        !IsValidDate(*y, static_cast<uint8_t>(*m), static_cast<uint8_t>(*d)))
        return std::nullopt;
    return TCivilDate{*y, *m, *d};
}

std::string DateError(std::string_view what) {
    return std::string(what) + "の日付が正しくありません（" + std::to_string(kPageFirstYear) + "年から" +
           std::to_string(kPageLastYear) + "年までの日付を選んでください）。";
}

// The entry line for a person and a content on a day, as the entry dialog
// makes it, or its refusal in the dialog's words.
std::string EntryLineFor(const std::string& person, const std::string& content, TCivilDate day,
                         std::string& error) {
    // Half-width commas and blanks are made full-width, as the dialog does while they are typed.
    const TEntryCheck check = CheckTypedEntry(person, content);
    // Callers treat an empty return as a refusal, with `error` holding the message from the check.
    if (check.Fault) {
        error = check.Fault->Message;
        return {};
    }
    const std::optional<std::string> sjis = SjisExact(check.Person + check.Content);
    std::string line = MakeEntryLine(day.Year, day.Month, day.Day, *sjis);
    // The server's own check of what goes to every program.
    if (!RefusalReason(AddMessage(line)).empty()) {
        error = "この予定は登録できません。";
        return {};
    }
    return line;
}

// The entry line a list line from the page stands for.
std::optional<std::string> EntryOfListLine(const std::string& utf8, std::string& error) {
    const std::optional<std::string> sjis = SjisExact(utf8);
    // No list line holds a control byte (a NUL would even cut the entry line short).
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
    // Refuses text that does not convert exactly to code page 932, text outside 15 to 14 +
    // ListTextMaxBytes bytes, and text holding any byte below 0x20.
    if (!sjis || sjis->size() < 15 || sjis->size() > 14 + ListTextMaxBytes ||
        std::any_of(sjis->begin(), sjis->end(), control)) {
        error = "変更する予定の指定（line）が正しくありません。";
        return std::nullopt;
    }
    return EntryLineOfListLine(*sjis);
}

}  // namespace

// A header the answer already carries is left alone, so the answer's own value wins.
// Strict-Transport-Security has a null value over http, and null values are skipped.
void AddSecurityHeaders(TFeedAnswer& answer, bool https) {
    const std::pair<const char*, const char*> headers[] = {
        {"Content-Security-Policy", kContentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        // A browser that came once over https comes back only so, for a year.
        {"Strict-Transport-Security", https ? "max-age=31536000" : nullptr},
    };
    for (const auto& [name, value] : headers)
        if (value && answer.Header(name).empty()) answer.Headers.emplace_back(name, value);
}

TFeedAnswer PageJsonAnswer(int status, std::string json, bool head) { return JsonAnswer(status, std::move(json), head); }
TFeedAnswer PageJsonError(int status, std::string_view message, bool head) { return JsonError(status, message, head); }

// Answers only once the whole head has arrived and only for POST /api/; with no Content-Length it
// returns false. Any Content-Length that is not plain digits, does not fit int64, or exceeds
// `most` returns true: with most 65536, "70000", "-1" or "+5" all give true.
bool ApiBodyTooLarge(std::string_view received, int64_t most) {
    const std::size_t end = received.find("\r\n\r\n");
    if (end == std::string_view::npos || !received.starts_with("POST /api/")) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const auto trim = [&](std::string_view s) {
        while (!s.empty() && blank(s.front())) s.remove_prefix(1);
        while (!s.empty() && blank(s.back())) s.remove_suffix(1);
        return s;
    };
    std::string_view head = received.substr(0, end);
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        const std::string_view line = head.substr(0, lf);
        // A last line with no LF ends the loop by emptying `head`.
        head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
        const std::size_t colon = line.find(':');
        // Lines without a colon, such as the request line, are skipped.
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon));
        constexpr std::string_view kLength = "content-length";
        if (name.size() != kLength.size() ||
            !std::equal(name.begin(), name.end(), kLength.begin(),
                        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
            continue;
        // Digits alone: a sign, a blank inside or a number past int64 is no length.
        const std::string_view value = trim(line.substr(colon + 1));
        int64_t length = 0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (value.empty() || value.front() == '-' || error != std::errc() || stop != value.data() + value.size() ||
            length > most)
            return true;
    }
    return false;
}

bool FromAnotherSite(const TPageRequest& request, bool requireOrigin) {
    // A Sec-Fetch-Site other than same-origin or none is foreign whatever Origin says.
    if (!request.SecFetchSite.empty() && request.SecFetchSite != "same-origin" && request.SecFetchSite != "none")
        return true;
    if (request.Origin.empty()) return requireOrigin;
    return request.Origin != "http://" + request.Host && request.Origin != "https://" + request.Host;
}

// Delete gives one Delete change of the old line, Modify one Replace with the new line and the old
// one, and any other action gives Add changes over a range of days. On every error path `Error` is
// set and `Changes` is left empty.
TPageEdit MakePageEdit(const TPageEditRequest& request) {
    TPageEdit edit;
    if (request.Action == TPageEditRequest::Delete) {
        if (const std::optional<std::string> old = EntryOfListLine(request.Line, edit.Error))
            edit.Changes.push_back({TSyncChange::Delete, *old, {}});
        return edit;
    }
    if (request.Action == TPageEditRequest::Modify) {
        const std::optional<std::string> old = EntryOfListLine(request.Line, edit.Error);
        if (!old) return edit;
        const std::optional<TCivilDate> day = ParseIsoDate(request.Date);
        if (!day) {
            edit.Error = DateError("予定");
            return edit;
        }
        std::string line = EntryLineFor(request.Person, request.Text, *day, edit.Error);
        if (!line.empty()) edit.Changes.push_back({TSyncChange::Replace, std::move(line), *old});
        return edit;
    }
    const std::optional<TCivilDate> from = ParseIsoDate(request.From);
    // An empty To means a single day, From itself.
    const std::optional<TCivilDate> to = request.To.empty() ? from : ParseIsoDate(request.To);
    if (!from || !to) {
        edit.Error = DateError(!from ? "開始" : "終了");
        return edit;
    }
    const int32_t first = DayNumberFromDate(from->Year, static_cast<uint8_t>(from->Month), static_cast<uint8_t>(from->Day));
    const int32_t last = DayNumberFromDate(to->Year, static_cast<uint8_t>(to->Month), static_cast<uint8_t>(to->Day));
    if (last < first) {
        edit.Error = "終了日が開始日より前です。";
        return edit;
    }
    // The range holds last - first + 1 days, so this allows at most kMostPageSpanDays days.
    if (last - first >= kMostPageSpanDays) {
        edit.Error = "一度に登録できるのは" + std::to_string(kMostPageSpanDays) + "日までです。";
        return edit;
    }
    for (int32_t j = first; j <= last; ++j) {
        int32_t y = 0;
        uint8_t m = 0, d = 0;
        DateFromDayNumber(j, y, m, d);
        std::string line = EntryLineFor(request.Person, request.Text, {y, m, d}, edit.Error);
        // One refused day clears every line made so far, so a range is added whole or not at all.
        if (line.empty()) {
            edit.Changes.clear();
            return edit;
        }
        edit.Changes.push_back({TSyncChange::Add, std::move(line), {}});
    }
    return edit;
}

std::vector<std::string> PeopleOf(const TScheduleStore& store, const std::vector<std::string>& shortcuts,
                                  std::size_t most) {
    // The map keeps one count per person in code page 932 byte order.
    std::map<std::string, int> counts;
    for (int p = 0; p < store.ListCount(); ++p) {
        const std::string content = ListLineContent(store.ListLine(p));
        for (const std::string& word : shortcuts) {
            // Content equal to the word alone is skipped, since it leaves no person.
            if (word.empty() || content.size() <= word.size() || !content.ends_with(word)) continue;
            std::string person = content.substr(0, content.size() - word.size());
            // A cut through a double-byte character is no name.
            std::size_t at = 0;
            while (at < person.size()) at += CharLength(person, at);
            if (at == person.size()) ++counts[std::move(person)];
            // Only the first shortcut that ends the content is tried, whether or not its cut gave
            // a name.
            break;
        }
    }
    std::vector<std::pair<int, std::string>> ranked;
    for (auto& [name, count] : counts) ranked.emplace_back(-count, name);
    // Sorting by negated count puts the most used names first, with ties in byte order of the
    // name.
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranked.size() && names.size() < most; ++i) names.push_back(SjisToUtf8(ranked[i].second));
    return names;
}

// "y=2026&m=4&_=123" gives 2026/4, with the unknown key ignored. An empty query means the current
// month, a key given twice is refused, and values are taken as they stand with no percent
// decoding.
TMonthQuery ParseMonthQuery(std::string_view query) {
    TMonthQuery result;
    if (query.size() > kMostQueryBytes) {
        result.Error = "問い合わせが長すぎます。";
        return result;
    }
    std::optional<std::string_view> year, month;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const std::size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        // An item without '=' gets an empty value, which Digits later refuses.
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
        std::optional<std::string_view>* slot = key == "y" ? &year : key == "m" ? &month : nullptr;
        if (!slot) continue;  // a cache-buster or the like
        if (*slot) {
            result.Error = key == "y" ? "年（y）が2回指定されています。" : "月（m）が2回指定されています。";
            return result;
        }
        *slot = value;
    }
    if (!year && !month) {
        result.Current = true;
        return result;
    }
    if (!year || !month) {
        result.Error = "年（y）と月（m）を指定してください。例: /api/month?y=2026&m=12";
        return result;
    }
    // Digits refuses a sign, so "-1" and "+1" fail here and do not reach the range check.
    const std::optional<int> y = Digits(*year, 4);
    if (!y || *y < kPageFirstYear || *y > kPageLastYear) {
        result.Error = "年（y）は" + std::to_string(kPageFirstYear) + "から" + std::to_string(kPageLastYear) +
                       "までの数字で指定してください。";
        return result;
    }
    const std::optional<int> m = Digits(*month, 2);
    if (!m || *m < 1 || *m > 12) {
        result.Error = "月（m）は1から12までの数字で指定してください。";
        return result;
    }
    result.Year = *y;
    result.Month = *m;
    return result;
}

std::string JsonString(std::string_view utf8) {
    static const char* const hex = "0123456789abcdef";
    std::string json;
    json.reserve(utf8.size() + 2);
    json += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+2028 and U+2029 end a line in older JavaScript.
        const bool separator = c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                               (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8;
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
            json += "\\u00";
            json += hex[c >> 4];
            json += hex[c & 15];
        } else if (separator) {
            json += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            json += static_cast<char>(c);
        }
    }
    json += '"';
    return json;
}

// Holidays are read from the lines given in the options.
TPageService::TPageService(TOptions options) : FOptions(std::move(options)), FHolidays(FOptions.HolidayLines) {}

bool TPageService::Serves(std::string_view path) const {
    // Every /api/ path is claimed, so an unknown one gets a JSON 404 from Answer.
    if (path.starts_with("/api/")) return true;
    return std::any_of(FOptions.Files.begin(), FOptions.Files.end(),
                       [&](const TPageFile& file) { return file.Path == path; });
}

// Checks run in order: path, then method, then a foreign site, then the query. A 405 is always
// sent with its body, even for HEAD.
TFeedAnswer TPageService::Answer(const TPageRequest& request, const TScheduleStore& store, TCivilDate today) const {
    const bool head = request.Method == TFeedRequest::Head;
    if (request.Path.starts_with("/api/")) {
        if (request.Path != kMonthApiPath) return JsonError(404, "このアドレスの機能はありません。", head);
        if (request.Method == TFeedRequest::Other) return JsonError(405, "この方法では問い合わせできません。", false);
        if (FromAnotherSite(request))
            return JsonError(403, "ほかのサイトのページからの問い合わせにはお答えしません。", head);
        TMonthQuery month = ParseMonthQuery(request.Query);
        if (!month.Error.empty()) return JsonError(400, month.Error, head);
        if (month.Current) {
            // A clock outside the page's years still yields a month the page can show: the year is
            // clamped to kPageFirstYear..kPageLastYear.
            month.Year = std::clamp(today.Year, kPageFirstYear, kPageLastYear);
            month.Month = std::clamp(today.Month, 1, 12);
        }
        return JsonAnswer(200, MonthJson(month.Year, month.Month, store, today), head);
    }
    const auto file = std::find_if(FOptions.Files.begin(), FOptions.Files.end(),
                                   [&](const TPageFile& f) { return f.Path == request.Path; });
    if (file == FOptions.Files.end()) return PageAnswer(404, "text/plain; charset=utf-8", "Not Found\n", head, false);
    if (request.Method == TFeedRequest::Other)
        return PageAnswer(405, "text/plain; charset=utf-8", "Method Not Allowed\n", false, false);
    return PageAnswer(200, file->ContentType, file->Body, head, false);
}

// Writes the JSON in one pass: the month, today's entries, one object per day, then the month's
// list lines.
std::string TPageService::MonthJson(int32_t year, int month, const TScheduleStore& store, TCivilDate today) const {
    const THolidaySwitches switches;
    const auto m8 = static_cast<uint8_t>(month);
    std::string json = "{\"year\":" + std::to_string(year) + ",\"month\":" + std::to_string(month) +
                       ",\"rokuyo\":" + (FOptions.Rokuyo ? "true" : "false");
    // Today's entries whatever month is asked, for the band at the top.
    json += ",\"today\":{\"date\":\"" + IsoDate(today.Year, today.Month, today.Day) + "\",\"entries\":";
    // An invalid today gives an empty entry list for the band rather than asking the store.
    AppendNames(json, IsValidDate(today.Year, static_cast<uint8_t>(today.Month), static_cast<uint8_t>(today.Day))
                          ? EntriesOf(store, today.Year, today.Month, today.Day)
                          : std::vector<std::string>());
    json += "},\"days\":[";
    const int days = DaysInMonth(year, m8);
    for (int d = 1; d <= days; ++d) {
        const auto d8 = static_cast<uint8_t>(d);
        const int32_t j = DayNumberFromDate(year, m8, d8);
        const TDayKinds kinds = FHolidays.GetDayKinds(year, m8, d8, switches);
        // A holiday or substitute holiday wins over Sunday, and Sunday wins over Saturday.
        const char* kind = (kinds & (dkHoliday | dkFurikae)) ? "holiday"
                           : (kinds & dkSunday)              ? "sunday"
                           : (kinds & dkSaturday)            ? "saturday"
                                                             : "weekday";
        if (d > 1) json += ',';
        // "weekday" is WeekdayOfDay minus one.
        json += "{\"day\":" + std::to_string(d) + ",\"weekday\":" + std::to_string(WeekdayOfDay(j) - 1) +
                ",\"kind\":\"" + kind + "\",\"holidays\":";
        AppendNames(json, CommaTextSplit(FHolidays.GetDayNames(year, m8, d8, switches)));
        // Each day carries a "rokuyo" field only when the option is on, and its value is null when
        // RokuyoOfDay gives 0.
        if (FOptions.Rokuyo) {
            const uint8_t rokuyo = RokuyoOfDay(j);
            json += ",\"rokuyo\":" + (rokuyo ? JsonString(RokuyoNames[rokuyo]) : std::string("null"));
        }
        const bool isToday = year == today.Year && month == today.Month && d == today.Day;
        json += std::string(",\"today\":") + (isToday ? "true" : "false") + ",\"entries\":";
        AppendNames(json, EntriesOf(store, year, month, d));
        json += '}';
    }
    json += "],\"list\":[";
    bool first = true;
    for (const TListed& listed : MonthListLines(store, year, month)) {
        if (!first) json += ',';
        first = false;
        // "day" is null for a line whose day did not read. "line" is the whole list line in UTF-8,
        // the form EntryOfListLine takes back for a delete or modify.
        json += "{\"day\":" + (listed.Day ? std::to_string(listed.Day) : std::string("null")) +
                ",\"text\":" + JsonString(SjisToUtf8(listed.Text)) +
                ",\"line\":" + JsonString(SjisToUtf8(store.ListLine(listed.Position))) + '}';
    }
    json += "]}";
    return json;
}
