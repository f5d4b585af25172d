#include "schedule/Export.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

// A field that is a plain decimal number, nothing else.
bool ReadNumber(std::string_view field, int32_t& value) {
    if (field.empty() || field.size() > 9)
        return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && field[0] != '-';
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysOf(int32_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// A line of seven or more fields that names one day of one year: both years
// the same, a month and a day, no weekday rule. Years outside 1-9999 have no
// yyyy/mm/dd form and no calendar date.
bool ReadDatedEntry(const std::vector<std::string>& f, TDatedEntry& entry) {
    int32_t from = 0, to = 0, month = 0, day = 0;
    if (f.size() < 7 || !ReadNumber(f[0], from) || !ReadNumber(f[1], to) || from != to ||
        !ReadNumber(f[2], month) || !ReadNumber(f[3], day) || !f[4].empty() || !f[5].empty())
        return false;
    if (from < 1 || from > 9999 || month < 1 || month > 12 || day < 1 || day > DaysOf(from, month))
        return false;
    entry.Year = from;
    entry.Month = month;
    entry.Day = day;
    entry.Content = SjisToUtf8(f[6]);
    return true;
}

std::string CsvField(std::string_view text) {
    // A cell a spreadsheet would take for a formula (=, +, -, @, or a tab or
    // line break first) is made plain text with a leading apostrophe, so an
    // entry can never run as a formula in whoever opens the file.
    std::string safe;
    if (!text.empty() && std::string_view("=+-@\t\r\n").find(text.front()) != std::string_view::npos) {
        safe = "'" + std::string(text);
        text = safe;
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The last year libical takes as a valid date.
constexpr int32_t kICalendarLastYear = 3000;

// One line read as the list shows it: its date and text, when it names one
// day, and what orders it among the others.
struct TListedLine {
    bool Dated = false;
    TDatedEntry Entry;    // Line set, Occurrence not
    std::string ListLine;
    TTextKey Key;         // orders most list lines without comparing them whole
    std::vector<std::string> Events;  // the feed's event text for each occurrence of the line, once written
};

TListedLine ReadListedLine(const std::string& line) {
    TListedLine listed;
    const auto fields = CommaTextSplit(line);
    if (!ReadDatedEntry(fields, listed.Entry))
        return listed;
    listed.Dated = true;
    listed.Entry.Line = line;
    listed.ListLine = ListLineOfFields(fields);
    listed.Key = CompareTextKey(listed.ListLine);
    return listed;
}

struct TListedRef {
    TListedLine* Listed;
    int Occurrence;
    std::size_t Index;  // in file order
};

// The list's order: CompareText of the list lines, equal ones in file order.
bool ListedBefore(const TListedRef& a, const TListedRef& b) {
    if (a.Listed->Key != b.Listed->Key)
        return a.Listed->Key < b.Listed->Key;
    const int c = a.Listed == b.Listed ? 0 : CompareText(a.Listed->ListLine, b.Listed->ListLine);
    return c != 0 ? c < 0 : a.Index < b.Index;
}

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

std::string AsText(icalcomponent* component) {
    char* text = icalcomponent_as_ical_string_r(component);
    std::string result = text ? text : "";
    icalmemory_free_buffer(text);
    return result;
}

// The dated entries of `count` lines, line(i) giving each, in the list's order.
template <typename TLineAt>
std::vector<TDatedEntry> DatedEntriesOf(std::size_t count, TLineAt line) {
    std::vector<TListedLine> read;
    std::vector<TListedRef> listed;
    std::unordered_map<std::string_view, int> seen;  // equal lines so far
    seen.reserve(count);
    read.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = line(i);
        const int occurrence = seen[text]++;
        read.push_back(ReadListedLine(text));
        if (read.back().Dated)
            listed.push_back({&read.back(), occurrence, i});
    }
    std::sort(listed.begin(), listed.end(), ListedBefore);
    std::vector<TDatedEntry> entries;
    entries.reserve(listed.size());
    for (const TListedRef& item : listed) {
        TDatedEntry& e = entries.emplace_back(std::move(item.Listed->Entry));
        e.Occurrence = item.Occurrence;
    }
    return entries;
}

}  // namespace

std::vector<TDatedEntry> DatedEntries(const std::vector<std::string>& storeLines) {
    return DatedEntriesOf(storeLines.size(), [&](std::size_t i) -> const std::string& { return storeLines[i]; });
}

std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store) {
    return DatedEntriesOf(static_cast<std::size_t>(store.Count()),
                          [&](std::size_t i) -> const std::string& { return store.Strings(static_cast<int>(i)); });
}

std::string ScheduleCsv(const std::vector<TDatedEntry>& entries) {
    std::string csv = "\xEF\xBB\xBF" "日付,内容\r\n";
    char date[16];
    for (const TDatedEntry& e : entries) {
        std::snprintf(date, sizeof date, "%04d/%02d/%02d", static_cast<int>(e.Year), e.Month, e.Day);
        csv.append(date).append(",").append(CsvField(e.Content)).append("\r\n");
    }
    return csv;
}

std::string EntryUid(std::string_view entryLine, int occurrence, std::string_view domain) {
    // FNV-1a over the line's bytes: fixed here, so ids stay the same across
    // builds and machines.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : entryLine) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char uid[48];
    std::snprintf(uid, sizeof uid, "%016llx-%d@", static_cast<unsigned long long>(hash), occurrence);
    return uid + std::string(domain);
}

namespace {

// The calendar object's text around its events: what comes before the first
// event and what comes after the last.
std::pair<std::string, std::string> CalendarShell(const TCalendarHead& head) {
    TComponent calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Kuralo//Kuralo schedule//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    if (!head.Name.empty()) {
        icalproperty* name = icalproperty_new_x(head.Name.c_str());
        icalproperty_set_x_name(name, "X-WR-CALNAME");
        icalcomponent_add_property(calendar.get(), name);
    }
    const std::string shell = AsText(calendar.get());
    const std::size_t close = shell.rfind("END:VCALENDAR");
    return {shell.substr(0, close), shell.substr(close)};
}

}  // namespace

