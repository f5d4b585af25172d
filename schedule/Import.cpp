#include "schedule/Import.h"

#include <libical/ical.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

// Days since 1970-01-01 of a proleptic Gregorian date, as iCalendar and the
// entry dialog's date picker count. year 1000-9999, so every value fits 32 bits.
int32_t CivilDays(int32_t y, int m, int d) {
    y -= m <= 2;
    const int32_t era = y / 400;                                        // y >= 0 here
    const int32_t yoe = y - era * 400;                                  // 0-399
    const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // 0-365
    const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // 0-146096
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int32_t z, int32_t& y, int& m, int& d) {
    z += 719468;
    const int32_t era = z / 146097;                                       // z >= 0 for years >= 1
    const int32_t doe = z - era * 146097;                                 // 0-146096
    const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0-399
    const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);         // 0-365
    const int32_t mp = (5 * doy + 2) / 153;                               // 0-11
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(const icaltimetype& t) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= (t.month == 2 && IsLeap(t.year) ? 29 : days[t.month - 1]);
}

bool InRange(int32_t year) { return year >= 1000 && year <= 9999; }

std::string DateText(int32_t y, int m, int d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", static_cast<int>(y), m, d);
    return text;
}

// The summary as the preview shows a skipped event: one line, not too long,
// cut at a character of UTF-8.
std::string ShownSummary(std::string_view summary) {
    constexpr std::size_t kMost = 120;
    std::string shown;
    for (std::size_t i = 0; i < summary.size() && shown.size() < kMost; ++i) {
        const unsigned char c = static_cast<unsigned char>(summary[i]);
        shown.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    if (shown.size() < summary.size()) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) shown.pop_back();
        shown += "…";
    }
    return shown;
}

// The entry text of a summary (UTF-8): the brackets our own export writes
// around it come off (the entry line puts them back); blanks, tabs and line
// breaks, which would end the line's text field or the file line, become one
// full-width space each run; a comma, which would split the line, becomes a
// full-width comma. What the entry dialog would refuse is written the way a
// user there would write it instead.
std::string EntryTextOfSummary(std::string_view summary) {
    if (summary.size() >= 2 && summary.front() == '[' && summary.back() == ']')
        summary = summary.substr(1, summary.size() - 2);
    std::string text;
    bool blank = false;
    for (std::size_t i = 0; i < summary.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(summary[i]);
        const bool nbsp = c == 0xC2 && i + 1 < summary.size() && static_cast<unsigned char>(summary[i + 1]) == 0xA0;
        if (c <= 0x20 || c == 0x7F || nbsp) {
            blank = true;
            if (nbsp) ++i;
            continue;
        }
        if (blank && !text.empty()) text += "\xE3\x80\x80";  // U+3000
        blank = false;
        if (c == ',')
            text += "\xEF\xBC\x8C";  // U+FF0C
        else
            text.push_back(static_cast<char>(c));
    }
    return text;
}

class TPlanner {
public:
    explicit TPlanner(const std::vector<std::string>& storeLines) {
        for (const std::string& line : storeLines) ++FHeld[line];
    }

    void Event(icalcomponent* event) {
        const char* summaryText = icalcomponent_get_summary(event);
        const std::string summary = summaryText ? summaryText : "";

        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        const icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
        const bool startRead = startProperty && !icaltime_is_null_time(start) && ValidDate(start);
        const std::string date = startRead ? DateText(start.year, start.month, start.day) : std::string();
        auto skip = [&](TImportSkip reason) { FPlan.Skipped.push_back({reason, date, ShownSummary(summary)}); };

        if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
            icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) ||
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            return skip(TImportSkip::Recurring);
        if (!startRead)
            return skip(TImportSkip::Unreadable);
        if (!start.is_date)
            return skip(TImportSkip::NotAllDay);
        if (!InRange(start.year))
            return skip(TImportSkip::OutOfRange);

