/*
 * Counts how many times each line of an edit is in the schedule, and keeps the undo and redo
 * stacks built on those counts. Each step holds the edit and two count lists: Ready, the counts
 * under which it may be taken now, and Other, the counts on its far side. Done, Undone and Redone
 * must be called with the store as it is before the edit is made. They move a step between the
 * stacks and recompute its counts from that store, and FLast remembers enough for one Revert.
 * StepRefusal compares the store with Ready and then Other to explain why a step cannot be taken,
 * and the text functions build status messages.
 */
#include "schedule/UndoHistory.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

// The edit's lines, one of each SameText-equal set, in the order they first
// come (removed before added), each with how many times the edit removes and
// adds it.
struct TTouched {
    std::string Line;
    int Removed = 0;
    int Added = 0;
};

// Merges removed and added lines into one record per SameText set, keeping the first spelling. For
// example, Removed {"A"} and Added {"a","B"}, with "A" and "a" SameText-equal, give
// [{A,1,1},{B,0,1}].
std::vector<TTouched> Touched(const TScheduleEdit& edit) {
    std::vector<TTouched> touched;
    // By the folded text's hash: an import may bring thousands of lines.
    std::unordered_multimap<uint64_t, std::size_t> seen;
    // Hashes can collide, so SameText decides within a bucket. The returned reference is used at
    // once, before the next push_back can move the vector.
    auto find = [&](const std::string& line) -> TTouched& {
        const uint64_t hash = CompareTextHash(line);
        const auto [from, to] = seen.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (SameText(touched[it->second].Line, line)) return touched[it->second];
        seen.emplace(hash, touched.size());
        touched.push_back({line});
        return touched.back();
    };
    for (const std::string& line : edit.Removed) ++find(line).Removed;
    for (const std::string& line : edit.Added) ++find(line).Added;
    return touched;
}

// Uses the line's list line when it has one, otherwise the entry line itself, converted to UTF-8
// for messages.
std::string Listed(const std::string& entryLine) {
    return SjisToUtf8(ListLineOf(entryLine).value_or(entryLine));
}

}  // namespace

TScheduleEdit InverseEdit(const TScheduleEdit& edit) { return {edit.Added, edit.Removed}; }

TLineCounts CountsNow(const TScheduleStore& store, const TScheduleEdit& edit) {
    TLineCounts counts;
    for (const TTouched& t : Touched(edit)) counts.push_back({t.Line, store.CountOf(t.Line)});
    return counts;
}

TLineCounts CountsAfter(const TScheduleStore& store, const TScheduleEdit& edit) {
    TLineCounts counts;
    for (const TTouched& t : Touched(edit)) {
        // The removals come first, each taking a line only while one is there.
        const int now = store.CountOf(t.Line);
        // With one copy in the store, two removals and one addition, this gives max(1-2,0)+1 = 1.
        counts.push_back({t.Line, std::max(now - t.Removed, 0) + t.Added});
    }
    return counts;
}

const TLineCount* FirstChanged(const TScheduleStore& store, const TLineCounts& expected) {
    for (const TLineCount& c : expected)
        if (store.CountOf(c.Line) != c.Count) return &c;
    return nullptr;
}

bool TUndoHistory::Done(const TScheduleEdit& edit, const TScheduleStore& before) {
    TStep step{FNextSerial, edit, CountsAfter(before, edit), CountsNow(before, edit)};
    // Taking back what changed nothing would make a change of its own.
    if (step.Ready == step.Other) return false;
    ++FNextSerial;
    // The redo steps dropped here, and below any step pushed out, stay in FLast so that Revert can
    // bring them back.
    FLast = {TLast::Done, std::exchange(FRedo, {}), std::nullopt};
    FUndo.push_back(std::move(step));
    if (FUndo.size() > kMostSteps) {
        FLast.Step = std::move(FUndo.front());
        FUndo.pop_front();
    }
    return true;
}

