#pragma once
// A change the user makes to the schedule, as one value: the lines that go
// and the lines that come. An add, a delete, a modify (one line for another)
// and an import (many adds) are each one edit, whatever the mode of work:
// applied here and saved, or sent to the server and applied when its change
// comes back. Lines are code page 932 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "schedule/EntryLine.h"

class TScheduleStore;

struct TScheduleEdit {
    // Each the first store line equal to it (SameText), removed in order.
    std::vector<std::string> Removed;
    // Appended in order, after the removals.
    std::vector<std::string> Added;

    static TScheduleEdit Add(std::string line);
    static TScheduleEdit Remove(std::string line);
    static TScheduleEdit Replace(std::string old, std::string line);
    static TScheduleEdit AddAll(std::vector<std::string> lines);

    bool IsAdd() const { return Removed.empty() && Added.size() == 1; }
    bool IsRemove() const { return Removed.size() == 1 && Added.empty(); }
    bool IsReplace() const { return Removed.size() == 1 && Added.size() == 1; }
    bool Empty() const { return Removed.empty() && Added.empty(); }
    bool operator==(const TScheduleEdit&) const = default;
};

// Makes the edit in the store. Many added lines come in as one change of the
// store (one redraw, not one per line). Answers how many of the removed
// lines were found; a line that is not there changes nothing.
std::size_t ApplyEdit(TScheduleStore& store, const TScheduleEdit& edit);

// What the entry dialog gives back: who, what and on which day. The entry's
// text is the person and the content joined, in brackets.
struct TEntryDraft {
    std::string Person;   // code page 932
    std::string Content;  // code page 932
    int32_t Year = 0;
    int Month = 0;
    int Day = 0;

    std::string Text() const { return Person + Content; }
    // Why the text cannot go into an entry line (CheckEntryText of Text()).
    TEntryTextFault Fault() const { return CheckEntryText(Text()); }
    std::string EntryLine() const { return MakeEntryLine(Year, Month, Day, Text()); }
};

// An entry's text split as the entry dialog joined it: the longest of the
// known names (User.dat) that begins it, compared like SameText and ending at
// a character's end, as the person, and the rest as the content. No name
// begins it, or one is all of it: no person, the whole text as content.
struct TPersonAndContent {
    std::string Person;
    std::string Content;
};
TPersonAndContent SplitPersonAndContent(const std::string& text, const std::vector<std::string>& names);

// What the list commands and the import need of whoever holds the schedule:
// its lines, and one way in for every edit.
class TScheduleEditor {
public:
    virtual ~TScheduleEditor() = default;

    enum class TOutcome {
        Applied,  // made here and saved (local work)
        Sent,     // on its way to the server; the store changes when it comes back
        NotNow,   // the server cannot take changes now: nothing happened
    };

    virtual const TScheduleStore& Schedule() const = 0;
    // Local work, without a server.
    virtual bool Local() const = 0;
    // Whether an edit can be made now (always in local work).
    virtual bool CanEdit() const = 0;
    // The most lines one edit may add (an import's limit).
    virtual std::size_t MostAddedAtOnce() const = 0;
    // Applies the edit and saves (local work), or sends it. An error of the
    // save comes as an exception, the edit taken back out of the schedule.
    virtual TOutcome Submit(const TScheduleEdit& edit) = 0;

    // ---- the user's own edits, taken back (undo) and made again (redo) ----
    struct TUndoOutcome {
        TOutcome Outcome = TOutcome::NotNow;
        // Why the step cannot be taken (UTF-8): the schedule has changed
        // since; empty when it was taken, or when the server cannot take
        // changes now.
        std::string Refusal;
        // What the step did, for the status line (UTF-8; EditSummary).
        std::string Summary;
    };
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    // The step's summary (UTF-8), empty when there is none.
    virtual std::string NextUndoSummary() const = 0;
    virtual std::string NextRedoSummary() const = 0;
    virtual TUndoOutcome Undo() = 0;
    virtual TUndoOutcome Redo() = 0;
};
