#include "schedule/Export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/DayNumber.h"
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

// Bytes 1..32, which the comma-text split skips between fields.
bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// Where field `index` of a line begins, as CommaTextSplit cuts the line
// (its rules, step by step); npos when the line has fewer fields.
std::size_t FieldStart(std::string_view line, int index) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && IsBlank(line[i])) ++i;
    for (int k = 0; i < n; ++k) {
        if (k == index) return i;
        if (line[i] == '"') {
            for (++i; i < n;) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                i += CharLength(line, i);
            }
        } else {
            while (i < n && line[i] != ',' && static_cast<unsigned char>(line[i]) > 32) i += CharLength(line, i);
        }
        while (i < n && IsBlank(line[i])) ++i;
        if (i < n && line[i] == ',') {
            ++i;
            while (i < n && IsBlank(line[i])) ++i;
        }
    }
    return std::string_view::npos;
}

std::string_view TrimBlanksAtEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The common shape, read without cutting the line into strings: four
// numbers, two empty fields, and a text that starts at once and is not quoted.
// Nothing when the line has another shape (the comma-text split decides then).
std::optional<std::string_view> ReadPlainDate(std::string_view line, int32_t (&numbers)[4]) {
    std::size_t i = 0;
    for (int32_t& number : numbers) {
        const std::size_t start = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (i == line.size() || line[i] != ',' || !ReadNumber(line.substr(start, i - start), number))
            return std::nullopt;
        ++i;
    }
    if (line.substr(i, 2) != ",,") return std::nullopt;
    const std::string_view rest = line.substr(i + 2);
    if (rest.empty() || rest[0] == '"' || IsBlank(rest[0])) return std::nullopt;
    return rest;
}

}  // namespace

std::optional<TEntryDate> ReadEntryDate(std::string_view line) {
    // A NUL byte ends the text, as it ends it for the calendars.
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    int32_t n[4] = {0, 0, 0, 0};
    TEntryDate entry;
    if (const auto rest = ReadPlainDate(line, n)) {
        entry.Text = TrimBlanksAtEnd(*rest);
    } else {
        const auto f = CommaTextSplit(line);
        if (f.size() < 7 || !ReadNumber(f[0], n[0]) || !ReadNumber(f[1], n[1]) || !ReadNumber(f[2], n[2]) ||
            !ReadNumber(f[3], n[3]) || !f[4].empty() || !f[5].empty())
            return std::nullopt;
        const std::size_t start = FieldStart(line, 6);
        entry.Text = line[start] == '"' ? f[6] : std::string(TrimBlanksAtEnd(line.substr(start)));
    }
    // Years outside 1-9999 have no yyyy/mm/dd form and no calendar date.
    if (n[0] != n[1] || n[0] < 1 || n[0] > 9999 || n[2] < 1 || n[2] > 12 || n[3] < 1 || n[3] > DaysInGregorianMonth(n[0], n[2]))
        return std::nullopt;
    entry.Year = n[0];
    entry.Month = n[2];
    entry.Day = n[3];
    return entry;
}

namespace {

// Counts lines equal byte for byte while walking the store's list: such
// lines lie in one run of list lines that compare equal, in file order, so a
// count of the run alone is the count of the file.
class TOccurrences {
public:
    int Next(const TScheduleStore::TListedEntry& e) {
        if (!e.SameAsPrevious) {
            FRun.clear();
            FBig.clear();
        }
        if (FRun.size() < kSmall) {
            for (TSeen& seen : FRun)
                if (seen.Hash == e.Hash && *seen.Line == e.Line) return seen.Count++;
            FRun.push_back({e.Hash, &e.Line, 1});
            if (FRun.size() == kSmall)
                for (const TSeen& seen : FRun) FBig.emplace(*seen.Line, seen.Count);
            return 0;
        }
        return FBig[e.Line]++;
    }

private:
    static constexpr std::size_t kSmall = 16;  // past this, a run is looked up, not scanned
    struct TSeen {
        uint64_t Hash;
        const std::string* Line;
        int Count;
    };
    std::vector<TSeen> FRun;
    std::unordered_map<std::string_view, int> FBig;
};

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

// A content line, folded so that no line is longer than 75 bytes, each
// continuation starting with a blank; never inside a UTF-8 character.
void AppendLine(std::string& out, std::string_view line) {
    std::size_t most = 75;
    while (line.size() > most) {
        std::size_t cut = most;
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut)).append("\r\n ");
        line.remove_prefix(cut);
        most = 74;
    }
    out.append(line).append("\r\n");
}

