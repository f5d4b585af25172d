#pragma once
// An iCalendar file read as schedule entries. Each all-day event becomes the
// entry lines the entry dialog would make for its days and its summary
// (year,year,mm,dd,,,[text]); an event that cannot be such a line is left out
// with the reason, so that the user sees before anything is added what will
// come in and what will not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why an event (or one day of it) is not imported.
enum class TImportSkip {
    NotAllDay,   // DTSTART has a time of day: the schedule has no times
    Recurring,   // RRULE, RDATE or RECURRENCE-ID: a series has no single set of days
    Unreadable,  // no usable DTSTART, an end before the start, a broken date
    OutOfRange,  // a day outside 1000-9999: list lines hold four-digit years
    LongSpan,    // more than kImportMostDays days: a term, not an entry per day
    NoText,      // an empty summary: the entry dialog refuses an empty text
    NotCp932,    // a character code page 932 lacks (or bytes that are not UTF-8)
    TooLong,     // longer than a list line maps back: it could never be deleted
    Duplicate,   // the schedule already holds an entry of the same day and text
    Cancelled,   // STATUS:CANCELLED, or a calendar of cancellations (METHOD:CANCEL)
    NotUtf8,     // bytes that are not UTF-8 in a file that otherwise is
    Nested,      // inside another component (an X- one): no event of the calendar
};
constexpr int kImportSkipKinds = 12;

// Longest all-day event taken as one entry per day.
constexpr int kImportMostDays = 31;
// Largest file read: far beyond any office calendar, small enough to parse in memory.
constexpr std::size_t kImportMostBytes = 8u << 20;

// Most entries sent in one import to a server of the older kind: the
// messages a sender may send at once before the server refuses more (its
// default), so that no add of an import is dropped on the way. (A server of
// our kind takes up to kMaxBatch as one batch.)
constexpr std::size_t kImportMostToServer = 10;

// One entry line to add.
struct TImportEntry {
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;
    std::string Text;  // UTF-8, what the list shows after the date (no brackets)
    std::string Line;  // the entry line, code page 932
};

// One event (or one day of it, for a duplicate) left out.
struct TImportSkipped {
    TImportSkip Reason = TImportSkip::Unreadable;
    std::string Date;     // yyyy/mm/dd of its first day, or empty when it has none
    std::string Summary;  // UTF-8 as the file has it, cut to a sensible length
    std::string Detail;   // what in the file shows the reason (DTEND:1234567890105), or empty
};

struct TImportPlan {
    std::vector<TImportEntry> Entries;  // in the file's order, each day of an event in turn
    std::vector<TImportSkipped> Skipped;
    int Count(TImportSkip reason) const;
};

// Reads the text of an .ics file and plans the entries it adds to a schedule
// holding storeLines. An entry the schedule holds already, as often as it
// holds it, is not added again: the same day and the same text as the import
// would write it (brackets, blanks, commas, letters of either case and code
// page 932's two codes for one character aside), however its line is written.
// The text is UTF-8 unless a byte-order mark (UTF-8, UTF-16) or a CHARSET
// parameter (Shift_JIS) says otherwise. Raises EConvertError, and plans
// nothing, when the text is no iCalendar at all (too long, a NUL byte, no
// VCALENDAR), is cut off, or is in a character set it cannot read: a file
// read wrong is not read in part.
TImportPlan PlanImport(std::string_view icsText, const std::vector<std::string>& storeLines);
// The same from a file (EFOpenError when it cannot be read).
TImportPlan PlanImportFile(const std::string& path, const std::vector<std::string>& storeLines);

// The reason as the preview names it (UTF-8).
std::string ImportSkipText(TImportSkip reason);
// A skipped event as the preview lists it: yyyy/mm/dd, its summary and why
// (with what in the file shows it).
std::string ImportSkippedText(const TImportSkipped& skipped);
// yyyy/mm/dd and the text, as the preview lists an entry (UTF-8).
std::string ImportEntryText(const TImportEntry& entry);

// Reads an .ics file and adds its entries to a schedule file (local work),
// atomically in one write. Answers the plan; raises as PlanImportFile does
// and EFCreateError when the schedule cannot be written.
TImportPlan ImportScheduleFile(const std::string& icsFile, const std::string& scheduleFile);
