#pragma once
// The schedule: the entry lines of yotei.dat, owned in one place.
//
// Lines are code page 932 bytes in file order; every line is kept, also one
// that does not read as a day rule, so a load and a save give back the file.
// Each line is split once, when it enters: into its day rule (for the
// calendars, through Rules()) and its list line (for the list, through the
// sorted positions). The list order is CompareText, lines that compare equal
// in file order; an add or a remove moves one place in it, nothing is rebuilt.
//
// Each line is read on its own: one whose numbers do not read is left out of
// the calendars (FirstUnreadable reports it), every other line counts, and
// the list and the file keep every line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/DayRules.h"
#include "platform/base/SortedLines.h"
#include "schedule/EntryLine.h"

// What one change did to the list, for a view that shows it.
struct TScheduleChange {
    enum TKind {
        Reset,         // any number of lines: show everything again
        ListInserted,  // one list line came in at ListPosition
        ListRemoved,   // the list line at ListPosition went
        RulesOnly,     // a line without a list line: only the calendars change
    };
    TKind Kind = Reset;
    int ListPosition = -1;
    // One line added or removed (not a reset): the calendars change only on
    // the days of its rule, and not at all when it is none.
    bool OneLine = false;
    std::optional<TBinaryDayListItem> Rule;
};

class TScheduleStore : public TSortedLines {
public:
    TScheduleStore();
    ~TScheduleStore() override;
    TScheduleStore(const TScheduleStore&) = delete;
    TScheduleStore& operator=(const TScheduleStore&) = delete;

    // ---- whole schedule ----
    // Replaces every line; answers the first line the calendars cannot read.
    std::optional<TUnreadableLine> Assign(std::vector<std::string> lines);
    // Reads a file whole (split at CR, LF or CR LF). A missing file is an
    // empty schedule; a file that exists but cannot be read, or a folder of
    // that name, raises EFOpenError and leaves the store empty.
    std::optional<TUnreadableLine> LoadFromFile(const std::string& path);
    // Takes in whole what another store has read (LoadFromFile on another
    // thread, beside the making of the windows), as Assign would: the views
    // hear of one reset. Only into a store that has never held a line, so
    // that ids stay unique; false, and nothing taken, otherwise.
    bool TakeLoaded(TScheduleStore&& loaded);
    // Every line followed by CR LF, written atomically (EFCreateError).
    void SaveToFile(const std::string& path) const;
    std::string Text() const;

    // ---- the lines in file order ----
    int Count() const { return static_cast<int>(FEntries.size()); }
    const std::string& Strings(int index) const;
    std::vector<std::string> Lines() const;
    // Index of the first line equal to entryLine compared like SameText, or -1.
    int IndexOf(std::string_view entryLine) const;
    // How many lines are equal to entryLine, compared like SameText.
    int CountOf(std::string_view entryLine) const;
    // The first line the calendars cannot read, or nothing.
    std::optional<TUnreadableLine> FirstUnreadable() const;
    // The index of the first line holding a NUL byte (damage), or -1.
    int FirstLineWithNul() const;

    // ---- the list lines, sorted ----
    int ListCount() const { return static_cast<int>(FSorted.size()); }
    const std::string& ListLine(int position) const;
    // The list position of the line IndexOf finds, or -1 (none, or a line
    // without a list line).
    int ListPositionOf(std::string_view entryLine) const;
    std::vector<std::string> ListLines() const;
    // The first list position whose line is not below `text` (CompareText):
    // where the lines that begin with a date ("2026年12月") start.
    int ListLowerBound(std::string_view text) const;
    int SortedCount() const override { return ListCount(); }
    const std::string& SortedLine(int position) const override { return ListLine(position); }

    // ---- the list, for a reader that follows it from one change to the next ----
    // The entry at a list position: its line, LineHash of the line (kept from
    // when the line came in), and whether its list line equals (CompareText)
    // the one before it. Lines that are byte for byte equal lie in one such
    // run, in file order.
    struct TListedEntry {
        const std::string& Line;
        uint64_t Hash;
        bool SameAsPrevious;
    };
    TListedEntry ListedEntry(int position) const;
    // A hash of a line's bytes, the same for the same bytes in any store.
    static uint64_t LineHash(std::string_view line);

    // ---- the rules for the calendars ----
    const TDayRuleIndex& Rules() const { return FRules; }

    // ---- changes; each notifies once ----
    // Appends a line; answers its list position, or -1 when it has no list line.
    int Add(std::string line);
    // Removes line `index`; false (and nothing changes) when out of range.
    bool Delete(int index);
    // Removes the line a list line stands for: the first store line equal
    // (SameText) to its entry line. False when there is none.
    bool RemoveListLine(std::string_view listLine);
    // RemoveListLine of the list line at `position`; false when out of range.
    bool RemoveListPosition(int position);
    // Removes the first line equal (SameText) to entryLine; false when none.
    bool RemoveEntryLine(std::string_view entryLine);
    // Puts `line` in place of line `index`, keeping its place in the file.
    bool Replace(int index, std::string line);

    std::function<void(const TScheduleChange&)> OnChange;

private:
    struct TEntry;
    // Lines the calendars cannot read, by id, with the conversion error.
    using TUnreadableList = std::vector<std::pair<uint64_t, std::string>>;
    // Reads one line; a line the calendars cannot read goes into `unreadable`
    // (ids ascending). Touches nothing else, so that lines can be read side
    // by side.
    static std::unique_ptr<TEntry> MakeEntry(std::string line, uint64_t id, TUnreadableList& unreadable);
    void Enter(TEntry& entry);   // into the indexes (not the file order)
    void Leave(TEntry& entry);   // out of them
    int SortedInsert(TEntry& entry);
    int SortedErase(const TEntry& entry);
    void Notify(TScheduleChange change);
    // Calls visit(entry) for the lines equal (SameText) to entryLine, in file
    // order, while it answers true.
    template <class Visit>
    void ForEachEqual(std::string_view entryLine, Visit&& visit) const;

    std::vector<std::unique_ptr<TEntry>> FEntries;  // file order, ids ascending
    std::vector<TEntry*> FSorted;                    // the list order
    TDayRuleIndex FRules;
    uint64_t FNextId = 0;
    std::size_t FTextSize = 0;  // bytes of Text(): every line and its CR LF
    TUnreadableList FUnreadable;  // ids ascending
};