// A TEXT value: backslash, semicolon and comma escaped, a line break as \n;
// control characters, which a TEXT value may not hold, as blanks.
void AppendText(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if ((u < 0x20 && c != '\t') || u == 0x7F) {
            out += ' ';
        } else {
            out += c;
        }
    }
}

// Digits of a number known to fit them, zero-padded.
void AppendDigits(std::string& out, int value, int digits) {
    char text[8];
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
    out.append(text, static_cast<std::size_t>(digits));
}

// yyyymmdd of a year 1-9999.
void AppendDate(std::string& out, int32_t year, int month, int day) {
    AppendDigits(out, static_cast<int>(year), 4);
    AppendDigits(out, month, 2);
    AppendDigits(out, day, 2);
}

std::string Duration(int minutes) {
    if (minutes % 1440 == 0) return "P" + std::to_string(minutes / 1440) + "D";
    if (minutes % 60 == 0) return "PT" + std::to_string(minutes / 60) + "H";
    return "PT" + std::to_string(minutes) + "M";
}

// The text of a calendar object, written here: the calendar programs read
// every date in the forms written, and a feed of many entries is written in
// a fraction of what building each event as a tree would cost.
class TICalendarWriter {
public:
    explicit TICalendarWriter(const TCalendarHead& head) : FHead(head) {}

    std::string Head() const {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kuralo//Kuralo schedule//JA\r\n"
                           "CALSCALE:GREGORIAN\r\n";
        if (!FHead.Name.empty()) {
            std::string name = "X-WR-CALNAME:";
            AppendText(name, FHead.Name);
            AppendLine(text, name);
        }
        if (FHead.RefreshMinutes > 0) {
            const std::string every = Duration(FHead.RefreshMinutes);
            text += "REFRESH-INTERVAL;VALUE=DURATION:" + every + "\r\nX-PUBLISHED-TTL:" + every + "\r\n";
        }
        return text;
    }
    static constexpr std::string_view kTail = "END:VCALENDAR\r\n";

    // Appends the all-day event of one day; false (nothing appended) for a
    // day after the last year written.
    bool Event(std::string& out, int32_t year, int month, int day, std::string_view summary, std::string_view uid,
               std::time_t stamp) {
        if (year < 1 || year > kICalendarLastYear) return false;
        out += "BEGIN:VEVENT\r\n";
        std::string line = "UID:";
        line += uid;
        AppendLine(out, line);
        if (stamp != FStampTime || FStamp.empty()) {
            std::tm utc{};
            ::gmtime_r(&stamp, &utc);
            FStamp = "DTSTAMP:";
            AppendDate(FStamp, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
            FStamp += 'T';
            AppendDigits(FStamp, utc.tm_hour, 2);
            AppendDigits(FStamp, utc.tm_min, 2);
            AppendDigits(FStamp, utc.tm_sec, 2);
            FStamp += "Z\r\n";
            FStampTime = stamp;
        }
        out += FStamp;
        out += "DTSTART;VALUE=DATE:";
        AppendDate(out, year, month, day);
        out += "\r\n";
        // An all-day event without an end lasts its one day: the end is left
        // out where it would fall after the last year written.
        if (month != 12 || day != 31 || year < kICalendarLastYear) {
            out += "DTEND;VALUE=DATE:";
            if (day < DaysInGregorianMonth(year, month)) AppendDate(out, year, month, day + 1);
            else if (month < 12) AppendDate(out, year, month + 1, 1);
            else AppendDate(out, year + 1, 1, 1);
            out += "\r\n";
        }
        line = "SUMMARY:";
        AppendText(line, summary);
        AppendLine(out, line);
        out += FHead.Busy ? "TRANSP:OPAQUE\r\n" : "TRANSP:TRANSPARENT\r\n";
        out += "END:VEVENT\r\n";
        return true;
    }

private:
    TCalendarHead FHead;
    std::string FStamp;  // the DTSTAMP line of FStampTime
    std::time_t FStampTime = 0;
};

}  // namespace

