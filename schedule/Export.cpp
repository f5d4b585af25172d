#include "schedule/Export.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>

#include "calendar/DayRules.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Sjis.h"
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

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

}  // namespace

std::vector<TDatedEntry> DatedEntries(const std::vector<std::string>& storeLines) {
    struct TListed {
        std::string ListLine;
        TDatedEntry Entry;
    };
    std::vector<TListed> listed;
    std::map<std::string, int, std::less<>> seen;  // equal lines so far
    for (const std::string& line : storeLines) {
        const int occurrence = seen[line]++;
        const auto fields = CommaTextSplit(line);
        TListed item;
        if (!ReadDatedEntry(fields, item.Entry))
            continue;
        item.ListLine = ListLineOfFields(fields);
        item.Entry.Line = line;
        item.Entry.Occurrence = occurrence;
        listed.push_back(std::move(item));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const TListed& a, const TListed& b) {
        return CompareText(a.ListLine, b.ListLine) < 0;
    });
    std::vector<TDatedEntry> entries;
    entries.reserve(listed.size());
    for (TListed& item : listed)
        entries.push_back(std::move(item.Entry));
    return entries;
}

std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store) { return DatedEntries(store.Lines()); }

std::string ScheduleCsv(const std::vector<TDatedEntry>& entries) {
    std::string csv = "\xEF\xBB\xBF" "日付,内容\r\n";
    char date[16];
    for (const TDatedEntry& e : entries) {
        std::snprintf(date, sizeof date, "%04d/%02d/%02d", static_cast<int>(e.Year), e.Month, e.Day);
        csv.append(date).append(",").append(CsvField(e.Content)).append("\r\n");
    }
    return csv;
}

std::string EntryUid(std::string_view entryLine, int occurrence) {
    // FNV-1a over the line's bytes: fixed here, so ids stay the same across
    // builds and machines.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : entryLine) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char uid[64];
    std::snprintf(uid, sizeof uid, "%016llx-%d@kuralo", static_cast<unsigned long long>(hash), occurrence);
    return uid;
}

std::string ScheduleICalendar(const std::vector<TDatedEntry>& entries, std::time_t stamp) {
    TComponent calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Kuralo//Kuralo schedule//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype dtstamp = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    for (const TDatedEntry& e : entries) {
        // libical writes a later date as 00000000, which no calendar reads:
        // such an entry is left out like a rule with no single date.
        if (e.Year > kICalendarLastYear)
            continue;
        icaltimetype start = icaltime_null_date();
        start.year = e.Year;
        start.month = e.Month;
        start.day = e.Day;
        icaltimetype end = start;
        icaltime_adjust(&end, 1, 0, 0, 0);
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(EntryUid(e.Line, e.Occurrence).c_str()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        // An all-day event without an end lasts its one day: the end is left
        // out where libical could not write it (3000-12-31).
        if (end.year <= kICalendarLastYear)
            icalcomponent_add_property(event, icalproperty_new_dtend(end));
        icalcomponent_add_property(event, icalproperty_new_summary(e.Content.c_str()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_component(calendar.get(), event);
    }
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text ? text : "";
    icalmemory_free_buffer(text);
    return result;
}

void ExportScheduleFile(const std::string& scheduleFile, const std::string& target, TExportFormat format,
                        std::time_t stamp) {
    TScheduleStore store;
    store.LoadFromFile(scheduleFile);
    const auto entries = DatedEntries(store);
    WriteFileAtomic(target, format == TExportFormat::Csv ? ScheduleCsv(entries) : ScheduleICalendar(entries, stamp));
}
