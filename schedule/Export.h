#pragma once
// The schedule written out for other programs: CSV for spreadsheets and
// iCalendar for calendar programs. Only entry lines for one day of one year
// (year,year,mm,dd,,,text) go out; rules of other shapes have no single date.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THolidayCalendar;
class TScheduleStore;

// One entry line that names one day, with its text in UTF-8.
struct TDatedEntry {
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;
    std::string Content;  // UTF-8: the list line's text after the date
    std::string Line;     // the entry line itself, code page 932
    int Occurrence = 0;   // how many equal lines come before it in the file
};

// The dated entries of store lines (file order) in the list's order:
// CompareText of their list lines, equal ones in file order.
std::vector<TDatedEntry> DatedEntries(const std::vector<std::string>& storeLines);
std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store);

// UTF-8 with a byte-order mark, CR LF rows, header 日付,内容; the date as
// yyyy/mm/dd. A field holding a comma, a quote or a line break is quoted.
std::string ScheduleCsv(const std::vector<TDatedEntry>& entries);

// What a calendar object says of itself besides its events.
struct TCalendarHead {
    std::string Name;                // X-WR-CALNAME (UTF-8), the name a subscribing calendar shows; empty: none
    std::string UidDomain = "kuralo";  // after the @ of every event id
};

// A calendar object with one all-day event per entry (up to the year 3000,
// the last that libical writes). `stamp` is the time
// written as each event's DTSTAMP.
std::string ScheduleICalendar(const std::vector<TDatedEntry>& entries, std::time_t stamp,
                              const TCalendarHead& head = {});

class TEventWriter;
// The calendar text of a schedule that changes a little at a time: each
// build reads only the lines it has not seen and writes only their events; an
// entry keeps its event text, and so its DTSTAMP (the time the feed first saw
// it, as a subscribed calendar expects), for as long as it is in the
// schedule. The text is ScheduleICalendar's of DatedEntries(store), each event
// with its own stamp.
class TICalendarFeed {
public:
    explicit TICalendarFeed(TCalendarHead head);
    ~TICalendarFeed();
    TICalendarFeed(const TICalendarFeed&) = delete;
    TICalendarFeed& operator=(const TICalendarFeed&) = delete;
    // now: the stamp of the events written in this build.
    std::string Build(const TScheduleStore& store, std::time_t now);

private:
    struct TCache;
    TCalendarHead Head;
    std::unique_ptr<TEventWriter> Writer;
    std::unique_ptr<TCache> Cache;
    std::size_t LastSize = 0;
};

// The event id of an entry line: the same line (and the same count of equal
// lines before it) gives the same id, so a calendar that reads the file again
// updates its events instead of adding them twice.
std::string EntryUid(std::string_view entryLine, int occurrence, std::string_view domain = "kuralo");

// The holidays of the years fromYear to toYear as dated entries, one a day,
// as the calendars mark them: the days the holiday lines name, the equinox
// days, substitute days and days between two holidays. A day's names (more
// than one where rules overlap) are joined by "・". Each entry's Line is the
// day's own rule line, so its id stays the same while the day and its name do.
std::vector<TDatedEntry> HolidayEntries(const THolidayCalendar& holidays, int32_t fromYear, int32_t toYear);

enum class TExportFormat { Csv, ICalendar };
// Reads a schedule file (code page 932 lines; a missing one is empty) and
// writes it atomically to target. Raises EFOpenError / EFCreateError.
void ExportScheduleFile(const std::string& scheduleFile, const std::string& target,
                        TExportFormat format, std::time_t stamp);