std::vector<TDatedEntry> DatedEntries(const std::vector<std::string>& storeLines) {
    TScheduleStore store;
    store.Assign(storeLines);
    return DatedEntries(store);
}

std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store) { return DatedEntries(store, {}); }

std::vector<TDatedEntry> DatedEntries(const TScheduleStore& store, const std::function<bool(int position)>& listed) {
    std::vector<TDatedEntry> entries;
    TOccurrences occurrences;
    for (int position = 0; position < store.ListCount(); ++position) {
        const auto entry = store.ListedEntry(position);
        // Counted also when left out: an entry's event id stays what it is in the whole export.
        const int occurrence = occurrences.Next(entry);
        if (listed && !listed(position)) continue;
        auto date = ReadEntryDate(entry.Line);
        if (!date) continue;
        entries.push_back({date->Year, date->Month, date->Day, SjisToUtf8(date->Text), entry.Line, occurrence});
    }
    return entries;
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
    std::string uid(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) uid[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 15];
    uid += '-';
    uid += std::to_string(occurrence);
    uid += '@';
    uid += domain;
    return uid;
}

std::string ScheduleICalendar(const std::vector<TDatedEntry>& entries, std::time_t stamp,
                              const TCalendarHead& head) {
    TICalendarWriter writer(head);
    std::string result = writer.Head();
    result.reserve(entries.size() * 200 + result.size() + 64);
    for (const TDatedEntry& e : entries)
        writer.Event(result, e.Year, e.Month, e.Day, e.Content, EntryUid(e.Line, e.Occurrence, head.UidDomain), stamp);
    result += TICalendarWriter::kTail;
    return result;
}

std::string TFeedText::Joined() const {
    std::string text;
    text.reserve(Size);
    for (const auto& piece : Pieces) text += piece->Text;
    return text;
}

// What a build keeps for the next one. Each entry of the list has a key (its
// line's hash and length, and how many equal lines come before it: what its
// event id is made of). Events go in runs of about 64, cut where a key
// says so, so that a change touches one run and leaves the others as they
// were: the next build finds them again by their keys and shares them.
struct TICalendarFeed::TState {
    struct TKey {
        uint64_t Hash = 0;
        uint32_t Size = 0;
        uint32_t Occurrence = 0;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const { return k.Hash ^ (uint64_t(k.Occurrence) << 1); }
    };
    struct TEvent {
        TKey Key;
        std::time_t Stamp = 0;
        uint32_t Offset = 0, Length = 0;  // in the run's text
    };
    struct TRun : TFeedPiece {
        std::vector<TEvent> Events;
        uint64_t Id = 0;  // made of its keys
    };
    // One list line of a build: its key and where its event is (none: Run -1).
    struct TListed {
        TKey Key;
        int32_t Run = -1;
        uint32_t Index = 0;
    };

    static constexpr std::size_t kMostPerRun = 256;
    static bool EndsRun(const TKey& key) { return ((key.Hash >> 40) & 63) == 0; }

    explicit TState(TCalendarHead head) : Writer(head), Domain(head.UidDomain) {
        auto headPiece = std::make_shared<TFeedPiece>();
        headPiece->Text = Writer.Head();
        Head = std::move(headPiece);
        auto tail = std::make_shared<TFeedPiece>();
        tail->Text = TICalendarWriter::kTail;
        Tail = std::move(tail);
    }

    TICalendarWriter Writer;
    std::string Domain;
    std::shared_ptr<const TFeedPiece> Head, Tail;
    std::vector<TListed> Listed;                 // the last build's list
    std::vector<std::shared_ptr<TRun>> Runs;     // its runs of events, in order
    std::vector<int32_t> EventPositions;         // the list position of each of its events
    // Where each event of the last build is, by its key: what a line that
    // is not where the list had it is looked up in.
    struct TWhere {
        const TRun* Run = nullptr;
        uint32_t Index = 0;
    };
    std::unordered_map<TKey, TWhere, TKeyHash> Where;
    std::shared_ptr<const TFeedText> Text;
};

