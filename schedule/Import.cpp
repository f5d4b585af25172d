#include "schedule/Import.h"

#include <libical/ical.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/base/DayNumber.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryRules.h"
#include "schedule/Export.h"
#include "schedule/ScheduleStore.h"

namespace {

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

// iCalendar counts days by the Gregorian calendar alone, before 1582 too.
bool ValidDate(const icaltimetype& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInGregorianMonth(t.year, t.month);
}

bool InRange(int32_t year) { return year >= 1000 && year <= 9999; }

std::string DateText(int32_t y, int m, int d) {
    char text[40];  // room for any int, so the compiler can prove it fits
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

// Letters folded as the list compares them (a-z and ａ-ｚ as capitals), in UTF-8.
std::string FoldLetters(std::string_view text) {
    std::string folded(text);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto& c = folded[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (static_cast<unsigned char>(c) == 0xEF && i + 2 < folded.size() &&
                   static_cast<unsigned char>(folded[i + 1]) == 0xBD &&
                   static_cast<unsigned char>(folded[i + 2]) >= 0x81 && static_cast<unsigned char>(folded[i + 2]) <= 0x9A) {
            // U+FF41-FF5A (EF BD 81-9A) to U+FF21-FF3A (EF BC A1-BA)
            folded[i + 1] = static_cast<char>(0xBC);
            folded[i + 2] = static_cast<char>(static_cast<unsigned char>(folded[i + 2]) + 0x20);
            i += 2;
        }
    }
    return folded;
}

// What an entry means, for "already held": its day and its text as the
// import writes a text (UTF-8, so both codes of one character are one),
// letters of either case alike.
std::string Meaning(int32_t year, int month, int day, std::string_view text) {
    return DateText(year, month, day) + " " + FoldLetters(text);
}

// The name of the property a libical error note is about, and the value it
// dropped ("Can't parse as DATE value in DTEND property. Removing entire
// property: 1234567890105").
struct TDroppedProperty {
    std::string Name, Value;
};
std::optional<TDroppedProperty> DroppedProperty(icalproperty* error) {
    const char* text = icalproperty_get_xlicerror(error);
    if (!text) return std::nullopt;
    const std::string_view note = text;
    const std::size_t word = note.find(" property");
    if (word == std::string_view::npos) return std::nullopt;
    const std::size_t from = note.rfind(' ', word - 1);
    TDroppedProperty dropped;
    dropped.Name = std::string(note.substr(from == std::string_view::npos ? 0 : from + 1,
                                           word - (from == std::string_view::npos ? 0 : from + 1)));
    constexpr std::string_view kValue = "Removing entire property: ";
    if (const std::size_t at = note.find(kValue); at != std::string_view::npos)
        dropped.Value = std::string(note.substr(at + kValue.size()));
    return dropped;
}

std::string PropertyValueText(icalproperty* p) {
    const char* value = icalproperty_get_value_as_string(p);
    return value ? value : "";
}

// Midnight, as a time of day is written (and not a date).
bool AtMidnight(const icaltimetype& t) { return !t.is_date && t.hour == 0 && t.minute == 0 && t.second == 0; }

std::string TzidOf(icalproperty* p) {
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    return name ? name : "";
}

class TPlanner {
public:
    explicit TPlanner(const std::vector<std::string>& storeLines) {
        for (const std::string& line : storeLines)
            if (const auto date = ReadEntryDate(line))
                ++FHeld[Meaning(date->Year, date->Month, date->Day, EntryTextOfSummary(SjisToUtf8(date->Text)))];
    }

    void Skip(TImportSkip reason, std::string date, std::string_view summary, std::string_view detail = {}) {
        FPlan.Skipped.push_back({reason, std::move(date), ShownSummary(summary), ShownSummary(detail)});
    }

    void Event(icalcomponent* event, bool cancellations) {
        const char* summaryText = icalcomponent_get_summary(event);
        const std::string summary = summaryText ? summaryText : "";

        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
        const bool startRead = startProperty && !icaltime_is_null_time(start) && ValidDate(start);
        const std::string date = startRead ? DateText(start.year, start.month, start.day) : std::string();
        auto skip = [&](TImportSkip reason, std::string_view detail = {}) { Skip(reason, date, summary, detail); };

        // What the parser dropped as broken still says what the event was:
        // a broken rule repeats all the same, a broken date is no date.
        std::optional<TDroppedProperty> brokenRule, brokenDate;
        for (icalproperty* e = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); e;
             e = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
            const auto dropped = DroppedProperty(e);
            if (!dropped) continue;
            if (dropped->Name == "RRULE" || dropped->Name == "RDATE" || dropped->Name == "EXRULE" ||
                dropped->Name == "RECURRENCE-ID")
                brokenRule = brokenRule ? brokenRule : dropped;
            else if (dropped->Name == "DTSTART" || dropped->Name == "DTEND" || dropped->Name == "DURATION")
                brokenDate = brokenDate ? brokenDate : dropped;
        }

        if (cancellations || icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)
            return skip(TImportSkip::Cancelled);
        if (brokenRule) return skip(TImportSkip::Recurring, brokenRule->Name + ":" + brokenRule->Value);
        if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
            icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) ||
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            return skip(TImportSkip::Recurring);
        if (brokenDate) return skip(TImportSkip::Unreadable, brokenDate->Name + ":" + brokenDate->Value);
        if (!startProperty) return skip(TImportSkip::Unreadable, "DTSTART がない");
        if (!startRead) return skip(TImportSkip::Unreadable, "DTSTART:" + PropertyValueText(startProperty));

        icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
        icalproperty* durationProperty = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
        const std::string endText = endProperty ? "DTEND:" + PropertyValueText(endProperty) : std::string();
        if (!start.is_date) {
            // From midnight to a later midnight in the zone it is written in
            // (as Outlook and Exchange write a day off): whole days after all.
            if (!AtMidnight(start)) return skip(TImportSkip::NotAllDay);
            if (endProperty) {
                const icaltimetype end = icalproperty_get_dtend(endProperty);
                if (!AtMidnight(end) || !ValidDate(end) || TzidOf(endProperty) != TzidOf(startProperty) ||
                    icaltime_is_utc(end) != icaltime_is_utc(start) ||
                    DayNumberFromGregorian(end.year, end.month, end.day) <=
                        DayNumberFromGregorian(start.year, start.month, start.day))
                    return skip(TImportSkip::NotAllDay);
            } else if (durationProperty) {
                const icaldurationtype span = icalproperty_get_duration(durationProperty);
                if (span.is_neg || span.hours || span.minutes || span.seconds || (span.days == 0 && span.weeks == 0))
                    return skip(TImportSkip::NotAllDay);
            } else {
                return skip(TImportSkip::NotAllDay);  // a moment, not a day
            }
        }
        if (!InRange(start.year)) return skip(TImportSkip::OutOfRange);

        // Days it lasts: to DTEND (exclusive), or for DURATION, or one day.
        int64_t days = 1;
        if (endProperty) {
            const icaltimetype end = icalproperty_get_dtend(endProperty);
            if (icaltime_is_null_time(end) || end.is_date != start.is_date || !ValidDate(end) || end.year < 1 ||
                end.year > 10000)
                return skip(TImportSkip::Unreadable, endText);
            days = static_cast<int64_t>(DayNumberFromGregorian(end.year, end.month, end.day)) -
                   DayNumberFromGregorian(start.year, start.month, start.day);
        } else if (durationProperty) {
            const icaldurationtype span = icalproperty_get_duration(durationProperty);
            if (span.is_neg || span.hours || span.minutes || span.seconds)
                return skip(TImportSkip::Unreadable, "DURATION:" + PropertyValueText(durationProperty));
            days = static_cast<int64_t>(span.weeks) * 7 + span.days;
        }
        // An end on the start day itself is taken as that one day, as
        // calendar programs show it; an end before it is damage.
        if (days == 0) days = 1;
        if (days < 0)
            return skip(TImportSkip::Unreadable, endText);
        if (days > kImportMostDays)
            return skip(TImportSkip::LongSpan);
        const int32_t first = DayNumberFromGregorian(start.year, start.month, start.day);
        if (!InRange(GregorianFromDayNumber(first + static_cast<int32_t>(days) - 1).Year))
            return skip(TImportSkip::OutOfRange);

        if (summary.find("\xEF\xBF\xBD") != std::string::npos)  // U+FFFD: what stood for bytes that were not UTF-8
            return skip(TImportSkip::NotUtf8);
        // The entry dialog's rules, each skip in the import's own words.
        const TEntryCheck check = CheckTypedEntry({}, EntryTextOfSummary(summary));
        if (check.Fault) {
            switch (check.Fault->Rule) {
            case TEntryRule::NoContent: return skip(TImportSkip::NoText);
            case TEntryRule::NotInShiftJis: return skip(TImportSkip::NotCp932);
            case TEntryRule::TooLong: return skip(TImportSkip::TooLong);
            }
        }
        const auto sjis = SjisExact(check.Content);

        for (int32_t day = first; day < first + days; ++day) {
            TImportEntry entry;
            const TCivilDate date = GregorianFromDayNumber(day);
            entry.Year = date.Year;
            entry.Month = date.Month;
            entry.Day = date.Day;
            entry.Line = MakeEntryLine(entry.Year, entry.Month, entry.Day, *sjis);
            entry.Text = SjisToUtf8(*sjis);
            auto held = FHeld.find(Meaning(entry.Year, entry.Month, entry.Day, entry.Text));
            if (held != FHeld.end() && held->second > 0) {
                --held->second;
                Skip(TImportSkip::Duplicate, DateText(entry.Year, entry.Month, entry.Day), summary);
                continue;
            }
            FPlan.Entries.push_back(std::move(entry));
        }
    }

