#pragma once
// The user's own edits, to be taken back and made again. Each step keeps the
// edit as the user made it and how many times each of its lines is in the
// schedule on either side of it. A step is taken only while the schedule
// still holds its lines exactly that many times: an undo never removes an
// entry someone has changed since, nor puts one in twice. Lines compare as
// SameText compares them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "schedule/ScheduleEdit.h"

class TScheduleStore;

// How many times a line (one of each SameText-equal set) is in a schedule.
struct TLineCount {
    std::string Line;
    int Count = 0;
    bool operator==(const TLineCount&) const = default;
};
using TLineCounts = std::vector<TLineCount>;

// The edit that takes `edit` back: what it added goes, what it removed comes.
TScheduleEdit InverseEdit(const TScheduleEdit& edit);
// The counts of the edit's lines in `store` as it is now, and as they will be
// once the edit is made there (a removed line that is not there stays at 0).
TLineCounts CountsNow(const TScheduleStore& store, const TScheduleEdit& edit);
TLineCounts CountsAfter(const TScheduleStore& store, const TScheduleEdit& edit);
// The first line whose count in `store` is not the expected one; nullptr
// when every one is.
const TLineCount* FirstChanged(const TScheduleStore& store, const TLineCounts& expected);

class TUndoHistory {
public:
    static constexpr std::size_t kMostSteps = 100;

    struct TStep {
        uint64_t Serial = 0;  // one number for each step of the history
        TScheduleEdit Edit;   // as the user made it
        TLineCounts Ready;   // the counts under which the step can be taken now
        TLineCounts Other;   // the counts on its other side
    };

    // An edit of the user's, about to be made in `before`: it is the next
    // step back, and nothing undone can be made again any more. An edit that
    // would change nothing is no step: false.
    bool Done(const TScheduleEdit& edit, const TScheduleStore& before);
    // The steps to take back (undo) and to make again (redo), nullptr when none.
    const TStep* NextUndo() const { return FUndo.empty() ? nullptr : &FUndo.back(); }
    const TStep* NextRedo() const { return FRedo.empty() ? nullptr : &FRedo.back(); }
    // The next undo (its InverseEdit) or redo (its Edit) is about to be made
    // in `before`: the step moves to the other side.
    void Undone(const TScheduleStore& before);
    void Redone(const TScheduleStore& before);
    // The last Done, Undone or Redone is taken back: its edit could not be
    // kept after all (its save failed), and the steps are as they were
    // before it. Nothing when there is no such call to take back.
    void Revert();
    void Clear();

private:
    uint64_t FNextSerial = 1;
    std::deque<TStep> FUndo;
    std::deque<TStep> FRedo;
    // What the last Done, Undone or Redone changed, for Revert.
    struct TLast {
        enum TKind { None, Done, Undone, Redone } Kind = None;
        std::deque<TStep> Redo;     // Done: the steps to make again it dropped
        std::optional<TStep> Step;  // Done: the oldest step it pushed out; else the step as it was
    } FLast;
};

// Why a step cannot be taken in `store` now (UTF-8; undo: back, else again),
// empty when it can: one of its entries has changed since, or is already as
// the step would leave it, or (`onItsWay`) the server has not yet sent back
// the change that made the step.
std::string StepRefusal(const TScheduleStore& store, const TUndoHistory::TStep& step, bool undo, bool onItsWay);

// What the status line says of an edit (UTF-8): the entry's list line and
// what became of it, or how many entries an import brought.
std::string EditSummary(const TScheduleEdit& edit);
// After the user's edit is made: what it did and that Ctrl+Z takes it back.
std::string DoneText(const TScheduleEdit& edit);