TICalendarFeed::TICalendarFeed(TCalendarHead head) : State(std::make_unique<TState>(std::move(head))) {}

TICalendarFeed::~TICalendarFeed() = default;

std::shared_ptr<const TFeedText> TICalendarFeed::Update(const TScheduleStore& store, std::time_t now) {
    using TKey = TState::TKey;
    using TRun = TState::TRun;
    TState& s = *State;
    const auto total = static_cast<std::size_t>(store.ListCount());

    std::vector<TState::TListed> listed(total);
    TOccurrences occurrences;
    for (std::size_t i = 0; i < total; ++i) {
        const auto entry = store.ListedEntry(static_cast<int>(i));
        listed[i].Key = {entry.Hash, static_cast<uint32_t>(entry.Line.size()),
                         static_cast<uint32_t>(occurrences.Next(entry))};
    }

    // Each list line's event of the last build, if it had one. Both lists
    // are in the same order, so they are walked side by side: a line removed
    // shows within a few steps; a line that is not where the last build had
    // it is looked up by its key.
    struct TFound {
        const TRun* OldRun = nullptr;  // none: a line not seen before (or one without an event)
        uint32_t OldIndex = 0;
        bool Event = false;
    };
    std::vector<TFound> found(total);
    constexpr std::size_t kNear = 16;
    const std::size_t before = s.Listed.size();
    for (std::size_t i = 0, j = 0; i < total;) {
        const TKey& key = listed[i].Key;
        if (j < before && s.Listed[j].Key == key) {
            const TState::TListed& old = s.Listed[j++];
            if (old.Run >= 0) found[i] = {s.Runs[static_cast<std::size_t>(old.Run)].get(), old.Index, true};
            ++i;
            continue;
        }
        std::size_t removed = 0;
        for (std::size_t d = 1; d <= kNear && !removed && j + d < before; ++d)
            if (s.Listed[j + d].Key == key) removed = d;
        if (removed) {
            j += removed;
            continue;
        }
        if (const auto at = s.Where.find(key); at != s.Where.end()) {
            found[i] = {at->second.Run, at->second.Index, true};
        } else {
            const auto date = ReadEntryDate(store.ListedEntry(static_cast<int>(i)).Line);
            found[i].Event = date && date->Year <= kICalendarLastYear;
        }
        ++i;
    }

    // The runs of this build: a run the last build had with the same keys is
    // that run; another is written, taking the events it held before.
    std::unordered_map<uint64_t, std::size_t> oldRuns;
    oldRuns.reserve(s.Runs.size());
    for (std::size_t r = 0; r < s.Runs.size(); ++r) oldRuns.emplace(s.Runs[r]->Id, r);
    std::vector<bool> kept(s.Runs.size(), false);
    std::vector<std::shared_ptr<TRun>> runs, made;
    std::vector<int32_t> positions;
    positions.reserve(s.EventPositions.size() + 16);
    std::vector<std::size_t> members;  // list positions of the run being formed
    std::string scratch;               // where a new run's text is written
    std::size_t textSize = s.Head->Text.size() + s.Tail->Text.size();
    auto closeRun = [&] {
        if (members.empty()) return;
        uint64_t id = members.size();
        for (const std::size_t p : members) {
            const TKey& k = listed[p].Key;
            id = (id ^ k.Hash ^ (uint64_t(k.Occurrence) << 32)) * 0x9E3779B97F4A7C15ull;
        }
        std::shared_ptr<TRun> run;
        if (const auto old = oldRuns.find(id); old != oldRuns.end()) {
            const auto& candidate = s.Runs[old->second];
            bool same = candidate->Events.size() == members.size();
            for (std::size_t i = 0; same && i < members.size(); ++i)
                same = candidate->Events[i].Key == listed[members[i]].Key;
            if (same) {
                run = candidate;
                kept[old->second] = true;
            }
        }
        if (!run) {
            run = std::make_shared<TRun>();
            run->Id = id;
            run->Events.reserve(members.size());
            scratch.clear();
            for (const std::size_t p : members) {
                const TFound& f = found[p];
                TState::TEvent event{listed[p].Key, now, static_cast<uint32_t>(scratch.size()), 0};
                if (f.OldRun) {
                    const TState::TEvent& was = f.OldRun->Events[f.OldIndex];
                    event.Stamp = was.Stamp;
                    scratch.append(f.OldRun->Text, was.Offset, was.Length);
                } else {
                    // Read again rather than kept from the walk: a first build
                    // then holds no second copy of every entry's text.
                    const std::string& line = store.ListedEntry(static_cast<int>(p)).Line;
                    const auto date = ReadEntryDate(line);
                    s.Writer.Event(scratch, date->Year, date->Month, date->Day, SjisToUtf8(date->Text),
                                   EntryUid(line, static_cast<int>(event.Key.Occurrence), s.Domain), now);
                }
                event.Length = static_cast<uint32_t>(scratch.size() - event.Offset);
                run->Events.push_back(event);
            }
            run->Text.assign(scratch);  // at its own size
            made.push_back(run);
        }
        const auto index = static_cast<int32_t>(runs.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            listed[members[i]].Run = index;
            listed[members[i]].Index = static_cast<uint32_t>(i);
            positions.push_back(static_cast<int32_t>(members[i]));
        }
        textSize += run->Text.size();
        runs.push_back(std::move(run));
        members.clear();
    };
    for (std::size_t p = 0; p < total; ++p) {
        if (!found[p].Event) continue;
        members.push_back(p);
        if (TState::EndsRun(listed[p].Key) || members.size() >= TState::kMostPerRun) closeRun();
    }
    closeRun();

    // The events' places: those of new runs in, those of runs gone out.
    if (s.Where.empty()) s.Where.reserve(positions.size());
    for (const auto& run : made)
        for (std::size_t i = 0; i < run->Events.size(); ++i)
            s.Where[run->Events[i].Key] = {run.get(), static_cast<uint32_t>(i)};
    for (std::size_t r = 0; r < s.Runs.size(); ++r) {
        if (kept[r]) continue;
        for (const TState::TEvent& e : s.Runs[r]->Events)
            if (const auto at = s.Where.find(e.Key); at != s.Where.end() && at->second.Run == s.Runs[r].get())
                s.Where.erase(at);
    }

    auto text = std::make_shared<TFeedText>();
    text->Pieces.reserve(runs.size() + 2);
    text->Pieces.push_back(s.Head);
    for (const auto& run : runs) text->Pieces.push_back(run);
    text->Pieces.push_back(s.Tail);
    text->Size = textSize;
    s.Listed = std::move(listed);
    s.Runs = std::move(runs);
    s.EventPositions = std::move(positions);
    s.Text = text;
    return text;
}