        // Days it lasts: to DTEND (exclusive), or for DURATION, or one day.
        int64_t days = 1;
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const icaltimetype end = icalproperty_get_dtend(p);
            if (icaltime_is_null_time(end) || !end.is_date || !ValidDate(end) || end.year < 1 || end.year > 10000)
                return skip(TImportSkip::Unreadable);
            days = static_cast<int64_t>(CivilDays(end.year, end.month, end.day)) -
                   CivilDays(start.year, start.month, start.day);
        } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype span = icalproperty_get_duration(d);
            if (span.is_neg || span.hours || span.minutes || span.seconds)
                return skip(TImportSkip::Unreadable);
            days = static_cast<int64_t>(span.weeks) * 7 + span.days;
        }
        // An end on the start day itself is taken as that one day, as
        // calendar programs show it; an end before it is damage.
        if (days == 0) days = 1;
        if (days < 0)
            return skip(TImportSkip::Unreadable);
        if (days > kImportMostDays)
            return skip(TImportSkip::LongSpan);
        const int32_t first = CivilDays(start.year, start.month, start.day);
        int32_t lastYear = 0;
        int lastMonth = 0, lastDay = 0;
        CivilFromDays(first + static_cast<int32_t>(days) - 1, lastYear, lastMonth, lastDay);
        if (!InRange(lastYear))
            return skip(TImportSkip::OutOfRange);

        const std::string text = EntryTextOfSummary(summary);
        if (text.empty())
            return skip(TImportSkip::NoText);
        const auto sjis = SjisExact(text);
        if (!sjis)
            return skip(TImportSkip::NotCp932);
        if (CheckEntryText(*sjis) != TEntryTextFault::None)
            return skip(TImportSkip::TooLong);  // blanks and commas are gone: only the length is left

        for (int32_t day = first; day < first + days; ++day) {
            TImportEntry entry;
            CivilFromDays(day, entry.Year, entry.Month, entry.Day);
            entry.Line = MakeEntryLine(entry.Year, entry.Month, entry.Day, *sjis);
            entry.Text = SjisToUtf8(*sjis);
            auto held = FHeld.find(entry.Line);
            if (held != FHeld.end() && held->second > 0) {
                --held->second;
                FPlan.Skipped.push_back({TImportSkip::Duplicate, DateText(entry.Year, entry.Month, entry.Day),
                                         ShownSummary(summary)});
                continue;
            }
            FPlan.Entries.push_back(std::move(entry));
        }
    }

    TImportPlan Take() { return std::move(FPlan); }

private:
    struct TTextLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
    };
    // Lines the schedule holds, counted as SameText counts them equal: each
    // stands for one equal line of the file, so a file imported twice adds
    // nothing the second time, and equal events still come in as often as the
    // file has them more than the schedule.
    std::map<std::string, int, TTextLess> FHeld;
    TImportPlan FPlan;
};

void PlanCalendar(icalcomponent* calendar, TPlanner& planner) {
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        planner.Event(e);
}

}  // namespace

int TImportPlan::Count(TImportSkip reason) const {
    int n = 0;
    for (const TImportSkipped& s : Skipped) n += s.Reason == reason;
    return n;
}

TImportPlan PlanImport(std::string_view icsText, const std::vector<std::string>& storeLines) {
    if (icsText.size() > kImportMostBytes)
        throw EConvertError("ファイルが大きすぎます（" + std::to_string(kImportMostBytes >> 20) + " MB まで）。");
    // A calendar is text: a NUL byte is damage or another format (UTF-16),
    // and the parser would silently stop at it.
    if (icsText.find('\0') != std::string_view::npos)
        throw EConvertError("iCalendar のテキストではありません（NUL 文字があります）。");
    if (icsText.substr(0, 3) == "\xEF\xBB\xBF") icsText.remove_prefix(3);
    const std::string text(icsText);
    TComponent root(icalparser_parse_string(text.c_str()));
    TPlanner planner(storeLines);
    bool found = false;
    if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        found = true;
        PlanCalendar(root.get(), planner);
    } else if (root && icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        // Several calendars in one file.
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            found = true;
            PlanCalendar(c, planner);
        }
    }
    if (!found)
        throw EConvertError("iCalendar のデータ（BEGIN:VCALENDAR）が見つかりません。");
    return planner.Take();
}

TImportPlan PlanImportFile(const std::string& path, const std::vector<std::string>& storeLines) {
    // Measured before reading: a huge file is refused without taking its size in memory.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > kImportMostBytes)
        throw EConvertError("ファイルが大きすぎます（" + std::to_string(kImportMostBytes >> 20) + " MB まで）。");
    return PlanImport(ReadWholeFile(path), storeLines);
}

std::string ImportSkipText(TImportSkip reason) {
    switch (reason) {
    case TImportSkip::NotAllDay: return "終日の予定ではない";
    case TImportSkip::Recurring: return "繰り返しの予定";
    case TImportSkip::Unreadable: return "日付を読めない";
    case TImportSkip::OutOfRange: return "1000年から9999年の外";
    case TImportSkip::LongSpan: return std::to_string(kImportMostDays) + "日より長い";
    case TImportSkip::NoText: return "内容が空";
    case TImportSkip::NotCp932: return "シフトJISにない文字がある";
    case TImportSkip::TooLong: return "内容が長すぎる";
    case TImportSkip::Duplicate: return "同じ予定が既にある";
    }
    return {};
}

std::string ImportEntryText(const TImportEntry& entry) {
    return DateText(entry.Year, entry.Month, entry.Day) + " " + entry.Text;
}

TImportPlan ImportScheduleFile(const std::string& icsFile, const std::string& scheduleFile) {
    TScheduleStore store;
    store.LoadFromFile(scheduleFile);
    TImportPlan plan = PlanImportFile(icsFile, store.Lines());
    if (plan.Entries.empty())
        return plan;
    std::vector<std::string> lines = store.Lines();
    for (const TImportEntry& e : plan.Entries) lines.push_back(e.Line);
    store.Assign(std::move(lines));
    store.SaveToFile(scheduleFile);
    return plan;
}
