#pragma once
// The schedule written out for other programs: CSV for spreadsheets and
// iCalendar for calendar programs. Only entry lines for one day of one year
// (year,year,mm,dd,,,text) go out; rules of other shapes have no single date.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class THolidayCalendar;
class TScheduleStore;

// The day and text of an entry line that names one day of one year (1-9999):
// both years the same, a month and a day, no weekday rule. The text is what
// the line holds after its date: a quoted one without its quotes, an unquoted
// one to the end of the line (a blank in it does not end it here, as it ends
// the field for the calendars), without blanks at its end; code page 932.
struct TEntryDate {
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;
    std::string Text;
};
std::optional<TEntryDate> ReadEntryDate(std::string_view line);

// One entry line that names one day, with its text in UTF-8.
struct TDatedEntry {
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;
    std::string Content;  // UTF-8: the entry's text (ReadEntryDate)
    std::string Line;     // the entry line itself, code page 932
    int Occurrence = 0;   // how many equal lines come before it in the file
};

// The dated entries of store lines (file order) in the list's order:
// CompareText of their list lines, equal ones in file order.
std::vector<TDatedEntry> DatedEntries(const std::vector<std::string>& storeLines);
std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store);
// Only those at the list positions `listed` takes (a search's lines).
std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store, const std::function<bool(int position)>& listed);

// UTF-8 with a byte-order mark, CR LF rows, header 日付,内容; the date as
// yyyy/mm/dd. A field holding a comma, a quote or a line break is quoted.
std::string ScheduleCsv(const std::vector<TDatedEntry>& entries);

// What a calendar object says of itself besides its events.
struct TCalendarHead {
    std::string Name;                // X-WR-CALNAME (UTF-8), the name a subscribing calendar shows; empty: none
    std::string UidDomain = "kuralo";  // after the @ of every event id
    // An entry makes its person busy (an absence); the holidays leave
    // everybody free.
    bool Busy = true;
    // How often a subscribed calendar should fetch it again
    // (REFRESH-INTERVAL, X-PUBLISHED-TTL); 0: a file, no such hint.
    int RefreshMinutes = 0;
};

// The last year written: libical, which many calendar programs read with,
// takes no later date as valid.
constexpr int32_t kICalendarLastYear = 3000;

// A calendar object with one all-day event per entry (years 1 to 3000; an
// entry of a later year is left out of it). `stamp` is the time written as
// each event's DTSTAMP.
std::string ScheduleICalendar(const std::vector<TDatedEntry>& entries, std::time_t stamp,
                              const TCalendarHead& head = {});

// A feed's text in pieces: the calendar's head, runs of events, its end.
// Builds of a feed that changes a little at a time share the pieces that did
// not change, so a later build costs what changed, and a text handed out
// stays whole while a newer one is built.
struct TFeedPiece {
    std::string Text;
};
struct TFeedText {
    std::vector<std::shared_ptr<const TFeedPiece>> Pieces;
    std::size_t Size = 0;  // bytes of all the pieces
    std::string Joined() const;
};

// The calendar text of a schedule that changes a little at a time: each
// build reads the list and writes only the events of entries it has not seen;
// an entry keeps its event text, and so its DTSTAMP (the time the feed first
// saw it, as a subscribed calendar expects), for as long as it is in the
// schedule. The text is ScheduleICalendar's of DatedEntries(store), each
// event with its own stamp.
class TICalendarFeed {
public:
    explicit TICalendarFeed(TCalendarHead head);
    ~TICalendarFeed();
    TICalendarFeed(const TICalendarFeed&) = delete;
    TICalendarFeed& operator=(const TICalendarFeed&) = delete;
    // now: the stamp of the events written in this build.
    std::shared_ptr<const TFeedText> Update(const TScheduleStore& store, std::time_t now);
    std::string Build(const TScheduleStore& store, std::time_t now) { return Update(store, now)->Joined(); }
    // One person's calendar from the last Update (the store as it saw it):
    // the events whose text, after its opening bracket, begins with `person`
    // (code page 932, letters of either case; an empty name is nobody's),
    // under `head`. Entry texts join
    // the person's name and what they do without a separator, as the entry
    // dialog makes them.
    std::shared_ptr<const TFeedText> PersonFeed(const TScheduleStore& store, std::string_view person,
                                                const TCalendarHead& head) const;

private:
    struct TState;
    std::unique_ptr<TState> State;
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