// Writes events one at a time through one event whose properties take each
// entry's values in turn: the same text as a tree of every event written at
// once, without building and freeing that tree.
class TEventWriter {
public:
    explicit TEventWriter(std::string domain) : Domain(std::move(domain)), Event(icalcomponent_new(ICAL_VEVENT_COMPONENT)) {
        Uid = icalproperty_new_uid("");
        Stamp = icalproperty_new_dtstamp(icaltime_null_time());
        Start = icalproperty_new_dtstart(icaltime_null_date());
        End = icalproperty_new_dtend(icaltime_null_date());
        Summary = icalproperty_new_summary("");
        for (icalproperty* p : {Uid, Stamp, Start, End, Summary, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT)})
            icalcomponent_add_property(Event.get(), p);
    }
    // Empty for an entry after the year 3000: libical writes a later date as
    // 00000000, which no calendar reads, so it is left out like a rule with
    // no single date.
    std::string Write(const TDatedEntry& e, int occurrence, std::time_t stamp) {
        if (e.Year > kICalendarLastYear)
            return {};
        icaltimetype day = icaltime_null_date();
        day.year = e.Year;
        day.month = e.Month;
        day.day = e.Day;
        icaltimetype next = day;
        icaltime_adjust(&next, 1, 0, 0, 0);
        icalproperty_set_uid(Uid, EntryUid(e.Line, occurrence, Domain).c_str());
        if (!LastStamp || stamp != *LastStamp) {
            icalproperty_set_dtstamp(Stamp, icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone()));
            LastStamp = stamp;
        }
        icalproperty_set_dtstart(Start, day);
        icalproperty_set_dtend(End, next);
        icalproperty_set_summary(Summary, e.Content.c_str());
        if (next.year <= kICalendarLastYear)
            return AsText(Event.get());
        // An all-day event without an end lasts its one day: the end is left
        // out where libical could not write it (3000-12-31).
        icalcomponent_remove_property(Event.get(), End);
        std::string text = AsText(Event.get());
        icalcomponent_add_property(Event.get(), End);
        return text;
    }

private:
    std::string Domain;
    TComponent Event;
    icalproperty *Uid, *Stamp, *Start, *End, *Summary;  // owned by Event
    std::optional<std::time_t> LastStamp;  // what Stamp holds
};