void TUndoHistory::Undone(const TScheduleStore& before) {
    if (FUndo.empty()) return;
    TStep step = std::move(FUndo.back());
    FUndo.pop_back();
    FLast = {TLast::Undone, {}, step};
    // Counts come from the store now, not from when the step was made. Redo is ready once the
    // store holds what the undo leaves, and restores the counts seen here.
    step.Other = CountsNow(before, step.Edit);
    step.Ready = CountsAfter(before, InverseEdit(step.Edit));
    FRedo.push_back(std::move(step));
}

void TUndoHistory::Redone(const TScheduleStore& before) {
    if (FRedo.empty()) return;
    TStep step = std::move(FRedo.back());
    FRedo.pop_back();
    FLast = {TLast::Redone, {}, step};
    step.Other = CountsNow(before, step.Edit);
    step.Ready = CountsAfter(before, step.Edit);
    FUndo.push_back(std::move(step));
}

void TUndoHistory::Revert() {
    // Revert expects the back of the stack it touches to be the step the last call pushed.
    // Clearing FLast makes a second Revert do nothing.
    TLast last = std::exchange(FLast, {});
    switch (last.Kind) {
    case TLast::None:
        return;
    case TLast::Done:
        FUndo.pop_back();
        if (last.Step) FUndo.push_front(std::move(*last.Step));
        FRedo = std::move(last.Redo);
        return;
    case TLast::Undone:
        FRedo.pop_back();
        FUndo.push_back(std::move(*last.Step));
        return;
    case TLast::Redone:
        FUndo.pop_back();
        FRedo.push_back(std::move(*last.Step));
        return;
    }
}

void TUndoHistory::Clear() {
    FUndo.clear();
    FRedo.clear();
    FLast = {};
}

std::string StepRefusal(const TScheduleStore& store, const TUndoHistory::TStep& step, bool undo, bool onItsWay) {
    const TLineCount* changed = FirstChanged(store, step.Ready);
    if (!changed) return {};
    const std::string cannot = undo ? "元に戻せません。" : "やり直せません。";
    if (onItsWay)
        return "この操作はまだサーバーから戻ってきていないため、" + cannot +
               "少し待ってから、もう一度お試しください。";
    // Someone has made the same change already (or the server never took the step).
    if (!FirstChanged(store, step.Other))
        return "「" + Listed(changed->Line) + "」は、すでに" + (undo ? "元に戻した" : "やり直した") +
               "ときと同じになっています。";
    return "「" + Listed(changed->Line) + "」は" + (undo ? "その後" : "元に戻した後で") + "変更されているため、" + cannot;
}

std::string EditSummary(const TScheduleEdit& edit) {
    if (edit.IsAdd()) return Listed(edit.Added.front()) + " の追加";
    if (edit.IsRemove()) return Listed(edit.Removed.front()) + " の削除";
    if (edit.IsReplace()) return Listed(edit.Removed.front()) + " の修正";
    if (edit.Removed.empty()) return std::to_string(edit.Added.size()) + " 件の取り込み";
    if (edit.Added.empty()) return std::to_string(edit.Removed.size()) + " 件の削除";
    return std::to_string(edit.Removed.size() + edit.Added.size()) + " 件の変更";
}

std::string DoneText(const TScheduleEdit& edit) {
    const std::string back = "Ctrl+Z で元に戻せます。";
    if (edit.IsAdd()) return Listed(edit.Added.front()) + " を追加しました。" + back;
    if (edit.IsRemove()) return Listed(edit.Removed.front()) + " を削除しました。" + back;
    if (edit.IsReplace())
        return Listed(edit.Removed.front()) + " を " + Listed(edit.Added.front()) + " に修正しました。" + back;
    if (edit.Removed.empty())
        return std::to_string(edit.Added.size()) + " 件の予定を取り込みました。" + back;
    return EditSummary(edit) + "をしました。" + back;
}