std::shared_ptr<const TFeedText> TICalendarFeed::PersonFeed(const TScheduleStore& store, std::string_view person,
                                                            const TCalendarHead& head) const {
    const TState& s = *State;
    TICalendarWriter writer(head);
    auto piece = std::make_shared<TFeedPiece>();
    piece->Text = writer.Head();
    std::size_t event = 0;
    for (const auto& run : s.Runs) {
        if (person.empty()) break;
        for (const TState::TEvent& e : run->Events) {
            const int position = s.EventPositions[event++];
            if (position >= store.ListCount()) continue;
            const auto date = ReadEntryDate(store.ListedEntry(position).Line);
            if (!date) continue;
            std::string_view text = date->Text;
            if (!text.empty() && text[0] == '[') text.remove_prefix(1);
            // The name whole, never a character cut in two.
            std::size_t at = 0;
            while (at < person.size() && at < text.size()) at += CharLength(text, at);
            if (at != person.size() || !SameText(text.substr(0, at), person)) continue;
            piece->Text.append(run->Text, e.Offset, e.Length);
        }
    }
    piece->Text += TICalendarWriter::kTail;
    auto text = std::make_shared<TFeedText>();
    text->Size = piece->Text.size();
    text->Pieces.push_back(std::move(piece));
    return text;
}

std::vector<TDatedEntry> HolidayEntries(const THolidayCalendar& holidays, int32_t fromYear, int32_t toYear) {
    std::vector<TDatedEntry> entries;
    for (int32_t year = fromYear; year <= toYear; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInGregorianMonth(year, month); ++day) {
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