std::string ScheduleICalendar(const std::vector<TDatedEntry>& entries, std::time_t stamp,
                              const TCalendarHead& head) {
    const auto [begin, end] = CalendarShell(head);
    std::string result = begin;
    result.reserve(entries.size() * 256 + begin.size() + end.size());
    TEventWriter writer(head.UidDomain);
    for (const TDatedEntry& e : entries)
        result += writer.Write(e, e.Occurrence, stamp);
    result += end;
    return result;
}

TICalendarFeed::TICalendarFeed(TCalendarHead head) : Head(std::move(head)) {}

struct TICalendarFeed::TCache {
    std::unordered_map<std::string, TListedLine> Lines;  // every line of the last build, read
};

TICalendarFeed::~TICalendarFeed() = default;

std::string TICalendarFeed::Build(const TScheduleStore& store, std::time_t now) {
    if (!Writer)
        Writer = std::make_unique<TEventWriter>(Head.UidDomain);
    // Lines still there move over from the last build (nodes, not copies);
    // only new lines are read, only new entries written.
    auto cache = std::make_unique<TCache>();
    const std::size_t count = static_cast<std::size_t>(store.Count());
    cache->Lines.reserve(count);
    std::unordered_map<std::string_view, int> seen;  // equal lines so far
    seen.reserve(count);
    std::vector<TListedRef> listed;
    listed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& line = store.Strings(static_cast<int>(i));
        auto at = cache->Lines.find(line);
        if (at == cache->Lines.end()) {
            auto old = Cache ? Cache->Lines.find(line) : decltype(at)();
            if (Cache && old != Cache->Lines.end())
                at = cache->Lines.insert(Cache->Lines.extract(old)).position;
            else
                at = cache->Lines.emplace(line, ReadListedLine(line)).first;
        }
        const int occurrence = seen[at->first]++;
        if (at->second.Dated)
            listed.push_back({&at->second, occurrence, i});
    }
    std::sort(listed.begin(), listed.end(), ListedBefore);

    const auto [begin, end] = CalendarShell(Head);
    std::string result = begin;
    result.reserve(std::max(LastSize, listed.size() * 256) + 4096);
    for (const TListedRef& item : listed) {
        std::vector<std::string>& events = item.Listed->Events;
        const auto occurrence = static_cast<std::size_t>(item.Occurrence);
        if (events.size() <= occurrence)
            events.resize(occurrence + 1);
        if (events[occurrence].empty())
            events[occurrence] = Writer->Write(item.Listed->Entry, item.Occurrence, now);
        result += events[occurrence];
    }
    result += end;
    Cache = std::move(cache);
    LastSize = result.size();
    return result;
}

std::vector<TDatedEntry> HolidayEntries(const THolidayCalendar& holidays, int32_t fromYear, int32_t toYear) {
    std::vector<TDatedEntry> entries;
    for (int32_t year = fromYear; year <= toYear; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysOf(year, month); ++day) {
                const auto m = static_cast<uint8_t>(month), d = static_cast<uint8_t>(day);
                if (!(holidays.GetDayKinds(year, m, d) & (dkHoliday | dkFurikae)))
                    continue;
                std::string names;
                for (const std::string& name : CommaTextSplit(holidays.GetDayNames(year, m, d)))
                    names += (names.empty() ? "" : Sjis(u8"・")) + name;
                TDatedEntry entry;
                entry.Year = year;
                entry.Month = month;
                entry.Day = day;
                entry.Content = SjisToUtf8(names);
                entry.Line = CommaTextJoin({std::to_string(year), std::to_string(year), std::to_string(month),
                                            std::to_string(day), "", "", names});
                entries.push_back(std::move(entry));
            }
    return entries;
}

void ExportScheduleFile(const std::string& scheduleFile, const std::string& target, TExportFormat format,
                        std::time_t stamp) {
    TScheduleStore store;
    store.LoadFromFile(scheduleFile);
    const auto entries = DatedEntries(store);
    WriteFileAtomic(target, format == TExportFormat::Csv ? ScheduleCsv(entries) : ScheduleICalendar(entries, stamp));
}