    TImportPlan Take() { return std::move(FPlan); }

private:
    // What the schedule holds, counted: each stands for one entry of the
    // file, so a file imported twice adds nothing the second time, and equal
    // events still come in as often as the file has them more than the schedule.
    std::unordered_map<std::string, int> FHeld;
    TImportPlan FPlan;
};

void PlanCalendar(icalcomponent* calendar, TPlanner& planner) {
    // A calendar of cancellations (an invitation's METHOD:CANCEL) adds nothing.
    icalproperty* method = icalcomponent_get_first_property(calendar, ICAL_METHOD_PROPERTY);
    const bool cancellations = method && icalproperty_get_method(method) == ICAL_METHOD_CANCEL;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        planner.Event(e, cancellations);
}

// ---- the file's bytes and shape, before the parser reads it ----

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The text's lines, at CR LF, LF or CR.
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(from, i - from));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        from = i + 1;
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// UTF-16 (by its byte-order mark) as UTF-8; raises when it does not read.
std::string FromUtf16(std::string_view bytes, const char* encoding) {
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EConvertError("UTF-16 のファイルを読めません。");
    std::string out(bytes.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    char* dst = out.data();
    std::size_t room = out.size();
    const std::size_t result = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        throw EConvertError("UTF-16 として読めない部分があります（ファイルが壊れているか、途中で切れています）。");
    out.resize(out.size() - room);
    return out;
}

// The character set the file names for its text (CHARSET=… on a property,
// as older Japanese calendar programs write it), upper case; empty: none.
std::string CharsetHint(std::string_view text) {
    std::set<std::string> named;
    for (const std::string_view line : TextLines(text)) {
        if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
        const std::string head = Upper(line.substr(0, line.find(':')));
        for (std::size_t at = head.find(";CHARSET="); at != std::string::npos; at = head.find(";CHARSET=", at + 1)) {
            std::string value = head.substr(at + 9, head.find(';', at + 9) - (at + 9));
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            named.insert(value);
        }
    }
    if (named.size() > 1)
        throw EConvertError("文字コードの指定（CHARSET）が食い違っています。");
    return named.empty() ? std::string() : *named.begin();
}

bool IsShiftJisName(const std::string& name) {
    static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS", "CP932", "MS932",
                                        "WINDOWS-31J", "CSSHIFTJIS", "MS_KANJI"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// UTF-8 with each sequence that is not UTF-8 replaced by U+FFFD, and how
// many there were beside the sequences of more than one byte that are.
struct TCheckedUtf8 {
    std::string Text;
    std::size_t Broken = 0, Wide = 0;
};
TCheckedUtf8 CheckUtf8(std::string_view bytes) {
    TCheckedUtf8 checked;
    checked.Text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                      : c >= 0xF0 && c <= 0xF4   ? 4 : 0;
        bool good = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; good && k < length; ++k)
            good = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (good && length >= 3) {
            // No overlong form, no surrogate, nothing past U+10FFFF.
            const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
            good = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0) && !(c == 0xF0 && c1 < 0x90) &&
                   !(c == 0xF4 && c1 >= 0x90);
        }
        if (!good) {
            checked.Text += "\xEF\xBF\xBD";
            ++checked.Broken;
            ++i;
            continue;
        }
        checked.Wide += length > 1;
        checked.Text.append(bytes.substr(i, length));
        i += length;
    }
    return checked;
}

// The file's text as UTF-8: by its byte-order mark, else by the character set
// it names, else UTF-8 as iCalendar is. A text that reads as another
// character set rather than as UTF-8 is refused whole.
std::string DecodedText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return CheckUtf8(bytes.substr(3)).Text;
    if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), "UTF-16LE");
    if (bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), "UTF-16BE");
    const std::string charset = CharsetHint(bytes);
    if (IsShiftJisName(charset)) return SjisToUtf8(bytes);
    if (!charset.empty() && charset != "UTF-8" && charset != "US-ASCII")
        throw EConvertError("文字コード " + charset + " のファイルは読めません（UTF-8 かシフトJISのファイルを選んでください）。");
    TCheckedUtf8 checked = CheckUtf8(bytes);
    // A few broken characters among many good ones are damage, left out
    // with their events; mostly broken ones are another character set.
    if (checked.Broken > 0 && checked.Broken >= checked.Wide)
        throw EConvertError("UTF-8 として読めません。シフトJISなど、ほかの文字コードで書かれたファイルのようです"
                            "（文字コードの指定 CHARSET もありません）。UTF-8 で書き出したファイルを選んでください。");
    return std::move(checked.Text);
}

// Events the parser would not hand over: those inside another component
// (an X- one, which it drops whole) or outside any calendar. Raises when the
// text is cut off inside a component.
struct TShape {
    bool HasCalendar = false;
    std::vector<TImportSkipped> Outside;
};
TShape ReadShape(std::string_view text) {
    TShape shape;
    std::vector<std::string> open;  // components, outermost first
    struct TLoose {
        std::string Parent, Summary, Date;
        std::size_t Depth = 0;
    };
    std::optional<TLoose> loose;
    std::string property;  // the current content line, unfolded
    auto take = [&] {
        if (!loose || open.size() != loose->Depth) return;
        const std::size_t colon = property.find(':');
        const std::string name = Upper(property.substr(0, std::min(colon, property.find(';'))));
        const std::string value = colon == std::string::npos ? "" : property.substr(colon + 1);
        if (name == "SUMMARY") loose->Summary = value;
        if (name == "DTSTART") loose->Date = value.size() >= 8 ? value.substr(0, 4) + "/" + value.substr(4, 2) + "/" + value.substr(6, 2) : value;
    };
    const auto lines = TextLines(text);
    for (std::size_t n = 0; n <= lines.size(); ++n) {
        if (n < lines.size() && !lines[n].empty() && (lines[n][0] == ' ' || lines[n][0] == '\t')) {
            property.append(lines[n].substr(1));
            continue;
        }
        take();
        if (n == lines.size()) break;
        property = std::string(lines[n]);
        std::string_view line = lines[n];
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (StartsWithNoCase(line, "BEGIN:")) {
            const std::string name = Upper(line.substr(6));
            if (name == "VCALENDAR") shape.HasCalendar = true;
            if (name == "VEVENT" && (open.empty() || open.back() != "VCALENDAR") && !loose)
                loose = TLoose{open.empty() ? std::string("（カレンダーの外）") : open.back(), "", "", open.size() + 1};
            open.push_back(name);
        } else if (StartsWithNoCase(line, "END:")) {
            const std::string name = Upper(line.substr(4));
            if (open.empty() || open.back() != name)
                throw EConvertError("iCalendar の形が壊れています（" + std::to_string(n + 1) + " 行目の END:" + name +
                                    " に合う BEGIN がありません）。");
            if (loose && open.size() == loose->Depth) {
                shape.Outside.push_back(
                    {TImportSkip::Nested, loose->Date, ShownSummary(loose->Summary), loose->Parent});
                loose.reset();
            }
            open.pop_back();
        }
    }
    if (!open.empty() && shape.HasCalendar)
        throw EConvertError("ファイルが途中で切れています（" + open.back() +
                            " の終わり END:" + open.back() + " がありません）。もう一度書き出したファイルを選んでください。");
    return shape;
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
    const std::string text = DecodedText(icsText);
    // A calendar is text: a NUL byte is damage or another format, and the
    // parser would silently stop at it.
    if (text.find('\0') != std::string::npos)
        throw EConvertError("iCalendar のテキストではありません（NUL 文字があります）。");
    const TShape shape = ReadShape(text);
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
    TImportPlan plan = planner.Take();
    plan.Skipped.insert(plan.Skipped.end(), shape.Outside.begin(), shape.Outside.end());
    return plan;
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
    case TImportSkip::Cancelled: return "取り消された予定";
    case TImportSkip::NotUtf8: return "UTF-8 でない文字がある";
    case TImportSkip::Nested: return "カレンダーの外の部品の中にある";
    }
    return {};
}

std::string ImportSkippedText(const TImportSkipped& skipped) {
    return (skipped.Date.empty() ? std::string("----/--/--") : skipped.Date) + " " + skipped.Summary + "（" +
           ImportSkipText(skipped.Reason) + (skipped.Detail.empty() ? "" : ": " + skipped.Detail) + "）";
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
